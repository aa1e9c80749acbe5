// The speech bubble over the speaker, driven by in-game events through the frame loop in frames of
// 1/64 s.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawLists.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "narrative/ui/ChatBubbleFX.h"
#include "narrative/ui/PanelTrace.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;

// Starts with a comma so that it can follow another object directly; kPlayer has none, which is
// why the tests write ", " before it.
std::string ActorAt(const std::string& name, const std::string& asset, float x, float z = 0) {
    return R"(, { "name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", 0, " +
           std::to_string(z) + R"(], "components": [ { "$type": "Actor", "data": { "asset": "Actors/)" +
           asset + R"(" } } ] })";
}

// A message's pause is the quiet after it before the next line.
std::string Say(const std::string& asset, const std::string& text, float duration, float pause = 0) {
    // The text is also the object's name and goes into the JSON unescaped, so it must hold no
    // quotes or backslashes. std::to_string keeps six decimals, just enough for one frame: 1/64 is
    // written as 0.015625 exactly, while 1/128 would be rounded.
    return R"({ "name": ")" + text +
           R"(", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/)" + asset +
           R"(" }, "text": ")" + text + R"(", "duration": )" + std::to_string(duration) + R"(, "pause": )" +
           std::to_string(pause) + " } ] }";
}

// An in-game event started by code, one line per message.
std::string Talk(const std::vector<std::string>& lines) {
    // Say gives objects without a leading comma, so they are joined here. Their order in the list
    // is the order in which they are spoken.
    std::string children;
    for (const std::string& l : lines)
        children += (children.empty() ? "" : ", ") + l;
    return R"(, { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual",
        "dialogue_type": "InGame" } ], "children": [ )" +
           children + " ] }";
}

// Far from every speaker in these tests, so that a bubble that moved is easily told from one that
// did not, and "nearest the bubble" gives another answer than "nearest the player".
const std::string kBubble = R"(, { "name": "Bubble", "position": [50, 0, 0], "components": [
    { "$type": "SpriteRenderer" }, { "$type": "ChatBubbleFX" } ] })";
const std::string kCamera = R"(, { "name": "Camera", "tag": "MainCamera", "position": [0, 5, -10],
    "components": [ { "$type": "Camera" } ] })";

// Each test builds its scene with LoadBubble, triggers the talk with Start, then steps until the
// bubble shows or messages end. The step helpers give up quietly at their limit, so the tests
// assert On() or ends afterwards.
class ChatBubbleTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Set after the base SetUp, which sets 0.25. A power of two adds up without rounding, and
        // Load carries the value over when it replaces the runner.
        run->frame_duration = 1.0f / 64;
    }
    void LoadBubble(const std::string& objects) {
        Load(kManager + kBubble + kCamera + objects);
        bubble = Find<ChatBubbleFX>("/Bubble");
        // A second Load within a test makes a new runner, manager and bubble, so the pointer, the
        // count and the observer are all renewed here.
        ends = 0;
        ASSERT_NE(bubble, nullptr);
        manager->onDialogueMessageEnd.AddObserver(*manager,
                                                  [this](NarrativeEventLine*, DialogueMessage*) { ++ends; });
    }
    void Start() {
        // One frame runs before the trigger, so the first message starts in the second frame, at
        // 2/64 s (0.031 in the trace).
        run->Step();
        Event("/Talk")->TriggerImmediately(nullptr);
    }
    bool On() const { return bubble->object().active_self(); }
    engine::Vector3 At() const { return bubble->transform().position(); }
    /// Steps until the bubble is on (at most 16 frames).
    void StepToOn() {
        for (int i = 0; i < 16 && !On(); ++i)
            run->Step();
    }
    /// Steps until `n` messages have ended (at most 256 frames).
    void StepToEnds(int n) {
        // Here n is the total since LoadBubble, not a number of further ends; the loop stops right
        // after the frame in which the n-th message ended.
        for (int i = 0; i < 256 && ends < n; ++i)
            run->Step();
    }

    ChatBubbleFX* bubble = nullptr;
    int ends = 0;
};

