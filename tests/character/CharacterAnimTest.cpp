// The character's animation component on a real animator, through the frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "character/PlayerCharacterAnimDemo.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/scene/SceneObject.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::AnimatorParameterKind;
using engine::Vector3;

// Idle and Walk by the bool "Move" (or "Walking"); "Wave" from any state, back to Idle when done.
void MakeController(engine::AnimatorController& c) {
    // Only "Move" switches between Idle and Walk. No transition reads "Walking", so a character
    // who sets that flag instead stays in Idle, and the walking test expects exactly that.
    c.parameters = {{"Move", AnimatorParameterKind::Bool, false},
                    {"Walking", AnimatorParameterKind::Bool, false},
                    {"Wave", AnimatorParameterKind::Trigger, false}};
    c.states = {{"Idle", nullptr, engine::Color::White(), Vector3::One(), 0, false},
                {"Walk", nullptr, engine::Color::White(), Vector3::One(), 0, false},
                {"Wave", nullptr, engine::Color::White(), Vector3::One(), 0.25f, false}};
    c.default_state = "Idle";
    // Wave returns to Idle without a condition, once it has played through; the other transitions
    // wait for their parameter.
    c.transitions = {{"any", "Wave", {{"Wave", true}}, -1},
                     {"Wave", "Idle", {}, 1},
                     {"Idle", "Walk", {{"Move", true}}, -1},
                     {"Walk", "Idle", {{"Move", false}}, -1}};
    ASSERT_TRUE(c.Resolve().ok());
}

// Her body as a child, carrying the animator (its scale is the animation's, not the capsule's).
const std::string kBody = R"("children": [ { "name": "Body", "components": [ { "$type": "Animator" } ] } ],)";

// Puts the animation component on her and an animator on her child body, then records each state
// the animator enters, so tests can drive her movement or actions and read the result from the
// animator's flags and states.
class AnimTest : public WalkTest {
protected:
    void LoadHer(const std::string& anim_fields = "", bool with_body = true) {
        const std::string anim = R"(, { "$type": "PlayerCharacterAnimDemo" )" +
                                 (anim_fields.empty() ? "" : ", " + anim_fields) + " }";
        std::string world = Her("[0, 0, 0]", "", R"("radius": 0.5, "height": 2, "center": [0, 1, 0])",
                                with_body ? kBody : "");
        // The component has to join her own list. kBody contains the same closing text, so the
        // search runs from the end, where her list closes, and not from the start.
        world.insert(world.rfind(" ] }"), anim);
        LoadWorld(world + "," + kFloor);
        ASSERT_NE(her, nullptr);
        anim_ = PlayerCharacterAnimDemo::Get();
        ASSERT_NE(anim_, nullptr);
        if (!with_body) return;
        // The lists are assigned, not appended to, so a test that loads her several times gets the
        // same controller each time.
        MakeController(controller_);
        animator = anim_->animator.get();
        ASSERT_NE(animator, nullptr);
        animator->SetController(&controller_);
        animator->onStateChanged.AddObserver(
            *animator, [this](engine::Animator* a) { states.emplace_back(a->state_name()); });
    }

    engine::AnimatorController controller_;
    PlayerCharacterAnimDemo* anim_ = nullptr;
    engine::Animator* animator = nullptr;
    std::vector<std::string> states;
};

TEST_F(AnimTest, TheWalkingFlagFollowsHerHorizontalSpeed) {
    struct Case {
        const char* what;
        std::string fields;
        const char* flag;
        Vector3 move;
        bool walking;
    };
    // The flag turns on above 1.0 and by 1.01 when move_speed is 4. Only x and z count: 0.6 and
    // 0.8 give exactly the 1.0 that is not enough, 1.5 and 1.34 give about 2.01, and a fall at 20
    // gives 0.
    const Case cases[] = {
        {"1.0 with move_speed 4", "", "Move", {1.0f, 0, 0}, false},
        {"1.01 with move_speed 4", "", "Move", {1.01f, 0, 0}, true},
        {"a fall is no walk", "", "Move", {0, -20, 0}, false},
        {"0.6 and 0.8 across", "", "Move", {0.6f, 0, 0.8f}, false},
        {"2.01 diagonally", "", "Move", {-1.5f, 0, 1.34f}, true},
        {"another flag's name", R"("move_anim": "Walking")", "Walking", {3, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadHer(c.fields);
        her->move_accel = 0;  // her velocity stays exactly as set
        her->move = c.move;
        run->Step();
        EXPECT_EQ(animator->GetBool(c.flag), c.walking);
        // Walk is expected only through "Move"; the renamed flag is set but moves no state.
        EXPECT_EQ(animator->state_name(), c.walking && std::string(c.flag) == "Move" ? "Walk" : "Idle");
        // The flag must also fall again, not just rise, within a single step of her stopping.
        her->move = Vector3::Zero();
        run->Step();
        EXPECT_FALSE(animator->GetBool(c.flag));
    }
}

TEST_F(AnimTest, ActionsFireTheirTriggerOnce) {
    LoadHer();
    run->Step();
    her->TriggerAction("Wave", {0, 0, 5}, 0.5f, {});
    run->StepFrames(64);
    // Wave lasts 0.25 s and a full second has run. A trigger that stayed set would enter it again
    // from any state, so a count of one shows it was used up.
    EXPECT_EQ(std::count(states.begin(), states.end(), "Wave"), 1);
    EXPECT_EQ(states.back(), "Idle");

    // An empty name fires nothing, and a name the controller lacks changes nothing.
    states.clear();
    her->TriggerAction("", {0, 0, 5}, 0.1f, {});
    // 16 frames outlast the 0.1 s action. Without the wait, Dance would be dropped because she was
    // still busy, and the unknown name would go untested.
    run->StepFrames(16);
    her->TriggerAction("Dance", {0, 0, 5}, 0.1f, {});
    run->StepFrames(16);
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(animator->IsTriggerPending("Wave"));
}

TEST_F(AnimTest, WithoutAnAnimatorItSwitchesItselfOffAndSheWalksOn) {
    LoadHer("", false);
    // Already off after loading, before the test runs a frame.
    EXPECT_FALSE(anim_->enabled());
    EXPECT_EQ(anim_->animator.get(), nullptr);
    her->MoveTo({3, 0, 0});
    Steps(100);
    EXPECT_NEAR(Position().x, 3, 0.35f);
    int done = 0;
    her->TriggerAction("Wave", {0, 0, 5}, 0.25f, [&] { ++done; });
    // 32 frames are twice the action's 0.25 s. Its end and callback come from her own timer, so
    // they do not need the animation component.
    run->StepFrames(32);
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
