// Effects that start events, through the real frame loop: starting the running event, starting
// another one, starting one if its conditions hold, cycles of events starting each other at once
// (which end at the manager's start depth), a cycle through choices, and an event that destroys
// its own object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "narrative/dialogue/DialogueMessage.h"
#include "tests/narrative/effects/EffectFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A top-level event object `name`: its trigger, its effects (NarrativeEffect fields, one object
/// each) and one line saying `says`.
std::string EventObject(const std::string& name, const char* trigger, const std::vector<std::string>& effects,
                        const std::string& says) {
    std::string components = R"({ "$type": "NarrativeEvent", "trigger_type": ")" + std::string(trigger) +
                             R"(", "trigger_limit": 0 })";
    for (const std::string& e : effects)
        components += R"(, { "$type": "NarrativeEffect", )" + e + " }";
    return R"({ "name": ")" + name + R"(", "components": [ )" + components +
           R"( ], "children": [ { "name": "Say", "components": [
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": ")" +
           says + R"(" } ] } ] })";
}

std::string StartOf(const std::string& name) {
    return R"("type": "StartEvent", "value_object": { "ref": "/)" + name + R"(" })";
}

std::string WaitOf(const char* seconds) {
    return std::string(R"("type": "Wait", "value_float": )") + seconds;
}

int CountOf(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST_F(EffectTest, WaitsAddUpADisabledWaitAddsNoneAndNeverDelayTheEffectsAfterThem) {
    Load(kManager + R"(, { "name": "Lamp", "active": false },
        { "name": "Ev", "components": [
            { "$type": "NarrativeEvent", "trigger_type": "AtStart" },
            { "$type": "NarrativeEffect", "type": "Wait", "value_float": 1 },
            { "$type": "NarrativeEffect", "type": "Wait", "value_float": 5, "enabled": false },
            { "$type": "NarrativeEffect", "type": "Show", "value_object": { "ref": "/Lamp" } },
            { "$type": "NarrativeEffect", "type": "Wait", "value_float": 1 } ],
          "children": [ { "name": "Say", "components": [
              { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "late" } ] } ] })");
    run->Step();
    EXPECT_TRUE(Object("/Lamp")->active_self());  // shown in the frame the event started
    EXPECT_FLOAT_EQ(manager->pause_duration, 2.0f);
    EXPECT_FLOAT_EQ(Effects("/Ev")[1]->GetWaitTime(), 5.0f);  // its own wait, skipped by the caller
    EXPECT_FLOAT_EQ(Effects("/Ev")[2]->GetWaitTime(), 0.0f);
    run->RunFor(2.0);  // t=2.25: a wait of 2 is reached, not exceeded
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    run->Step();
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    EXPECT_EQ(manager->GetCurrentMessage()->text, "late");
}

TEST_F(EffectTest, StartEventOnTheRunningEventsOwnObjectStartsNothing) {
    Load(kManager + "," + EventObject("A", "AtStart", {StartOf("A")}, "once"));
    run->StepFrames(2);
    EXPECT_EQ(manager->GetCurrent(), Event("/A"));
    EXPECT_EQ(Event("/A")->GetTriggerCount(), 1);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"once\""));
}

TEST_F(EffectTest, StartEventFromALineEndsTheRunningEventAndKeepsTheStartedEventsWait) {
    Load(kManager + R"(,
        { "name": "A", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ],
          "children": [
            { "name": "Go", "components": [
                { "$type": "NarrativeEffect", )" +
         StartOf("B") + R"( }, { "$type": "NarrativeEffect", )" + WaitOf("5") + R"( } ] },
            { "name": "Never", "components": [
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "never" } ] } ] },)" +
         EventObject("B", "Manual", {WaitOf("0.5")}, "from B"));
    run->StepFrames(2);
    EXPECT_EQ(manager->GetCurrent(), Event("/B"));
    EXPECT_EQ(manager->GetCurrentLine(), nullptr);
    // B's own wait, not the 5 seconds that the line asked for after starting it.
    EXPECT_FLOAT_EQ(manager->pause_duration, 0.5f);
    run->RunFor(1.0);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onEventEnd /A", "t=0.500 onEventStart /B",
                            "t=1.250 onDialogueMessageStart keeper \"from B\""));
}