TEST_F(ChatBubbleTest, GoesOverTheSpeakerNearestThePlayerOrElseNearestItself) {
    struct Case {
        const char* what;
        std::string actors;
        const char* over;  // none: the bubble stays off
    };
    // The bubble stands at x = 50.
    const Case cases[] = {
        {"player at 0", ", " + kPlayer + ActorAt("Far", "herald", 10) + ActorAt("Near", "herald", 3),
         "/Near"},
        {"no player", ActorAt("Far", "herald", 10) + ActorAt("Near", "herald", 3), "/Far"},
        {"equally near: the first", ", " + kPlayer + ActorAt("A", "herald", 4) + ActorAt("B", "herald", -4),
         "/A"},
        {"beyond 999", ", " + kPlayer + ActorAt("Away", "herald", 1000), nullptr},
    };
    // With the player at 0, Near (3 away) beats Far (10 away). Without a player the distance is
    // taken from the bubble at 50, where Far is 40 away and Near 47, so Far wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadBubble(c.actors + Talk({Say("herald", "one", 1)}));
        // Pitch and yaw make the camera's direction differ from the default, so the bubble must
        // really turn to match it. There is no roll, so its right axis has to stay level.
        Object("/Camera")->transform().SetRotation(engine::Quaternion::Euler(30, 45, 0));
        Start();
        StepToOn();
        if (!c.over) {
            EXPECT_FALSE(On());
            EXPECT_EQ(bubble->target.get(), nullptr);
            continue;
        }
        ASSERT_TRUE(On());
        EXPECT_EQ(bubble->target.get(), Object(c.over));
        const engine::Vector3 speaker = Object(c.over)->transform().position();
        EXPECT_EQ(At(), (speaker + engine::Vector3{0, 2, 0}));
        EXPECT_EQ(bubble->transform().local_scale(), (engine::Vector3{2, 2, 2}));
        const engine::Vector3 forward = bubble->transform().forward();
        const engine::Vector3 look = Object("/Camera")->transform().forward();
        EXPECT_NEAR(engine::Vector3::Distance(forward, look), 0, 1e-5f);  // its face parallel to the screen
        EXPECT_NEAR((bubble->transform().rotation() * engine::Vector3::Right()).y, 0, 1e-5f);  // upright
    }
}

