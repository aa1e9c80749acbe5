// The dialogue panel's portrait animation: the speaker's controller on the portrait, and each message's
// animation name fired once as a trigger, or a reset for a name the controller lacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "narrative/ui/PanelTrace.h"
#include "tests/narrative/ui/DialogueFixture.h"

namespace Yarnwick::testing {
namespace {

// The teller's portrait goes to Talk on the "Talk" trigger and stays there for 2 s.
std::string Line(int i, const std::string& anim, const std::string& actor = "PortraitTests/teller") {
    const std::string who = actor.empty() ? "" : R"("actor": { "asset": ")" + actor + R"(" }, )";
    return R"({ "name": "L)" + std::to_string(i) + R"(", "components": [ { "$type": "DialogueMessage", )" +
           who + R"("text": "Line )" + std::to_string(i) + R"(", "anim": ")" + anim + R"(" } ] })";
}

std::string TalkEvent(const std::vector<std::string>& lines) {
    std::string children;
    for (const std::string& l : lines)
        children += (children.empty() ? "" : ", ") + l;
    return R"({ "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
                "children": [ )" +
           children + " ] }";
}

class PortraitAnimationTest : public DialogueTest {
protected:
    void Play(const std::vector<std::string>& lines) {
        PanelSetup s;
        s.fields = R"(, "type_fx": false, "portrait_animator": { "ref": "/UI/Dialogue/Portrait" })";
        LoadDialogue(TalkEvent(lines), PanelJson(s));
        AttachPanelTrace(trace, *run->scene());
        animator = Find<engine::Animator>("/UI/Dialogue/Portrait");
        ASSERT_NE(animator, nullptr);
        animator->onStateChanged.AddObserver(
            *animator, [this](engine::Animator* a) { states.emplace_back(a->state_name()); });
        run->Step();
        Start("/Talk");
        StepToMessage();
    }
    /// Ends the message on screen and steps to the next one, then `frames` more.
    void Next(int frames = 4) {
        manager->StopDialogue();
        StepToMessage();
        for (int i = 0; i < frames; ++i)
            run->Step();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            run->Step();
    }

    engine::Animator* animator = nullptr;
    std::vector<std::string> states;
};

TEST_F(PortraitAnimationTest, TheSpeakersTriggerFiresOncePerMessage) {
    Play({Line(0, "Talk"), Line(1, "Talk")});
    Steps(4);
    ASSERT_NE(animator->controller(), nullptr);
    EXPECT_EQ(animator->controller()->path(), "PortraitTests/portrait");
    EXPECT_EQ(animator->state_name(), "Talk");
    EXPECT_TRUE(panel->set_anim.empty());
    Steps(40);
    // The default state the new controller starts in is left in the same frame, before it shows.
    EXPECT_EQ(states, (std::vector<std::string>{"Talk"})) << "fired once, not every frame";
    Next();
    Steps(40);
    EXPECT_EQ(states, (std::vector<std::string>{"Talk", "Talk"})) << "and again for the next message";
}

TEST_F(PortraitAnimationTest, ANameThatIsNoParameterResetsAndAnEmptyOneDoesNeither) {
    engine::LogCapture log;
    Play({Line(0, "Talk"), Line(1, ""), Line(2, "Wave"), Line(3, "Talk", "")});
    Steps(4);
    ASSERT_EQ(animator->state_name(), "Talk");
    Next();
    EXPECT_EQ(animator->state_name(), "Talk") << "an empty name neither fires nor resets";
    EXPECT_FALSE(animator->IsTriggerPending("Talk"));
    Next();
    EXPECT_EQ(animator->state_name(), "Idle") << "Wave is no parameter: back to the default state";
    EXPECT_EQ(states, (std::vector<std::string>{"Talk", "Idle"}));
    Next();
    EXPECT_EQ(animator->controller(), nullptr) << "a message without an actor has no controller";
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PortraitAnimationTest, TheTraceShowsEachStateThePortraitEnters) {
    Play({Line(0, "Talk"), Line(1, "Wave")});
    Steps(4);
    Next();
    std::vector<std::string> lines;
    for (const std::string& l : Take())
        if (l.find(" panelPortrait ") != std::string::npos) lines.push_back(l.substr(l.find(' ') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"panelPortrait /UI/Dialogue Talk",
                                               "panelPortrait /UI/Dialogue Idle"}));
}

}  // namespace
}  // namespace Yarnwick::testing
