#pragma once
// A trigger volume that the player passes. It tells the scene's checkpoint handler when an object
// tagged "Player" enters it; its status is the handler's to write.
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

// Lower case: content files name the type so.
class checkpoint : public engine::Component {
public:
    enum class state { Inactive = 0, Active = 1, Used = 2, Locked = 3 };

    state status = state::Inactive;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

private:
    void Entered(engine::SceneObject& other);
};
