#pragma once
// A trigger volume that takes the character to another scene. It is inert for its first second, so a
// character placed inside it at the start stays, and it starts at most one scene load. A scene name the
// game cannot load is logged each time she enters, and nothing else happens.
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Collider;
}

namespace Yarnwick::Demo {

class ExitZoneDemo : public engine::Component {
public:
    /// Seconds of game time the zone ignores entries for, counted from its creation.
    static constexpr float kInertTime = 1.0f;
    /// Followed by the scene's name.
    static constexpr const char* kMissingScene = "Scene don't exist: ";

    // Authored.
    /// The scene to load, by name.
    std::string scene;

    float timer = 0;
    /// A load has been asked for.
    bool transition = false;

    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Yarnwick::Demo
