// Animators played by the frame loop on UI images and sprites, and controllers read from content files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "tests/engine/ui/UiKit.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

using ::testing::StartsWith;

// Idle ⇄ Talk on a trigger, back to Idle after 2 durations of Talk; a bool leads to Sad and back.
void MakeController(AnimatorController& c) {
    // The first parameter is a trigger, which a transition uses up. The second is a bool, which
    // keeps its value until it is set again or reset. Both start out false.
    c.parameters = {{"Talk", AnimatorParameterKind::Trigger, false},
                    {"Sad", AnimatorParameterKind::Bool, false}};
    // After the name and sprite come tint, scale, duration in seconds and loop flag. Talk differs
    // from Idle in both tint and scale, so a blend between them can be measured halfway. Sad has
    // duration 0 and so has no blend at all.
    c.states = {{"Idle", nullptr, Color::White(), Vector3::One(), 0.25f, false},
                {"Talk", nullptr, Color{1, 0.5f, 0, 1}, Vector3{2, 2, 1}, 0.25f, false},
                {"Sad", nullptr, Color{0, 0, 1, 1}, Vector3::One(), 0, false}};
    c.default_state = "Idle";
    // Each entry gives from, to, conditions and exit time. An exit time of -1 means the transition
    // waits for its conditions only, while Talk to Idle has no conditions and waits only for 2
    // durations, 2 * 0.25 s = 0.5 s. "any" also matches Talk itself, so a trigger that stayed
    // pending would enter Talk again.
    c.transitions = {{"any", "Talk", {{"Talk", true}}, -1},
                     {"Talk", "Idle", {}, 2},
                     {"Idle", "Sad", {{"Sad", true}}, -1},
                     {"Sad", "Idle", {{"Sad", false}}, -1}};
    // Resolving turns the state and parameter names used above into indices, so it has to come
    // after all the lists and the default state are filled in.
    EXPECT_TRUE(c.Resolve().ok());
}

// Puts one animator on a 100 by 100 UI image and gives it the Idle, Talk and Sad controller.
// SetController enters Idle at once, so a test may set parameters before its first frame.
class AnimatorTest : public UiTest {
protected:
    AnimatorTest() {
        // The types are registered before any Animator is added to an object.
        RegisterAnimationTypes();
        MakeController(controller_);
        Canvas& canvas = MakeCanvas("Canvas");
        element_ = &MakeElement("Portrait", canvas.object(), {0, 0}, {100, 100});
        image_ = element_->object().GetComponent<Image>();
        animator_ = &element_->object().AddComponent<Animator>();
        animator_->SetController(&controller_);
    }
    // A frame lasts 1/64 s at time scale 1, so 16 frames make one 0.25 s duration. 1/64 is exact
    // in binary floating point, so the sums of frame times below meet their limits exactly.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    // The looping test edits this object after SetController and expects the animator to follow,
    // so the animator has to go on reading it and not a copy taken at the start.
    AnimatorController controller_;
    RectTransform* element_ = nullptr;
    Image* image_ = nullptr;
    Animator* animator_ = nullptr;
};

