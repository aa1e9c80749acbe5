#pragma once
// Scenes for the walking character in a real physics world: her capsule on a dynamic body with gravity
// off and friction 0, a floor, the keyboard controls and the follow camera when asked. Steps are
// counted (frames of 1/64 s hold at most one 0.02 s step each), so a test can stop right after one.
#include <gtest/gtest.h>

#include <string>

#include "character/PlayerCharacterDemo.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "tests/character/CharacterKit.h"

namespace Yarnwick::Demo::testing {

/// Her object at `position` (JSON array text), with `fields` added to her controller's JSON object.
inline std::string Her(const std::string& position = "[0, 0, 0]", const std::string& fields = "",
                       const std::string& capsule = R"("radius": 0.5, "height": 2, "center": [0, 1, 0])",
                       const std::string& more = "") {
    return R"({ "name": "Her", "position": )" + position + R"(, )" + more +
           R"( "components": [
        { "$type": "Rigidbody", "use_gravity": false, "constraints": 112 },
        { "$type": "CapsuleCollider", "friction": 0, )" +
           capsule + R"( },
        { "$type": "PlayerCharacterDemo" )" +
           (fields.empty() ? "" : ", " + fields) + " } ] }";
}

/// A static box: `center` and `size` as JSON arrays.
inline std::string Box(const std::string& name, const std::string& center, const std::string& size,
                       const std::string& more = "") {
    return R"({ "name": ")" + name + R"(", "position": )" + center + ", " + more + R"( "components": [
        { "$type": "BoxCollider", "size": )" +
           size + " } ] }";
}

/// Ground whose top is at y = 0.
inline const std::string kFloor = Box("Floor", "[0, -0.5, 0]", "[60, 1, 60]");
inline const std::string kControls =
    R"({ "name": "Controls", "components": [ { "$type": "PlayerControlsDemo" } ] })";
/// The follow camera, turned `yaw` degrees about the vertical axis, following nothing.
inline std::string Camera(float yaw = 0) {
    return R"({ "name": "Cam", "position": [0, 4, -8], "rotation": { "euler": [0, )" + std::to_string(yaw) +
           R"(, 0] }, "components": [ { "$type": "Camera" }, { "$type": "TheCameraDemo" } ] })";
}

class WalkTest : public CharacterTest {
protected:
    void TearDown() override {
        engine::Input::Reset();
        CharacterTest::TearDown();
    }

    void LoadWorld(const std::string& objects) {
        Load(objects);
        // A second load makes a new runner, so the counter follows it.
        counter_ = run->runtime().ConnectStepHook([this](float) { ++steps; });
        her = PlayerCharacterDemo::Get();
    }
    /// Runs frames until `n` more physics steps have run (the frame holding the last one included).
    void Steps(int n) {
        const int target = steps + n;
        for (int guard = 0; steps < target && guard < 4 * n + 8; ++guard)
            run->Step();
        ASSERT_EQ(steps, target);
    }
    engine::Vector3 Position() const { return her->transform().position(); }

    PlayerCharacterDemo* her = nullptr;
    int steps = 0;

private:
    engine::Connection counter_;
};

}  // namespace Yarnwick::Demo::testing
