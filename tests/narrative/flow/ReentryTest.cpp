// Stories whose own bindings call the manager back from inside a stop or a choice: a message that
// ends its event, or closes itself, or starts another event as it closes; a choice that selects again.
// Each stop runs once, reports what it stopped, and leaves alone what a nested call set up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;

std::string Say(const std::string& name, const std::string& text, const std::string& extra = "") {
    return R"({ "name": ")" + name +
           R"(", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": ")" +
           text + "\"" + extra + " } ] }";
}

std::string Bind(const std::string& method, const std::string& arguments = "") {
    return R"({ "target": { "ref": "/Narrative" }, "component": "NarrativeManager", "method": ")" + method +
           "\"" + (arguments.empty() ? "" : R"(, "arguments": )" + arguments) + " }";
}

// A (Manual) says "a one" (whose end is bound to `on_end`) and "a two"; B (Manual) says two lines.
std::string Story(const std::string& on_end) {
    return kManager + "," + kPlayer + R"(,
    { "name": "Keeper", "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
    { "name": "A", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ],
      "children": [ )" +
           Say("A1", "a one", R"(, "onEnd": [ )" + on_end + " ]") + "," + Say("A2", "a two") + R"( ] },
    { "name": "B", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ],
      "children": [ )" +
           Say("B1", "b one") + "," + Say("B2", "b two") + " ] }";
}

class ReentryTest : public FlowTest {
protected:
    /// Closes whatever message is up, frame after frame, as a panel would.
    void PlayThrough(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (manager->GetCurrentMessage()) manager->StopDialogue();
            run->Step();
        }
    }
};

TEST_F(ReentryTest, MessageWhoseEndStopsTheEventOrItselfClosesOnce) {
    // Once a stack overflow: the message's end stopped the event, whose stop closed the message again.
    Load(Story(Bind("StopEvent")));
    Event("/A")->Trigger();
    run->StepFrames(2);
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    manager->StopDialogue();
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    EXPECT_TRUE(manager->event_line_queue.empty());
    PlayThrough(4);
    // The message's own end (which ended the event) comes first, then the manager's, as always.
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"a one\"",
                            "t=0.500 onEventEnd /A", "t=0.500 onDialogueMessageEnd keeper \"a one\""));

    // The same story ended by the event's own stop (a skip key): one end of the message, one of the event.
    Load(Story(Bind("StopEvent")));
    Event("/A")->Trigger();
    run->StepFrames(2);
    manager->StopEvent();
    PlayThrough(4);
    // The message's own end (which ended the event) comes first, then the manager's, as always.
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"a one\"",
                            "t=0.500 onEventEnd /A", "t=0.500 onDialogueMessageEnd keeper \"a one\""));

    // A message whose end closes the message: the event goes on with its next line.
    Load(Story(Bind("StopDialogue")));
    Event("/A")->Trigger();
    run->StepFrames(2);
    manager->StopDialogue();
    EXPECT_TRUE(manager->IsRunning());
    PlayThrough(4);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"a one\"",
                            "t=0.500 onDialogueMessageEnd keeper \"a one\"",
                            "t=1.000 onDialogueMessageStart keeper \"a two\"",
                            "t=1.000 onDialogueMessageEnd keeper \"a two\"", "t=1.500 onEventEnd /A"));
}

TEST_F(ReentryTest, EventStartedAsAMessageClosesKeepsItsStateWhateverStopClosedIt) {
    const std::string story = Story(Bind("StartEvent", R"([ { "ref": "/B" } ])"));
    for (const bool by_event_stop : {false, true}) {
        SCOPED_TRACE(by_event_stop ? "closed by StopEvent" : "closed by StopDialogue");
        Load(story);
        Event("/A")->Trigger();
        run->StepFrames(2);
        if (by_event_stop)
            manager->StopEvent();
        else
            manager->StopDialogue();
        // A ended once, inside the message's end; B runs with its own lines queued, none of A's.
        ASSERT_EQ(manager->GetCurrent(), Event("/B"));
        ASSERT_EQ(manager->event_line_queue.size(), 2u);
        EXPECT_EQ(manager->event_line_queue.front().get(), Event("/B")->GetLines()[0]);
        PlayThrough(8);
        EXPECT_THAT(Take(),
                    ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"a one\"",
                                "t=0.500 onEventEnd /A", "t=0.500 onEventStart /B",
                                "t=0.500 onDialogueMessageEnd keeper \"a one\"",
                                "t=0.750 onDialogueMessageStart keeper \"b one\"",
                                "t=0.750 onDialogueMessageEnd keeper \"b one\"",
                                "t=1.250 onDialogueMessageStart keeper \"b two\"",
                                "t=1.250 onDialogueMessageEnd keeper \"b two\"", "t=1.750 onEventEnd /B"));
    }
}