TEST_F(AnimatorTest, ATriggerIsTakenByOneTransitionAndTheStateBlendsToWhatItShows) {
    Frame();
    EXPECT_EQ(animator_->state_name(), "Idle");
    animator_->SetTrigger("Talk");
    // Setting a trigger only marks it. The state changes in the next frame, when the transitions
    // are looked at.
    EXPECT_TRUE(animator_->IsTriggerPending("Talk"));
    Frame();
    EXPECT_EQ(animator_->state_name(), "Talk");
    EXPECT_FALSE(animator_->IsTriggerPending("Talk")) << "the transition consumed it";
    // Half way through Talk's 0.25 s: half way from white and 1 to its tint and scale 2.
    Frames(8);
    // The frame that entered Talk adds no time, so 8 frames give 8/64 = 0.125 s, half the
    // duration. Green goes from 1 to 0.5 and stands at 0.75, blue goes from 1 to 0 and stands at
    // 0.5.
    EXPECT_FLOAT_EQ(image_->color.g, 0.75f);
    EXPECT_FLOAT_EQ(image_->color.b, 0.5f);
    EXPECT_FLOAT_EQ(element_->transform().local_scale().x, 1.5f);
    Frames(8);
    // After 16 frames the blend is complete and must land on the state's own values exactly, hence
    // the plain equality.
    EXPECT_EQ(image_->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(element_->transform().local_scale(), (Vector3{2, 2, 1}));
    EXPECT_EQ(animator_->state_name(), "Talk") << "the trigger did not start Talk again";
}

TEST_F(AnimatorTest, AnExitTimeWaitsForItsShareOfTheStatesDuration) {
    animator_->SetTrigger("Talk");
    Frame();
    ASSERT_EQ(animator_->state_name(), "Talk");
    // Exit time 2 of 0.25 s: 32 frames of 1/64 s in Talk, taken on the 32nd.
    Frames(31);
    // 31/64 s is about 0.484 s, just short of the 0.5 s that the exit time asks for.
    EXPECT_EQ(animator_->state_name(), "Talk");
    Frame();
    EXPECT_EQ(animator_->state_name(), "Idle");
    Frames(16);
    EXPECT_EQ(image_->color, Color::White()) << "Idle blends back from Talk's values";
    EXPECT_EQ(element_->transform().local_scale(), Vector3::One());
}

TEST_F(AnimatorTest, BoolsLeadBothWaysAndResetRestoresDefaultsAndDropsPendingTriggers) {
    animator_->SetBool("Sad", true);
    EXPECT_TRUE(animator_->GetBool("Sad"));
    Frame();
    EXPECT_EQ(animator_->state_name(), "Sad");
    EXPECT_EQ(image_->color, (Color{0, 0, 1, 1})) << "a state of duration 0 shows its values at once";
    // The transition into Sad starts from Idle only, and the one out of Sad needs the bool to be
    // false, so with the bool still true neither applies here.
    Frames(3);
    EXPECT_EQ(animator_->state_name(), "Sad") << "a bool that still holds does not restart anything";

    animator_->SetTrigger("Talk");
    // Reset comes before any frame could take the trigger, so both the changed bool and the
    // pending trigger are there to be undone.
    animator_->Reset();
    EXPECT_FALSE(animator_->GetBool("Sad"));
    EXPECT_FALSE(animator_->IsTriggerPending("Talk"));
    // A surviving trigger would lead to Talk from whichever state is current, and 4 frames are too
    // few for Talk's exit time to hide that.
    Frames(4);
    EXPECT_EQ(animator_->state_name(), "Idle") << "no trigger was left to take";
}

TEST_F(AnimatorTest, UnknownNamesAndWrongKindsChangeNothingAndLogNothing) {
    LogCapture log;
    animator_->SetBool("Talk", true);  // a trigger, not a bool
    animator_->SetBool("talk", true);  // names are exact
    animator_->SetBool("Missing", true);
    animator_->SetTrigger("Sad");
    animator_->SetTrigger("Missing");
    EXPECT_FALSE(animator_->GetBool("Talk"));
    EXPECT_FALSE(animator_->GetBool("Missing"));
    EXPECT_FALSE(animator_->IsTriggerPending("Talk"));
    EXPECT_TRUE(animator_->HasParameter("Talk"));
    EXPECT_FALSE(animator_->HasParameter("talk"));
    // Had SetTrigger("Sad") changed the bool, or SetBool("Talk", true) raised the trigger, these
    // frames would leave Idle.
    Frames(4);
    EXPECT_EQ(animator_->state_name(), "Idle");
    EXPECT_TRUE(log.lines().empty());

    // Without a controller the animator has no parameters and an empty state name, and both
    // setting a trigger and running a frame remain quiet no-ops.
    animator_->SetController(nullptr);
    EXPECT_FALSE(animator_->HasParameter("Talk"));
    EXPECT_EQ(animator_->state_name(), "");
    animator_->SetTrigger("Talk");
    Frame();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnimatorTest, ADisabledAnimatorDoesNotAdvance) {
    animator_->SetTrigger("Talk");
    Frame();
    Frames(4);
    const Color shown = image_->color;
    animator_->SetEnabled(false);
    // 64 frames are 1 s, twice Talk's exit time, so an animator that still counted time would be
    // back in Idle.
    Frames(64);
    EXPECT_EQ(animator_->state_name(), "Talk");
    EXPECT_EQ(image_->color, shown);
    EXPECT_FLOAT_EQ(animator_->state_time(), 4.0f / 64)
        << "counted from the frame after the one that entered it";
    animator_->SetEnabled(true);
    Frames(4);
    EXPECT_FLOAT_EQ(animator_->state_time(), 8.0f / 64) << "it goes on where it stopped";
}

TEST_F(AnimatorTest, TimeIsScaled) {
    animator_->SetTrigger("Talk");
    Frame();
    // Set after the frame that enters Talk, so that just the 8 measured frames run at half speed:
    // 8 * 1/128 s = 4/64 s. The scale is shared by the whole program and is put back before the
    // check.
    Time::SetScale(0.5f);
    Frames(8);
    Time::SetScale(1);
    EXPECT_FLOAT_EQ(animator_->state_time(), 4.0f / 64);
}

TEST_F(AnimatorTest, ASwappedControllerStartsInItsDefaultStateWithItsDefaults) {
    AnimatorController other;
    other.parameters = {{"Sad", AnimatorParameterKind::Bool, true}};
    // The default is the second state, so starting in the first one by mistake would show. Sad
    // defaults to true here and to false in the old controller, which tells the new defaults from
    // values carried over.
    other.states = {{"Grey", nullptr, Color::Gray(), Vector3{0.5f, 0.5f, 1}, 0, false},
                    {"Blue", nullptr, Color::Blue(), Vector3::One(), 0, false}};
    other.default_state = "Blue";
    ASSERT_TRUE(other.Resolve().ok());
    animator_->SetTrigger("Talk");
    Frames(3);
    ASSERT_EQ(animator_->state_name(), "Talk");
    animator_->SetController(&other);
    // State and parameters change inside SetController itself. The image follows in the next
    // frame.
    EXPECT_EQ(animator_->state_name(), "Blue");
    EXPECT_TRUE(animator_->GetBool("Sad"));
    EXPECT_FALSE(animator_->HasParameter("Talk"));
    Frame();
    EXPECT_EQ(image_->color, Color::Blue());
    EXPECT_EQ(element_->transform().local_scale(), Vector3::One());
}

TEST_F(AnimatorTest, AStatesSpriteAndColourReachASpriteRendererToo) {
    Texture texture;
    Sprite a;
    a.texture = &texture;
    Sprite b;
    b.texture = &texture;
    AnimatorController c;
    // No default state is named, and the animators then start in the first one, A. The durations
    // of 0 make each sprite and colour appear in the frame that enters the state.
    c.states = {{"A", &a, Color::Red(), Vector3::One(), 0, false},
                {"B", &b, Color::Green(), Vector3::One(), 0, false}};
    c.parameters = {{"Go", AnimatorParameterKind::Trigger, false}};
    c.transitions = {{"A", "B", {{"Go", true}}, -1}};
    ASSERT_TRUE(c.Resolve().ok());
    SceneObject& o = scene().CreateObject("Flag");
    auto& sprite = o.AddComponent<SpriteRenderer>();
    o.AddComponent<Animator>().SetController(&c);
    // Cleared first, so that finding sprite a afterwards proves the animator put it there.
    image_->sprite = nullptr;
    animator_->SetController(&c);
    Frame();
    EXPECT_EQ(sprite.sprite(), &a);
    EXPECT_EQ(sprite.color(), Color::Red());
    EXPECT_EQ(image_->sprite, &a);
    // Both animators share one controller, but triggers and the current state belong to each
    // animator, so the image's animator stays in A.
    o.GetComponent<Animator>()->SetTrigger("Go");
    Frame();
    EXPECT_EQ(sprite.sprite(), &b);
    EXPECT_EQ(sprite.color(), Color::Green());
    EXPECT_EQ(image_->sprite, &a) << "each animator plays on its own object";
}

TEST_F(AnimatorTest, ALoopingStateStartsItsBlendAgain) {
    // Index 1 is Talk in the states and Talk to Idle in the transitions. The exit time of 100
    // durations, 25 s, keeps Talk from ending during the test. No names change, so the controller
    // need not be resolved again.
    controller_.states[1].loop = true;
    controller_.transitions[1].exit_time = 100;
    animator_->SetTrigger("Talk");
    Frame();
    Frames(8);
    const float half = element_->transform().local_scale().x;
    // 8 + 16 = 24 frames are one and a half durations, so the second pass is halfway again.
    // Without the loop the scale would stay at 2, and a pass that began from Talk's own scale
    // would show 2 as well.
    Frames(16);
    EXPECT_FLOAT_EQ(element_->transform().local_scale().x, half);
    EXPECT_EQ(animator_->state_name(), "Talk");
}

TEST_F(AnimatorTest, StateChangesAreObservedOnceEach) {
    std::vector<std::string> seen;
    animator_->onStateChanged.AddObserver(*animator_,
                                          [&](Animator* a) { seen.emplace_back(a->state_name()); });
    Frame();  // the default state, entered by SetController, is shown
    animator_->SetTrigger("Talk");
    // The first of these frames enters Talk and the 33rd returns to Idle. The remaining 7 must add
    // no further entry.
    Frames(40);
    EXPECT_EQ(seen, (std::vector<std::string>{"Idle", "Talk", "Idle"}));
}

// Controllers in content files: names that do not resolve refuse the file at their JSON location.
class AnimatorContent : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAnimationTypes();
        Resources::UnloadAllForTests();
        // The root is shared by the whole program, so the old one is kept for TearDown to restore.
        previous_ = Resources::Root();
        Resources::SetRoot(folder_.path());
    }
    void TearDown() override {
        Resources::UnloadAllForTests();
        Resources::SetRoot(previous_);
    }
    Expected<Asset*> Load(const std::string& json) {
        // Every call writes and loads the same name, so whatever an earlier load left must go
        // first or it could be returned in place of the new text.
        Resources::UnloadAllForTests();
        std::filesystem::create_directories(folder_.path() / "Animations");
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete before it is loaded.
        std::ofstream(folder_.path() / "Animations/c.json") << json;
        return Resources::LoadAsset("Animations/c");
    }
    std::string Path() const { return (folder_.path() / "Animations/c.json").string(); }

    yw_test::TempFolder folder_{"yw-anim"};
    std::filesystem::path previous_;
};

