#pragma once
// A scene of the walking character's room in a headless runner: frames of 1/64 s, a fresh data folder
// and the story's registries empty, the story's types and the character room's registered.
#include <gtest/gtest.h>

#include <string>

#include "character/Registration.h"
#include "engine/input/Input.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::Demo::testing {

class CharacterTest : public Yarnwick::testing::FlowTest {
protected:
    static constexpr float kFrame = 1.0f / 64;

    void SetUp() override {
        FlowTest::SetUp();
        RegisterCharacterTypes();
        run->frame_duration = kFrame;
    }
};

/// A manual event that pauses gameplay while it runs; with no lines it ends on the frame after it
/// starts, and the unpause comes more than 0.1 s later.
inline const std::string kPausingEvent =
    R"({ "name": "Pause", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "pause_gameplay": true } ] })";

}  // namespace Yarnwick::Demo::testing