TEST_F(EffectTest, StartEventIfMetQueuesTheTargetOnlyWhenItsConditionsHold) {
    Load(kManager + R"(,
        { "name": "Closed", "components": [
            { "$type": "NarrativeEvent", "trigger_type": "Manual" },
            { "$type": "NarrativeCondition", "oper2": "IsFalse" } ] },
        { "name": "Open", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] },)" +
         EventObject("A", "AtStart",
                     {R"("type": "StartEventIfMet", "value_object": { "ref": "/Closed" })",
                      R"("type": "StartEventIfMet", "value_object": { "ref": "/Open" })",
                      R"("type": "StartEventIfMet", "value_object": { "ref": "/Narrative" })"},
                     "first"));
    run->Step();
    EXPECT_EQ(manager->GetCurrent(), Event("/A"));  // A keeps running: Open waits its turn
    EXPECT_FALSE(manager->IsInTriggerList(Event("/Closed")));
    EXPECT_TRUE(manager->IsInTriggerList(Event("/Open")));
    run->Step();
    manager->StopDialogue();
    run->StepFrames(4);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"first\"",
                            "t=0.500 onDialogueMessageEnd keeper \"first\"", "t=1.000 onEventEnd /A",
                            "t=1.250 onEventStart /Open", "t=1.500 onEventEnd /Open"));
}

// A starts B at once, B starts A, and so on: the starts nest until the depth is reached; the start
// beyond it is ignored, and the event started last (B, the 16th) runs on with its own wait and lines.
TEST_F(EffectTest, TwoEventsStartingEachOtherEndAtTheStartDepthWithTheLastOneRunning) {
    static_assert(NarrativeManager::kMaxStartDepth == 16);
    Load(kManager + "," + EventObject("A", "AtStart", {StartOf("B"), WaitOf("3")}, "from A") + "," +
         EventObject("B", "Manual", {StartOf("A"), WaitOf("0.5")}, "from B"));
    run->Step();
    ASSERT_EQ(manager->GetCurrent(), Event("/B"));
    EXPECT_EQ(Event("/A")->GetTriggerCount(), 8);
    EXPECT_EQ(Event("/B")->GetTriggerCount(), 8);
    EXPECT_FLOAT_EQ(manager->pause_duration, 0.5f);
    ASSERT_EQ(manager->event_line_queue.size(), 1u);
    EXPECT_EQ(manager->event_line_queue.front()->parent.get(), Event("/B"));
    const auto first = Take();
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(CountOf(first, "onEventStart"), 1);  // only the one that runs was announced
    EXPECT_EQ(first.back(), "t=0.250 onEventStart /B");
    EXPECT_EQ(CountOf(first, "onEventEnd /A"), 8);
    EXPECT_EQ(CountOf(first, "onEventEnd /B"), 7);

    // The frames go on, and B plays.
    run->RunFor(1.0);
    EXPECT_THAT(Take(), ElementsAre("t=1.000 onDialogueMessageStart keeper \"from B\""));
    manager->StopDialogue();
    run->StepFrames(3);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(Event("/A")->GetTriggerCount(), 8);
}