TEST_F(AnimatorContent, AControllerIsReadWithItsNamesResolved) {
    auto loaded = Load(R"({"$type": "AnimatorController", "default_state": "Idle",
        "parameters": [{"name": "Talk", "kind": "Trigger"}, {"name": "Sad", "default": true}],
        "states": [{"name": "Talk", "color": "#FF8000", "scale": [2, 2, 1], "duration": 0.25},
                   {"name": "Idle", "loop": true}],
        "transitions": [{"to": "Talk", "conditions": [{"parameter": "Talk"}]},
                        {"from": "Talk", "to": "Idle", "exit_time": 1}]})");
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    auto* c = dynamic_cast<AnimatorController*>(*loaded);
    ASSERT_NE(c, nullptr);
    // Talk is listed first in the file, so Idle resolves to index 1 and cannot be confused with a
    // fallback to 0.
    EXPECT_EQ(c->default_state_index(), 1);
    // Sad gives no kind in the file and is read as a Bool.
    EXPECT_EQ(c->parameters[1].kind, AnimatorParameterKind::Bool);
    EXPECT_TRUE(c->parameters[1].default_value);
    ASSERT_EQ(c->resolved().size(), 2u);
    // A transition without "from" starts from any state, which is stored as -1.
    EXPECT_EQ(c->resolved()[0].from, -1);
    EXPECT_EQ(c->resolved()[1].from, 0);
    EXPECT_EQ(c->resolved()[1].to, 1);
    EXPECT_FLOAT_EQ(c->states[0].scale.x, 2);
}