TEST_F(ChatBubbleTest, GoesOffSevenOrEightFramesAfterTheEndEvenWithAMessageAskingForNoBubbleAfterIt) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"alone", {Say("herald", "one", 0.25f)}},
        {"keeper asks for no bubble", {Say("herald", "one", 0.25f), Say("keeper", "two", 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadBubble(", " + kPlayer + ActorAt("Herald", "herald", 3) + ActorAt("Keeper", "keeper", -3) +
                   Talk(c.lines));
        Start();
        StepToOn();
        ASSERT_TRUE(On());
        StepToEnds(1);
        ASSERT_EQ(ends, 1);
        // The frame of the end is the first; 0.1 s lies between the 6th (6/64 s) and the 7th (7/64 s),
        // and the manager and bubble update in either order: off at the 7th or the 8th.
        int off_at = 1;
        // Counts the frame in which the bubble is first seen off: six steps after the end leave 7
        // here. A bubble that never goes off leaves 13 and fails the upper bound.
        for (; off_at <= 12 && On(); ++off_at)
            run->Step();
        EXPECT_GE(off_at, 7);
        EXPECT_LE(off_at, 8);
        EXPECT_EQ(ends, 1);  // the keeper's message still plays, without holding the bubble
        // A whole second more, to show that the keeper's line does not switch the bubble back on
        // later.
        run->StepFrames(64);
        EXPECT_FALSE(On());
        EXPECT_EQ(bubble->target.get(), Object("/Herald"));  // a message without a bubble moves nothing
    }
}

TEST_F(ChatBubbleTest, ANextMessageWithinATenthOfASecondKeepsItOn) {
    struct Case {
        float pause;  // after the first message
        bool stays_on;
    };
    // Two frames pass between one message's end and the next one's start, plus the pause.
    const Case cases[] = {{0, true}, {1.0f / 64, true}, {0.125f, false}};
    // The gaps are 2 frames (0.031 s), 3 frames (0.047 s) and, with 8 frames of pause, 10 frames
    // (0.156 s); only the last exceeds the tenth of a second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        LoadBubble(", " + kPlayer + ActorAt("Herald", "herald", 3) +
                   Talk({Say("herald", "one", 0.25f, c.pause), Say("herald", "two", 0.25f)}));
        Start();
        StepToOn();
        ASSERT_TRUE(On());
        bool stayed_on = true;
        // Looks at the bubble after every frame, since one that went off and came back on would
        // look right at the end.
        while (ends < 2 && stayed_on) {
            run->Step();
            stayed_on = On();
        }
        EXPECT_EQ(stayed_on, c.stays_on);
        // Runs on to the second end when the loop stopped early, which shows that the second
        // message plays even after the bubble went off.
        StepToEnds(2);
        ASSERT_EQ(ends, 2);
    }
    // The kept-on case of one frame's pause: the starts 3 frames (0.047 s) apart.
    LoadBubble(", " + kPlayer + ActorAt("Herald", "herald", 3) +
               Talk({Say("herald", "one", 0.25f, 1.0f / 64), Say("herald", "two", 0.25f)}));
    Start();
    StepToEnds(2);
    const std::vector<std::string> got = Take();
    ASSERT_GE(got.size(), 4u);
    // The first message starts at 2/64 s and lasts 16/64 s. It ends in the first frame past that
    // time, 19/64 s (0.297), and the next one starts at 22/64 s (0.344).
    EXPECT_EQ(got[2], "t=0.297 onDialogueMessageEnd herald \"one\"");
    EXPECT_EQ(got[3], "t=0.344 onDialogueMessageStart herald \"two\"");
}

TEST_F(ChatBubbleTest, FollowsTheSpeakerAndStaysWhereItWasOnceTheSpeakerIsDestroyed) {
    // Two seconds of speech leave time to move and destroy the speaker while the message is still
    // running.
    LoadBubble(", " + kPlayer + ActorAt("Herald", "herald", 3) + Talk({Say("herald", "one", 2)}));
    Start();
    StepToOn();
    ASSERT_TRUE(On());
    Object("/Herald")->transform().SetPosition({5, 1, 7});
    run->Step();
    // The bubble keeps its height of 2 above the speaker: y goes from 1 to 3.
    EXPECT_EQ(At(), (engine::Vector3{5, 3, 7}));
    run->scene()->Destroy(*Object("/Herald"));
    run->StepFrames(3);
    EXPECT_EQ(Object("/Herald"), nullptr);
    EXPECT_EQ(bubble->target.get(), nullptr);
    EXPECT_TRUE(On());
    EXPECT_EQ(At(), (engine::Vector3{5, 3, 7}));
    StepToEnds(1);
    // Eight frames are 0.125 s, past the tenth of a second for which the bubble outlasts its
    // message.
    run->StepFrames(8);
    EXPECT_FALSE(On());
}

TEST_F(ChatBubbleTest, WithoutAManagerItStaysOff) {
    // Uses Load because LoadBubble needs a manager. substr(2) drops the leading ", ", as the
    // bubble is the first object here.
    Load(kBubble.substr(2) + ", " + kPlayer + ActorAt("Herald", "herald", 3));
    run->StepFrames(4);
    EXPECT_FALSE(Object("/Bubble")->active_self());
}