// With three events the 16th start is A's again, the same event the outermost start began with:
// that outer start must not queue A's lines a second time or announce A again.
TEST_F(EffectTest, ALongerCycleEndsTooAndTheOuterStartOfTheSameEventLeavesItAlone) {
    Load(kManager + "," + EventObject("A", "AtStart", {StartOf("B"), WaitOf("3")}, "from A") + "," +
         EventObject("B", "Manual", {StartOf("C")}, "from B") + "," +
         EventObject("C", "Manual", {StartOf("A"), WaitOf("1")}, "from C"));
    run->Step();
    ASSERT_EQ(manager->GetCurrent(), Event("/A"));
    EXPECT_EQ(Event("/A")->GetTriggerCount(), 6);
    EXPECT_EQ(Event("/B")->GetTriggerCount(), 5);
    EXPECT_EQ(Event("/C")->GetTriggerCount(), 5);
    EXPECT_EQ(manager->event_line_queue.size(), 1u);
    EXPECT_FLOAT_EQ(manager->pause_duration, 3.0f);
    const auto first = Take();
    EXPECT_EQ(CountOf(first, "onEventStart"), 1);
    EXPECT_EQ(first.back(), "t=0.250 onEventStart /A");
    run->RunFor(3.25);
    EXPECT_THAT(Take(), ElementsAre("t=3.500 onDialogueMessageStart keeper \"from A\""));
}

// A line's function selects its own first choice, whose go_to starts the other event, whose line
// does the same back. Each start happens in the frame update that plays a line, so the cycle does
// not nest: it hops once per frame for as long as the scene runs, and the frames go on.
TEST_F(EffectTest, ACycleThroughChoicesHopsOncePerFrameWithoutNesting) {
    auto line = [](const char* to) {
        return std::string(R"([ { "name": "Pick", "components": [
            { "$type": "NarrativeEffect", "type": "CallFunction", "callfunc_evt": [
                { "target": { "ref": "/Narrative" }, "component": "NarrativeManager", "method": "SelectChoice", "argument": 0 } ] },
            { "$type": "DialogueChoice", "text": "go", "go_to": { "ref": "/)") +
               to + R"(" } } ] } ])";
    };
    Load(
        kManager +
        R"(, { "name": "A", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ], "children": )" +
        line("B") +
        R"( }, { "name": "B", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ], "children": )" +
        line("A") + " }");
    run->StepFrames(3);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onChoiceSelected 0", "t=0.500 onEventEnd /A",
                            "t=0.500 onEventStart /B", "t=0.750 onChoiceSelected 0", "t=0.750 onEventEnd /B",
                            "t=0.750 onEventStart /A"));
    run->StepFrames(40);
    const auto later = Take();
    EXPECT_EQ(CountOf(later, "onEventStart"), 40);
    EXPECT_EQ(manager->GetCurrent(), Event("/A"));  // an even number of hops later
    EXPECT_EQ(Event("/A")->GetTriggerCount() + Event("/B")->GetTriggerCount(), 43);
}

TEST_F(EffectTest, AnEventThatDestroysItsOwnObjectEndsAndTheNextEventRuns) {
    Load(kManager + R"(,
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ],
          "children": [
            { "name": "Bye", "components": [
                { "$type": "NarrativeEffect", "type": "Destroy", "value_object": { "ref": "/Ev" } },
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "bye" } ] },
            { "name": "Never", "components": [
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "never" } ] } ] },)" +
         EventObject("Next", "AtStart", {}, "next"));
    run->StepFrames(2);  // the line runs its effect and shows its message; the frame's end destroys Ev
    EXPECT_EQ(Object("/Ev"), nullptr);
    // Ended as it went, with its callbacks: its other lines never play.
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(manager->GetCurrentLine(), nullptr);
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    EXPECT_TRUE(manager->event_line_queue.empty());
    run->StepFrames(2);
    EXPECT_EQ(manager->GetCurrent(), Event("/Next"));
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /Ev", "t=0.500 onDialogueMessageStart keeper \"bye\"",
                            "t=0.500 onDialogueMessageEnd keeper \"bye\"", "t=0.500 onEventEnd /Ev",
                            "t=0.750 onEventStart /Next", "t=1.000 onDialogueMessageStart keeper \"next\""));
}

}  // namespace
}  // namespace Yarnwick::testing