TEST_F(AnimatorContent, NamesThatDoNotResolveRefuseTheFileAtTheirLocation) {
    const std::string states = R"("states": [{"name": "Idle"}, {"name": "Talk"}])";
    // Each pair holds the fields of a controller and the start of the expected message after the
    // file path. Indices in the location count from 0, and a duplicate is reported at its second
    // use. Entries that end in a colon and a space fix the location only. "any" is refused as a
    // state name because transitions use it for every state.
    const std::pair<std::string, std::string> faults[] = {
        {states + R"(, "transitions": [{"to": "Idle"}, {"to": "Tlak"}])",
         "/transitions/1/to: no state named \"Tlak\""},
        {states + R"(, "transitions": [{"from": "Nope", "to": "Idle"}])",
         "/transitions/0/from: no state named \"Nope\""},
        {states + R"(, "transitions": [{"to": "Idle", "conditions": [{"parameter": "Talk"}]}])",
         "/transitions/0/conditions/0/parameter: no parameter named \"Talk\""},
        {states + R"(, "parameters": [{"name": "Talk"}, {"name": "Talk", "kind": "Trigger"}])",
         "/parameters/1/name: a second parameter named \"Talk\""},
        {states + R"(, "default_state": "Walk")", "/default_state: no state named \"Walk\""},
        {R"("states": [{"name": "Idle"}, {"name": "Idle"}])",
         "/states/1/name: a second state named \"Idle\""},
        {R"("states": [{"name": "any"}])", "/states/0/name: "},
        {R"("states": [{"name": "Idle", "duration": -1}])", "/states/0/duration: "},
        {R"("states": [])", "/states: "},
    };
    for (const auto& [fields, says] : faults) {
        // All the cases run through the same lines, so the trace tells which one failed.
        SCOPED_TRACE(fields);
        auto loaded = Load(R"({"$type": "AnimatorController", )" + fields + "}");
        ASSERT_FALSE(loaded.ok());
        EXPECT_THAT(loaded.message(), StartsWith(Path() + ": " + says));
    }
}

}  // namespace
}  // namespace engine::testing