TEST_F(ChatBubbleTest, TracesWhomItIsShownOverAndWhenItGoesOffWithoutCountingAsAListener) {
    LoadBubble(
        ", " + kPlayer + ActorAt("Herald", "herald", 3) + ActorAt("Keeper", "keeper", -3) +
        Talk({Say("herald", "one", 0.25f), Say("herald", "two", 0.25f), Say("keeper", "three", 0.25f)}));
    // Attached once the scene is loaded, because it takes the panels from that scene.
    AttachPanelTrace(trace, *run->scene());
    Start();
    run->StepFrames(64);
    // The manager is the scene's first object and updates before the bubble: the end's own frame
    // counts towards the delay, so the bubble goes off 6/64 s after it (the 7th frame).
    std::vector<std::string> got;
    for (const std::string& l : Take())
        if (l.find("onDialogueMessage") != std::string::npos || l.find(" bubble") != std::string::npos)
            got.push_back(l);
    // No hide stands between the two herald lines, as their gap is only 2 frames. The keeper's
    // line brings no show, so the hide comes 6 frames after the second end: 38/64 s (0.594) to
    // 44/64 s (0.688).
    EXPECT_THAT(
        got,
        ElementsAre("t=0.031 onDialogueMessageStart herald \"one\"",
                    "t=0.031 bubbleShow /Bubble over /Herald", "t=0.297 onDialogueMessageEnd herald \"one\"",
                    "t=0.328 onDialogueMessageStart herald \"two\"",
                    "t=0.328 bubbleShow /Bubble over /Herald", "t=0.594 onDialogueMessageEnd herald \"two\"",
                    "t=0.625 onDialogueMessageStart keeper \"three\"", "t=0.688 bubbleHide /Bubble",
                    "t=0.891 onDialogueMessageEnd keeper \"three\""));
    // Checked while the trace is still attached, so tracing alone does not make the bubble look
    // listened to.
    EXPECT_FALSE(bubble->onShowHide.HasListeners());
}

TEST_F(ChatBubbleTest, TheShippedTemplateIsASpriteDrawnAfterTheOpaqueItems) {
    // Loaded assets are dropped before the shipped content is opened and again at the end, so that
    // neither this test nor a later one works with the other's assets.
    engine::Resources::UnloadAllForTests();
    // Opened before the first Load, which keeps the runner only while it has no scene; otherwise a
    // fresh runner would take its place.
    ASSERT_TRUE(run->OpenContent(YW_CONTENT_DIR));
    // The shipped keeper does get a bubble, unlike the fixtures' keeper in the tests above.
    Load(kManager + kCamera + R"(, { "name": "Bubble", "template": "Templates/ChatBubble" },
        { "name": "Keeper", "position": [0, 0, 5], "components": [
            { "$type": "Actor", "data": { "asset": "Actors/keeper" } },
            { "$type": "MeshRenderer", "mesh": "Box", "material": { "asset": "Materials/keeper" } } ] })" +
         Talk({Say("keeper", "one", 1)}));
    const engine::SpriteRenderer* sprite = Find<engine::SpriteRenderer>("/Bubble");
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->sprite(), nullptr);
    bubble = Find<ChatBubbleFX>("/Bubble");
    ASSERT_NE(bubble, nullptr);
    Start();
    StepToOn();
    ASSERT_TRUE(On());
    // One more frame, so that the list read below is from a frame that began with the bubble on.
    run->Step();
    const engine::DrawList& list = engine::DrawLists::Of(*Find<engine::Camera>("/Camera"));
    // The list's size stands for "not found", so the two ASSERT_LT checks below fail if either
    // renderer was not drawn.
    std::size_t sprite_at = list.items().size(), mesh_at = list.items().size();
    for (std::size_t i = 0; i < list.items().size(); ++i) {
        if (list.renderer(i) == sprite) sprite_at = i;
        if (list.renderer(i) == Find<engine::MeshRenderer>("/Keeper")) mesh_at = i;
    }
    ASSERT_LT(sprite_at, list.items().size());
    ASSERT_LT(mesh_at, list.items().size());
    // Opaque items fill the indices below opaque_count(), so an index at or above it means drawn
    // after all of them.
    EXPECT_GE(sprite_at, list.opaque_count());
    EXPECT_LT(mesh_at, list.opaque_count());
    engine::Resources::UnloadAllForTests();
}

}  // namespace
}  // namespace Yarnwick::testing