TEST_F(ReentryTest, EventWhoseEndStartsAndStopsItAgainEndsAFewTimesAFrame) {
    // Once a stack overflow: each start returned before the next stop, so only the stops nested.
    Load(kManager + "," + kPlayer + R"(,
    { "name": "Loop", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0,
        "onEnd": [ )" +
         Bind("StartEvent", R"([ { "ref": "/Loop" } ])") + "," + Bind("StopEvent") + " ] } ] }");
    NarrativeEvent* loop = Event("/Loop");
    loop->Trigger();
    run->Step();
    EXPECT_THAT(Take(), ElementsAre("t=0.250 onEventStart /Loop"));

    // With no lines it ends in the next frame: that stop and the nested ones each end the event
    // that the end before started again; the deepest start is left running.
    std::vector<std::string> expected;
    for (int k = 0; k < NarrativeManager::kMaxStopDepth; ++k) {
        expected.push_back("t=0.500 onEventEnd /Loop");
        expected.push_back("t=0.500 onEventStart /Loop");
    }
    run->Step();
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(manager->GetCurrent(), loop);
    EXPECT_EQ(loop->GetTriggerCount(), 1 + NarrativeManager::kMaxStopDepth);

    // And so on, the same number of times in every frame.
    run->Step();
    EXPECT_EQ(Take().size(), expected.size());
    EXPECT_EQ(manager->GetCurrent(), loop);
}

// "Ask" puts a question whose choice's onSelect is bound to `on_select`; its go_to is `go_to`.
std::string Question(const std::string& on_select, const std::string& go_to = "null") {
    return kManager + "," + kPlayer + R"(,
    { "name": "Keeper", "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
    { "name": "Ask", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ],
      "children": [ { "name": "Q", "components": [
          { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "which?" },
          { "$type": "DialogueChoice", "text": "this", "go_to": )" +
           go_to + R"(, "onSelect": [ )" + on_select + R"( ] },
          { "$type": "DialogueChoice", "text": "that" } ] } ] },
    { "name": "B", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ],
      "children": [ )" +
           Say("B1", "b one") + " ] }";
}

TEST_F(ReentryTest, ChoiceWhoseSelectSelectsAgainIsMadeOnce) {
    // Once endless: onSelect passed its own index to SelectChoice, which raised onSelect again.
    for (const std::string& binding : {Bind("SelectChoice"), Bind("SelectChoice", "[1]")}) {
        SCOPED_TRACE(binding);
        Load(Question(binding));
        Event("/Ask")->Trigger();
        run->StepFrames(2);
        manager->SelectChoice(0);
        EXPECT_EQ(manager->GetCurrent(), Event("/Ask"));
        PlayThrough(3);
        EXPECT_THAT(Take(), ElementsAre("t=0.250 onEventStart /Ask",
                                        "t=0.500 onDialogueMessageStart keeper \"which?\"",
                                        "t=0.500 onDialogueMessageEnd keeper \"which?\"",
                                        "t=0.500 onChoiceSelected 0", "t=1.000 onEventEnd /Ask"));
    }
}

TEST_F(ReentryTest, ChoiceWhoseSelectEndsTheEventStillStartsItsGoToForTheTriggerer) {
    Load(Question(Bind("StopEvent"), R"({ "ref": "/B" })"));
    Actor* keeper = Find<Actor>("/Keeper");
    Event("/Ask")->Trigger(keeper);
    run->StepFrames(2);
    manager->SelectChoice(0);
    ASSERT_EQ(manager->GetCurrent(), Event("/B"));
    EXPECT_EQ(Event("/B")->GetLastTriggerer(), keeper);
    PlayThrough(4);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /Ask", "t=0.500 onDialogueMessageStart keeper \"which?\"",
                            "t=0.500 onDialogueMessageEnd keeper \"which?\"", "t=0.500 onChoiceSelected 0",
                            "t=0.500 onEventEnd /Ask", "t=0.500 onEventStart /B",
                            "t=0.750 onDialogueMessageStart keeper \"b one\"",
                            "t=0.750 onDialogueMessageEnd keeper \"b one\"", "t=1.250 onEventEnd /B"));
}

}  // namespace
}  // namespace Yarnwick::testing
