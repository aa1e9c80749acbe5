#pragma once
// Drives the character's animation controller from her controller: a walking flag every frame and the
// one-shot triggers of her actions. Without an animation controller it switches itself off, and she
// walks as before.
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
}

namespace Yarnwick::Demo {

class PlayerCharacterDemo;

class PlayerCharacterAnimDemo : public engine::Component {
public:
    // Authored.
    /// The controller's bool parameter that says she walks.
    std::string move_anim = "Move";

    /// Her controller, on the same object.
    engine::Ref<PlayerCharacterDemo> character;
    /// The animation controller on this object or below it.
    engine::Ref<engine::Animator> animator;

    /// The last created instance; none once it is destroyed.
    static PlayerCharacterAnimDemo* Get() { return _instance.get(); }

    /// Fires the trigger named `anim`; an empty name fires nothing. The duration is the action's
    /// business, not the animation's.
    void OnTriggerAnim(std::string_view anim, float duration);

    void Awake() override;
    void Update() override;

private:
    static inline engine::Ref<PlayerCharacterAnimDemo> _instance;
};

}  // namespace Yarnwick::Demo
