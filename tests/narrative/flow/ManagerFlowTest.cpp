// The manager's event flow in time: waits, messages, pauses, the priority pick, choices, the
// gameplay pause, play time, quest relays, automatic quests and random values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "narrative/definitions/QuestAutoData.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/flow/NarrativeGroup.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Follows one event through its waits and messages. Each timer starts from zero at its step and is
// compared before the next step may begin, so each step costs at least one frame beyond its time.
TEST_F(FlowTest, InGameEventWaitsForItsEffectsThenEachLineStrictlyLongerThanItsTimes) {
    // Frames of 0.25 s: a wait of 0.5 passes only at 0.75, a duration of 1 only at 1.25.
    Load(kManager + "," + kPlayer + R"(,
        { "name": "Ev", "components": [
            { "$type": "NarrativeEvent", "trigger_type": "AtStart", "dialogue_type": "InGame" },
            { "$type": "NarrativeEffect", "type": "Wait", "value_float": 0.5 } ],
          "children": [
            { "name": "A", "components": [
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "One", "duration": 1, "pause": 0.5 } ] },
            { "name": "B", "components": [ { "$type": "NarrativeEffect", "type": "Wait", "value_float": 0.5 } ] },
            { "name": "C", "components": [
                { "$type": "NarrativeEffect", "type": "Wait", "value_float": 2 },
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "Two", "duration": 0.5 } ] } ] })");
    ASSERT_NE(manager, nullptr);

    run->Step();  // t=0.25
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(manager->GetCurrentLine(), nullptr);  // event wait
    // The lines are queued as soon as the event starts, while its own wait still holds them back.
    EXPECT_EQ(manager->event_line_queue.size(), 3u);
    run->RunFor(0.5);  // t=0.75: the event's wait of 0.5 is reached, not exceeded
    EXPECT_EQ(manager->GetCurrentLine(), nullptr);
    run->Step();  // t=1.0
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    EXPECT_EQ(manager->GetCurrentActor(), ActorAsset("keeper"));
    // Line B starts at 3.25, and its wait of 0.5 is exceeded at 4.0, where this run stops. "Two"
    // then comes up at 4.25, in the run below.
    run->RunFor(3.0);  // line B is a line wait at t=3.5
    // This run ends at t=7.0. If line C's wait of 2 still counted after its message closed at 5.0,
    // the line would last until 7.25 and the event could not have ended by now.
    run->RunFor(3.0);

    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /Ev",                       //
                            "t=1.000 onDialogueMessageStart keeper \"One\"",  // wait 0.5 passed at 0.75
                            "t=2.250 onDialogueMessageEnd keeper \"One\"",    // duration 1 passed at 1.25
                            // pause 0.5 passed at 0.75 (t=3.0), B starts a frame later, waits 0.5
                            "t=4.250 onDialogueMessageStart keeper \"Two\"",
                            // the message's pause 0 supersedes C's wait of 2
                            "t=5.000 onDialogueMessageEnd keeper \"Two\"",  //
                            "t=5.500 onEventEnd /Ev"));
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(manager->GetCurrentLine(), nullptr);
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    EXPECT_EQ(manager->GetCurrentActor(), nullptr);

    NarrativeData* data = NarrativeData::Get();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->dialogue_history.has_value());
    // Only messages are recorded. Line B has just an effect and leaves no entry.
    ASSERT_EQ(data->dialogue_history->size(), 2u);
    EXPECT_EQ(data->dialogue_history->at(0), DialogueMessageData("keeper", "Keeper", "One"));
    EXPECT_EQ(data->dialogue_history->at(1), DialogueMessageData("keeper", "Keeper", "Two"));
}

// Checks the manager after every single frame, so a change of state that comes a frame early or
// late shows up at its own row and not just as a shifted time further on.
TEST_F(FlowTest, LineWaitAndMessagePauseEndStrictlyAfterTheirTimes) {
    // One frame per step of the state table: event wait, line wait, message, message pause.
    Load(kManager + R"(,
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart", "dialogue_type": "InGame" } ],
          "children": [
            { "name": "Wait", "components": [ { "$type": "NarrativeEffect", "type": "Wait", "value_float": 0.25 } ] },
            { "name": "Say", "components": [
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "Hi", "duration": 0.25, "pause": 0.25 } ] } ] })");
    struct Frame {
        float t;
        bool running;
        const char* line;  // name of the current line's object, or ""
        bool message;
        float pause_duration;
    };
    // At most one change of state happens in a frame, and clearing a line takes a frame of its
    // own. That is why "Say" does not come up at 1.0, where "Wait" is finished, but at 1.25. The
    // pause duration follows the line: it holds the effect's wait for "Wait", the message's pause
    // from the moment "Say" comes up, and 0 in between.
    const Frame frames[] = {
        {0.25f, true, "", false, 0.0f},       // started: event wait of 0
        {0.50f, true, "Wait", false, 0.25f},  // line wait
        {0.75f, true, "Wait", false, 0.25f},  // 0.25 is not more than 0.25
        {1.00f, true, "", false, 0.0f},       // line finished
        {1.25f, true, "Say", true, 0.25f},    // message up
        {1.50f, true, "Say", true, 0.25f},    // 0.25 is not more than the duration
        {1.75f, true, "Say", false, 0.25f},   // closed: message pause
        {2.00f, true, "Say", false, 0.25f},  {2.25f, true, "", false, 0.0f},  // pause over: event wait
        {2.50f, false, "", false, 0.0f},                                      // no line left: ended
    };
    for (const Frame& f : frames) {
        run->Step();
        SCOPED_TRACE("t=" + std::to_string(f.t));
        EXPECT_EQ(manager->IsRunning(), f.running);
        NarrativeEventLine* line = manager->GetCurrentLine();
        // No current line is compared as an empty name, which matches the "" in the rows between
        // lines.
        EXPECT_EQ(line ? line->game_obj->name() : std::string(), f.line);
        EXPECT_EQ(manager->GetCurrentMessage() != nullptr, f.message);
        EXPECT_FLOAT_EQ(manager->pause_duration, f.pause_duration);
    }
}

// Without the InGame dialogue type the message's duration is not used: 0.5 is long over at 10.5 s
// and the message is still up. Only a call such as StopDialogue closes it.
TEST_F(FlowTest, PanelMessageNeverTimesOutAndClosesThroughStopDialogue) {
    Load(kManager + R"(,
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ],
          "children": [
            { "name": "Say", "components": [
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "Wait for me", "duration": 0.5 } ] } ] })");
    run->RunFor(10.5);
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    manager->StopDialogue();
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    ASSERT_NE(manager->GetCurrentLine(), nullptr);  // the line stays current through its pause
    // The message has a pause of 0, so the line is cleared at 10.75. The next frame finds no
    // further line and ends the event at 11.0.
    run->RunFor(1.0);
    EXPECT_THAT(
        Take(),
        ElementsAre("t=0.250 onEventStart /Ev", "t=0.500 onDialogueMessageStart keeper \"Wait for me\"",
                    "t=10.500 onDialogueMessageEnd keeper \"Wait for me\"", "t=11.000 onEventEnd /Ev"));
    manager->StopDialogue();  // nothing up: nothing happens
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(FlowTest, EventWithoutLinesEndsTheFrameAfterItStarted) {
    Load(kManager +
         R"(, { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ] })");
    // The start and the end take one frame each; the third frame shows that nothing more follows.
    run->StepFrames(3);
    EXPECT_THAT(Take(), ElementsAre("t=0.250 onEventStart /Ev", "t=0.500 onEventEnd /Ev"));
}

TEST_F(FlowTest, MessageWithoutActorIsRecordedWithNullSpeaker) {
    Load(kManager + R"(,
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ],
          "children": [ { "name": "Say", "components": [ { "$type": "DialogueMessage", "text": "nobody" } ] } ] })");
    // The message comes up in the second frame and is still open when the history is read, so the
    // entry is written when a message starts and not when it closes. Its speaker fields are
    // nullopt, not empty strings.
    run->StepFrames(2);
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    EXPECT_EQ(manager->GetCurrentActor(), nullptr);
    ASSERT_EQ(NarrativeData::Get()->dialogue_history->size(), 1u);
    EXPECT_EQ(NarrativeData::Get()->dialogue_history->at(0),
              DialogueMessageData(std::nullopt, std::nullopt, "nobody"));
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /Ev", "t=0.500 onDialogueMessageStart - \"nobody\""));
}

// A line can be started directly, without its event. It then becomes the manager's current line,
// but the timers that would close it only advance with a running event.
TEST_F(FlowTest, StrayLineStartedWithoutAnEventStaysUntilAnEventRuns) {
    Load(kManager + R"(,
        { "name": "Stray", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
          "children": [ { "name": "Say", "components": [
              { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "stray", "duration": 0 } ] } ] },
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "dialogue_type": "InGame" } ],
          "children": [ { "name": "Say", "components": [
              { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "real", "duration": 0 } ] } ] })");
    NarrativeEventLine* stray = Event("/Stray")->GetLines()[0];
    stray->TriggerLineIfMet();
    // The message has duration 0 and its line would be over within a few frames if an event were
    // running.
    run->RunFor(2.0);  // no event runs: nothing times the line out
    EXPECT_EQ(manager->GetCurrentLine(), stray);
    EXPECT_NE(manager->GetCurrentMessage(), nullptr);
    Event("/Ev")->Trigger();
    // At 2.25 the stray message is closed before the start of Ev is reported. The stray line is
    // cleared at 2.5, "real" comes up at 2.75 and closes at 3.0. The last frame, at 3.25, only
    // clears its line, so no event end is in the trace yet.
    run->StepFrames(5);
    // The event's start closes the stray message; the line is cleared a frame later, and only then
    // does the event's own line come.
    EXPECT_THAT(Take(),
                ElementsAre("t=0.000 onDialogueMessageStart keeper \"stray\"",
                            "t=2.250 onDialogueMessageEnd keeper \"stray\"", "t=2.250 onEventStart /Ev",
                            "t=2.750 onDialogueMessageStart keeper \"real\"",
                            "t=3.000 onDialogueMessageEnd keeper \"real\""));
}

// Roots: GA (group 0), GB (group 1), Loose (no group), Loose2 (no group), Narrative.
const std::string kPriorityScene = R"(
    { "name": "GA", "components": [ { "$type": "NarrativeGroup" } ], "children": [
        { "name": "A0", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] },
        { "name": "A1", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] } ] },
    { "name": "GB", "components": [ { "$type": "NarrativeGroup" } ], "children": [
        { "name": "B0", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] },
        { "name": "B1", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] } ] },
    { "name": "Loose", "children": [
        { "name": "L0", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] },
        { "name": "L1", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] } ] },
    { "name": "Loose2", "children": [
        { "name": "M0", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] } ] },
    { "name": "Narrative", "components": [ { "$type": "NarrativeManager" } ] })";

// Puts several events on the list in one frame and reads the order in which they start. The lower
// group position goes first, then the lower position under the parent, then the earlier list
// entry. Starting an event drops the other listed events of its group.
TEST_F(FlowTest, PriorityPickTakesGroupThenSiblingPositionThenListOrderAndClearsTheGroup) {
    struct Case {
        const char* what;
        std::vector<std::string> triggered;  // in this order, in one frame
        std::vector<std::string> started;    // in this order
    };
    // An event without a group counts as group 0. Loose/L1 and GA/A1 therefore tie on the group
    // and also on position 1, which leaves the order of the Trigger calls to decide. With GA/A0
    // instead, position 0 beats L1 although L1 was listed first. In the last row B0 starts after
    // A1 and removes B1.
    const Case cases[] = {
        {"the group placed first wins", {"/GB/B0", "/GA/A1"}, {"/GA/A1", "/GB/B0"}},
        {"same group: the first placed runs, the other is discarded", {"/GA/A1", "/GA/A0"}, {"/GA/A0"}},
        {"no group ties with the first group; equal positions keep list order",
         {"/Loose/L1", "/GA/A1"},
         {"/Loose/L1", "/GA/A1"}},
        {"equal group priority: the lower position wins", {"/Loose/L1", "/GA/A0"}, {"/GA/A0", "/Loose/L1"}},
        {"complete tie under different parents: the earlier entry wins",
         {"/Loose2/M0", "/Loose/L0"},
         {"/Loose2/M0", "/Loose/L0"}},
        {"discarding keeps other groups", {"/GB/B1", "/GB/B0", "/GA/A1"}, {"/GA/A1", "/GB/B0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own scene, so that no running event, list entry or trigger count from
        // the row before takes part in the pick.
        Load(kPriorityScene);
        ASSERT_NE(manager, nullptr);
        for (const std::string& path : c.triggered)
            Event(path)->Trigger();
        // Events without lines take two frames each, so twelve frames are enough for six of them;
        // no row lists more than three.
        run->StepFrames(12);
        std::vector<std::string> started;
        // Cuts the path out of the trace line: what follows the last space of "t=0.250
        // onEventStart /GA/A1" is "/GA/A1". This needs object names without spaces.
        for (const std::string& line : Take())
            if (line.find(" onEventStart ") != std::string::npos)
                started.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(started, c.started);
        // A discarded event has to be gone from the list, not just passed over in these frames.
        EXPECT_TRUE(manager->trigger_list.empty());
    }
}

TEST_F(FlowTest, ClearGroupRemovesPendingEventsOfThatGroupOnly) {
    Load(kPriorityScene);
    for (const char* path : {"/GA/A0", "/GB/B0", "/GA/A1", "/Loose/L0"})
        manager->AddToTriggerList(Event(path));
    manager->AddToTriggerList(Event("/GA/A0"));  // no duplicates
    EXPECT_EQ(manager->trigger_list.size(), 4u);
    // A null group removes nothing. In particular it does not stand for "no group", so Loose/L0
    // stays listed.
    manager->ClearGroup(nullptr);
    EXPECT_EQ(manager->trigger_list.size(), 4u);
    manager->ClearGroup(Find<NarrativeGroup>("/GA"));
    ASSERT_EQ(manager->trigger_list.size(), 2u);
    EXPECT_EQ(manager->trigger_list[0].get(), Event("/GB/B0"));
    EXPECT_EQ(manager->trigger_list[1].get(), Event("/Loose/L0"));
    // GB is the second root and B1 the second child, so both positions are 1. Loose is the third
    // root, but its place does not matter: without a group the group priority is 0.
    EXPECT_EQ(Event("/GB/B1")->GetGroupPriority(), 1);
    EXPECT_EQ(Event("/GB/B1")->GetPriority(), 1);
    EXPECT_EQ(Event("/Loose/L0")->GetGroupPriority(), 0);
    EXPECT_EQ(Event("/Loose/L0")->GetGroup(), nullptr);
}

// Two events whose messages use the panel, so each message stays up until the test closes it. That
// lets a test stop or replace an event at a known moment.
const std::string kTwoEvents = kManager + R"(,
    { "name": "E1", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
      "children": [ { "name": "Say", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "first" } ] },
                    { "name": "More", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "never" } ] } ] },
    { "name": "E2", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
      "children": [ { "name": "Say", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "second" } ] } ] })";

// Collects the callbacks of the manager, the event and the message in one list to fix their order.
// The listeners also look at the manager while they run, because code that reacts to a callback
// has to find the new state already in place.
TEST_F(FlowTest, StartAndStopRaiseTheirCallbacksInOrderWithTheManagerAlreadyChanged) {
    Load(kTwoEvents);
    NarrativeEvent* e1 = Event("/E1");
    std::vector<std::string> order;
    const engine::Connection manager_event_start = manager->onEventStart.Connect([&](NarrativeEvent* e) {
        order.push_back("onEventStart " + e->object().name());
        // During the start callback the event is already the current one, its lines are queued and
        // the manager no longer reports ready.
        EXPECT_EQ(manager->GetCurrent(), e);
        EXPECT_EQ(manager->event_line_queue.size(), e->event_lines.size());
        EXPECT_FALSE(NarrativeManager::IsReady());
    });
    const engine::Connection manager_event_end = manager->onEventEnd.Connect([&](NarrativeEvent* e) {
        order.push_back("onEventEnd " + e->object().name());
        // By the time the end is reported the manager is idle and ready, with its queue and
        // message gone. This is what lets a listener start the next event from inside the
        // callback.
        EXPECT_FALSE(manager->IsRunning());
        EXPECT_TRUE(NarrativeManager::IsReady());
        EXPECT_TRUE(manager->event_line_queue.empty());
        EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    });
    const engine::Connection manager_dialogue_message_end = manager->onDialogueMessageEnd.Connect(
        [&](NarrativeEventLine*, DialogueMessage*) { order.push_back("messageEnd"); });
    const engine::Connection e1_start = e1->onStart.Connect([&] { order.push_back("E1.onStart"); });
    DialogueMessage* say = Find<DialogueMessage>("/E1/Say");
    const engine::Connection manager_dialogue_message_start =
        manager->onDialogueMessageStart.Connect([&](NarrativeEventLine* line, DialogueMessage* m) {
            order.push_back("messageStart");
            EXPECT_EQ(line, e1->GetLines()[0]);
            EXPECT_EQ(m, say);
            // The timer restarts with the message, so the time spent waiting before it does not
            // count towards its duration.
            EXPECT_EQ(manager->event_timer, 0.0f);
        });
    const engine::Connection say_start = say->onStart.Connect([&] { order.push_back("Say.onStart"); });
    const engine::Connection say_end = say->onEnd.Connect([&] { order.push_back("Say.onEnd"); });
    const engine::Connection e1_end = e1->onEnd.Connect([&] { order.push_back("E1.onEnd"); });

    // StartEvent works at once and does not use the trigger list, so the start is traced at
    // t=0.000, before any frame.
    manager->StartEvent(e1);
    manager->StartEvent(e1);  // already running: nothing
    EXPECT_EQ(e1->GetTriggerCount(), 1);
    run->Step();  // the first line's message comes up
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    // Stopping with a message up closes that message first and then ends the event, all at t=0.25
    // and without waiting for a frame. The second line, still queued, is dropped.
    manager->StopEvent();
    manager->StopEvent();  // idle: nothing
    // The order is not the same everywhere. The manager reports first for event start, message
    // start and event end, but when a message closes, its own onEnd comes before the manager's
    // callback.
    EXPECT_THAT(order, ElementsAre("onEventStart E1", "E1.onStart", "messageStart", "Say.onStart",
                                   "Say.onEnd", "messageEnd", "onEventEnd E1", "E1.onEnd"));
    run->StepFrames(4);
    EXPECT_FALSE(manager->IsRunning());  // the dropped line "never" did not play
    EXPECT_THAT(Take(),
                ElementsAre("t=0.000 onEventStart /E1", "t=0.250 onDialogueMessageStart keeper \"first\"",
                            "t=0.250 onDialogueMessageEnd keeper \"first\"", "t=0.250 onEventEnd /E1"));
}

TEST_F(FlowTest, ListenerOfOnEndMayStartAnotherEventAndTheFlowGoesOnWithIt) {
    Load(kTwoEvents);
    NarrativeEvent* e1 = Event("/E1");
    NarrativeEvent* e2 = Event("/E2");
    // The listener runs while E1 is being ended. The end must not clear anything after this call,
    // or it would wipe out the event that was just started.
    const engine::Connection e1_end = e1->onEnd.Connect([&] { manager->StartEvent(e2); });
    e1->Trigger();
    run->StepFrames(2);  // E1 started, its first message up
    manager->StopDialogue();
    run->StepFrames(2);  // line over, second line up
    manager->StopDialogue();
    // The line is cleared at 1.25. At 1.5 E1 ends and E2 starts in the same frame, since
    // StartEvent does not go through the list, and the message of E2 comes up at 1.75.
    run->StepFrames(3);  // line over, E1 ends and its listener starts E2, whose message comes up
    EXPECT_EQ(manager->GetCurrent(), e2);
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    manager->StopDialogue();
    run->StepFrames(3);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /E1", "t=0.500 onDialogueMessageStart keeper \"first\"",
                            "t=0.500 onDialogueMessageEnd keeper \"first\"",
                            "t=1.000 onDialogueMessageStart keeper \"never\"",
                            "t=1.000 onDialogueMessageEnd keeper \"never\"", "t=1.500 onEventEnd /E1",
                            "t=1.500 onEventStart /E2", "t=1.750 onDialogueMessageStart keeper \"second\"",
                            "t=1.750 onDialogueMessageEnd keeper \"second\"", "t=2.250 onEventEnd /E2"));
    EXPECT_FALSE(manager->IsRunning());
}

// No frame passes after the first two, so the closing of the message, the end of E1 and the start
// of E2 are all traced at 0.500, in that order.
TEST_F(FlowTest, TriggerImmediatelyEndsTheRunningEventFirst) {
    Load(kTwoEvents);
    Event("/E1")->Trigger();
    run->StepFrames(2);
    Event("/E2")->TriggerImmediately(nullptr);
    Event("/E2")->TriggerImmediately(nullptr);  // it is the running event now: nothing
    Event("/E2")->Trigger();                    // nor can it be queued while it runs
    EXPECT_FALSE(manager->IsInTriggerList(Event("/E2")));
    // Neither the repeated call nor the refused Trigger may count as another run.
    EXPECT_EQ(Event("/E2")->GetTriggerCount(), 1);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /E1", "t=0.500 onDialogueMessageStart keeper \"first\"",
                            "t=0.500 onDialogueMessageEnd keeper \"first\"", "t=0.500 onEventEnd /E1",
                            "t=0.500 onEventStart /E2"));
}

// One line with three choices: stay, go to /Other, go to the running event itself.
const std::string kChoiceScene = kManager + R"(,
    { "name": "Ask", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
      "children": [
        { "name": "Q", "components": [
            { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "Which way?" },
            { "$type": "DialogueChoice", "text": "stay" },
            { "$type": "DialogueChoice", "text": "other", "go_to": { "ref": "/Other" } },
            { "$type": "DialogueChoice", "text": "again", "go_to": { "ref": "/Ask" } } ] },
        { "name": "After", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "after" } ] } ] },
    { "name": "Other", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
      "children": [ { "name": "Say", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/guard" }, "text": "other" } ] } ] })";

// Choosing closes the message first, then reports the choice, then follows its target. Each row
// starts from a fresh scene with the question up at t=0.5.
TEST_F(FlowTest, SelectChoiceClosesTheMessageAndFollowsGoTo) {
    struct Case {
        int index;
        std::vector<std::string> trace;  // after the question came up at t=0.5
    };
    // Without a target the event goes on: the line is cleared at 0.75 and "after" comes up at 1.0.
    // With another event as target, Ask ends and Other starts at once, so "after" is dropped and
    // the new message is already there at 0.75. A target that is the running event itself does not
    // restart it; the result is the same as for staying.
    const Case cases[] = {
        {0,
         {"t=0.500 onDialogueMessageEnd keeper \"Which way?\"", "t=0.500 onChoiceSelected 0",
          "t=1.000 onDialogueMessageStart keeper \"after\""}},
        {1,
         {"t=0.500 onDialogueMessageEnd keeper \"Which way?\"", "t=0.500 onChoiceSelected 1",
          "t=0.500 onEventEnd /Ask", "t=0.500 onEventStart /Other",
          "t=0.750 onDialogueMessageStart guard \"other\""}},
        {2,
         {"t=0.500 onDialogueMessageEnd keeper \"Which way?\"", "t=0.500 onChoiceSelected 2",
          "t=1.000 onDialogueMessageStart keeper \"after\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.index));
        Load(kChoiceScene);
        std::vector<int> selected;
        std::vector<engine::Connection> listening;
        // Listens to all three choices, so the check below shows both that the chosen one reports
        // its own index and that the others stay silent.
        for (const auto& choice : Event("/Ask")->GetLines()[0]->choices)
            listening.push_back(choice->onSelect.Connect([&selected](int i) { selected.push_back(i); }));
        Event("/Ask")->Trigger();
        run->StepFrames(2);
        ASSERT_NE(manager->GetCurrentMessage(), nullptr);
        // Neither index belongs to a choice. The message has to stay up, so that the valid call
        // further down still has something to close.
        manager->SelectChoice(3);  // out of range: ignored
        manager->SelectChoice(-1);
        EXPECT_NE(manager->GetCurrentMessage(), nullptr);
        Take();
        manager->SelectChoice(c.index);
        run->StepFrames(2);
        EXPECT_THAT(Take(), ElementsAreArray(c.trace));
        EXPECT_THAT(selected, ElementsAre(c.index));
        // The count stays at 1 even for the third choice, which points back at this event.
        EXPECT_EQ(Event("/Ask")->GetTriggerCount(), 1);
    }
}

// Nothing has been started, so there is no line whose choices could be looked up, even though
// index 0 would exist on the question.
TEST_F(FlowTest, SelectChoiceWithoutCurrentLineIsIgnored) {
    Load(kChoiceScene);
    manager->SelectChoice(0);
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_FALSE(manager->IsRunning());
}

// Frames of 0.05 s: 0.05 + 0.05 is exactly the 0.1 threshold, so the unpause needs a third frame.
class PauseTest : public FlowTest {
protected:
    // The base set-up has to run first, since the frame length is changed on the run it leaves
    // behind. The shorter frame stays in force through later Load calls, as the times in the
    // traces show.
    void SetUp() override {
        FlowTest::SetUp();
        run->frame_duration = 0.05f;
    }
};

// P1 and P2 have no lines and end one frame after they start. Talk does not pause, and its message
// lasts longer than the half second that the test runs.
const std::string kPausing = R"(
    { "name": "P1", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "pause_gameplay": true } ] },
    { "name": "P2", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "pause_gameplay": true } ] },
    { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "dialogue_type": "InGame" } ],
      "children": [ { "name": "Say", "components": [
        { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "long", "duration": 1 } ] } ] })";

TEST_F(PauseTest, UnpauseComesMoreThanATenthAfterTheFlowGoesQuiet) {
    struct Case {
        const char* what;
        std::vector<std::string> triggered;
        std::vector<std::string> trace;
    };
    // P1 ends at 0.100; the quiet time is 0.05 at 0.150, 0.10 at 0.200 and only more than a tenth
    // at 0.250. In the second row P2 starts before that point, so the count begins again at its
    // end: 0.200 gives 0.350. In the third row the message comes up at 0.200 and the pause ends at
    // 0.350, with Talk still running.
    const Case cases[] = {
        {"one pausing event",
         {"/P1"},
         {"t=0.050 onEventStart /P1", "t=0.050 onPauseGameplay", "t=0.100 onEventEnd /P1",
          "t=0.250 onUnpauseGameplay"}},
        {"two pausing events back to back: one pause, one unpause",
         {"/P1", "/P2"},
         {"t=0.050 onEventStart /P1", "t=0.050 onPauseGameplay", "t=0.100 onEventEnd /P1",
          "t=0.150 onEventStart /P2", "t=0.200 onEventEnd /P2", "t=0.350 onUnpauseGameplay"}},
        {"a non-pausing event that follows lets the pause lapse in its first quiet tenth",
         {"/P1", "/Talk"},
         {"t=0.050 onEventStart /P1", "t=0.050 onPauseGameplay", "t=0.100 onEventEnd /P1",
          "t=0.150 onEventStart /Talk", "t=0.200 onDialogueMessageStart keeper \"long\"",
          "t=0.350 onUnpauseGameplay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(kManager + "," + kPausing);
        int pauses = 0;
        int unpauses = 0;
        // The listener does more than count: without one on this callback a pausing event does not
        // pause the manager at all.
        const engine::Connection manager_pause_gameplay = manager->onPauseGameplay.Connect([&] { ++pauses; });
        const engine::Connection manager_unpause_gameplay =
            manager->onUnpauseGameplay.Connect([&] { ++unpauses; });
        for (const std::string& path : c.triggered)
            Event(path)->Trigger();
        run->Step();
        EXPECT_TRUE(manager->is_paused);
        // Ten frames in all reach 0.5 s, past the latest unpause at 0.350, so a second pause or
        // unpause would have had time to show up in the counts.
        run->StepFrames(9);
        EXPECT_THAT(Take(), ElementsAreArray(c.trace));
        EXPECT_EQ(pauses, 1);
        EXPECT_EQ(unpauses, 1);
        EXPECT_FALSE(manager->is_paused);
        EXPECT_FALSE(manager->should_unpause);
    }
}

TEST_F(PauseTest, PlayTimeStopsWhilePaused) {
    Load(kManager + "," + kPausing);
    // An empty listener is enough to make the pause take effect; without it the play time would go
    // on.
    const engine::Connection manager_pause_gameplay = manager->onPauseGameplay.Connect([] {});
    Event("/P1")->Trigger();
    run->StepFrames(4);  // paused from the first frame on, still paused in the fourth
    EXPECT_FLOAT_EQ(NarrativeData::Get()->time, 0.0f);
    // Ten frames have run by now, of which the first four do not count. Frames 5 to 10 add 6 *
    // 0.05 = 0.3.
    run->StepFrames(6);  // the unpause in frame 5 lets that frame count
    EXPECT_NEAR(NarrativeData::Get()->time, 6 * 0.05f, 1e-5);
}

// With nobody listening for the pause the event runs as usual, and the play time takes in all
// eight frames, 0.4 s.
TEST_F(PauseTest, PausingEventWithoutPauseListenerDoesNotPause) {
    Load(kManager + "," + kPausing);
    Event("/P1")->Trigger();
    run->StepFrames(8);
    EXPECT_FALSE(manager->is_paused);
    EXPECT_THAT(Take(), ElementsAre("t=0.050 onEventStart /P1", "t=0.100 onEventEnd /P1"));
    EXPECT_NEAR(NarrativeData::Get()->time, 8 * 0.05f, 1e-5);
}

TEST_F(FlowTest, PlayTimeAddsEveryFrameDurationAndFeedsTheTimestamp) {
    Load(kManager);
    run->StepFrames(8);
    EXPECT_FLOAT_EQ(NarrativeData::Get()->time, 2.0f);
    EXPECT_FLOAT_EQ(manager->GetTimestamp(), 2.0f);
    // The hook changes what GetTimestamp returns but not the play time, which is still the 2.0
    // from eight frames of 0.25 when it is read again below.
    manager->getTimestamp = [] { return 42.5f; };
    EXPECT_FLOAT_EQ(manager->GetTimestamp(), 42.5f);
    manager->SetEnabled(false);  // a disabled manager neither counts nor is active
    run->StepFrames(4);
    EXPECT_FLOAT_EQ(NarrativeData::Get()->time, 2.0f);
    EXPECT_FALSE(NarrativeManager::IsActive());
    EXPECT_FALSE(NarrativeManager::IsReady());
}

// An automatic quest whose rules the test sets, counting its hooks.
class ScriptedQuest : public QuestAutoData {
public:
    // Both answers start as false, so the quest neither starts nor completes by itself until a
    // test allows it.
    bool start_ok = false;
    bool complete_ok = false;
    int loads = 0, updates = 0, starts = 0, completes = 0, fails = 0, cancels = 0;
    // Borrowed from the test and null by default. The status hooks write to it only when it is
    // set, which lets a test run preparing steps without recording them.
    std::vector<std::string>* order = nullptr;

    void OnLoad() override { ++loads; }
    void Update() override { ++updates; }
    void OnStart() override {
        ++starts;
        if (order) order->push_back("OnStart");
    }
    void OnComplete() override {
        ++completes;
        if (order) order->push_back("OnComplete");
    }
    void OnFail() override {
        ++fails;
        if (order) order->push_back("OnFail");
    }
    void OnCancel() override {
        ++cancels;
        if (order) order->push_back("OnCancel");
    }
    bool AreStartConditionsMet(Actor*) override { return start_ok; }
    bool AreConditionsMet(Actor*) override { return complete_ok; }
};

// Each row brings a new quest to some status, applies one relay and checks the status, the
// callback and the hook. Rows with an empty callback have to leave no trace at all.
TEST_F(FlowTest, QuestRelaysWriteTheStatusThenRaiseThenCallTheHook) {
    enum class Op { Start, Complete, Fail, Cancel };
    struct Case {
        std::vector<Op> before;  // brings the quest to its status
        Op op;
        int status_after;
        const char* callback;  // "" for none
    };
    // Status 0 is not started, 1 started, 2 completed, 3 failed. Completing and failing work only
    // from 1. Cancelling works from 1, 2 and 3 and goes back to 0. Starting a completed or failed
    // quest is the odd one: the status stays at 2 or 3, but the callback and the hook still come.
    const Case cases[] = {
        {{}, Op::Start, 1, "onQuestStart"},
        {{Op::Start}, Op::Start, 1, ""},
        {{Op::Start, Op::Complete}, Op::Start, 2, "onQuestStart"},
        {{Op::Start, Op::Fail}, Op::Start, 3, "onQuestStart"},
        {{Op::Start, Op::Cancel}, Op::Start, 1, "onQuestStart"},
        {{}, Op::Complete, 0, ""},
        {{Op::Start}, Op::Complete, 2, "onQuestComplete"},
        {{Op::Start, Op::Complete}, Op::Complete, 2, ""},
        {{}, Op::Fail, 0, ""},
        {{Op::Start}, Op::Fail, 3, "onQuestFail"},
        {{Op::Start, Op::Complete}, Op::Fail, 2, ""},
        {{}, Op::Cancel, 0, ""},
        {{Op::Start}, Op::Cancel, 0, "onQuestCancel"},
        {{Op::Start, Op::Complete}, Op::Cancel, 0, "onQuestCancel"},
        {{Op::Start, Op::Fail}, Op::Cancel, 0, "onQuestCancel"},
    };
    // Indexed with the value of Op further down, so both lists have to keep the same order.
    const char* hooks[] = {"OnStart", "OnComplete", "OnFail", "OnCancel"};
    Load(kManager);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row));
        ScriptedQuest quest;
        // The scene is loaded once for all rows and statuses are kept by quest id. An id of its
        // own gives each row a quest that starts at 0.
        quest.quest_id = "q" + std::to_string(row++);
        auto apply = [&](Op op) {
            switch (op) {
                case Op::Start:
                    manager->StartQuest(&quest);
                    break;
                case Op::Complete:
                    manager->CompleteQuest(&quest);
                    break;
                case Op::Fail:
                    manager->FailQuest(&quest);
                    break;
                case Op::Cancel:
                    manager->CancelQuest(&quest);
                    break;
            }
        };
        for (Op op : c.before)
            apply(op);
        // Drops the trace of the preparing steps. Their hooks were not recorded either, because
        // the order list is attached only after this.
        Take();
        std::vector<std::string> order;
        quest.order = &order;
        // No status has this value, so a callback that did not run cannot pass for one that saw
        // the right status.
        int status_seen = -1;
        // Reads the status from inside the callback, which shows whether it was written before or
        // after the listeners were called.
        auto watch = [&](QuestData* q) {
            order.push_back("callback");
            status_seen = manager->GetQuestStatus(q);
        };
        // Connected for this case only.
        const engine::Connection listening[] = {
            manager->onQuestStart.Connect(watch), manager->onQuestComplete.Connect(watch),
            manager->onQuestFail.Connect(watch), manager->onQuestCancel.Connect(watch)};
        apply(c.op);
        EXPECT_EQ(manager->GetQuestStatus(&quest), c.status_after);
        EXPECT_EQ(quest.GetQuestStatus(), c.status_after);
        const std::vector<std::string> traced = Take();
        if (*c.callback) {
            EXPECT_THAT(traced, ElementsAre("t=0.000 " + std::string(c.callback) + " " + quest.quest_id));
            EXPECT_THAT(order, ElementsAre("callback", hooks[static_cast<int>(c.op)]));
            EXPECT_EQ(status_seen, c.status_after);  // written before the callback
        } else {
            EXPECT_THAT(traced, IsEmpty());
            EXPECT_THAT(order, IsEmpty());
        }
    }
}

// A null quest is accepted by every relay and reads as status 0 and progress 0. The second half
// covers the progress numbers, which change without a callback, as the empty trace at the end
// shows.
TEST_F(FlowTest, QuestRelaysIgnoreNoneAndProgressWrapsWithoutCallbacks) {
    Load(kManager);
    manager->StartQuest(nullptr);
    manager->CompleteQuest(nullptr);
    manager->FailQuest(nullptr);
    manager->CancelQuest(nullptr);
    manager->AddQuestProgress(nullptr, "x", 1);
    EXPECT_EQ(manager->GetQuestStatus(nullptr), 0);
    EXPECT_EQ(manager->GetQuestProgress(nullptr, "x"), 0);

    QuestData quest;
    quest.quest_id = "lamp";
    // One below the maximum, so the first addition of 1 lands exactly on INT_MAX and the second
    // wraps to INT_MIN. The additions go once through the quest and once through the manager, and
    // both work on the same stored number.
    quest.SetQuestProgress("oil", INT_MAX - 1);
    quest.AddQuestProgress("oil", 1);
    EXPECT_EQ(quest.GetQuestProgress("oil"), INT_MAX);
    manager->AddQuestProgress(&quest, "oil", 1);  // wraps in 32 bits
    EXPECT_EQ(manager->GetQuestProgress(&quest, "oil"), INT_MIN);
    EXPECT_EQ(NarrativeData::Get()->GetQuestProgress("lamp", "oil"), INT_MIN);
    manager->SetQuestProgress(&quest, "oil", 3);
    EXPECT_EQ(quest.GetQuestProgress("oil"), 3);
    EXPECT_EQ(quest.GetQuestProgress("wick"), 0);
    EXPECT_THAT(Take(), IsEmpty());
}

// Automatic quests are checked in the frames, but only when no event is running. The start
// condition holds from the beginning here, so only the open message of Talk keeps the quest from
// starting.
TEST_F(FlowTest, AutomaticQuestsRunOnlyWhileNoEventRuns) {
    ScriptedQuest quest;
    quest.quest_id = "auto";
    quest.start_ok = true;
    QuestData::Load(&quest);
    Load(kManager + R"(,
        { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ],
          "children": [ { "name": "Say", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "hold on" } ] } ] })");
    run->RunFor(2.0);
    EXPECT_EQ(quest.GetQuestStatus(), 0);  // the event runs from the first frame on
    manager->StopDialogue();
    // The line is cleared at 2.25. At 2.5 the event ends, and the quest starts in that same frame,
    // without an update. The frame at 2.75 then makes the first update.
    run->StepFrames(3);
    EXPECT_EQ(quest.updates, 1);  // the pass after the start
    quest.complete_ok = true;
    // At 3.0 the quest is updated a second time and completes in the same pass. By 3.25 it is
    // completed and gets no further update, so the count stays at 2.
    run->StepFrames(2);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /Talk", "t=0.500 onDialogueMessageStart keeper \"hold on\"",
                            "t=2.000 onDialogueMessageEnd keeper \"hold on\"", "t=2.500 onEventEnd /Talk",
                            "t=2.500 onQuestStart auto", "t=3.000 onQuestComplete auto"));
    EXPECT_EQ(quest.starts, 1);
    EXPECT_EQ(quest.completes, 1);
    EXPECT_EQ(quest.updates, 2);
    run->StepFrames(4);  // completed quests are left alone
    EXPECT_EQ(quest.updates, 2);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(FlowTest, BaseAutomaticQuestWithBlankEndCompletesAtTheNextPass) {
    QuestAutoData quest;
    quest.quest_id = "errand";
    QuestData::Load(&quest);
    Load(kManager);
    run->StepFrames(3);  // blank start region: never starts by itself
    EXPECT_EQ(quest.GetQuestStatus(), 0);
    // Starting by hand goes the same way as the manager's relay, so the callback is traced at
    // once, at 0.750. From then on the blank end is checked, and the next frame completes the
    // quest.
    quest.Start();
    EXPECT_EQ(quest.GetQuestStatus(), 1);
    run->Step();
    EXPECT_EQ(quest.GetQuestStatus(), 2);
    EXPECT_THAT(Take(), ElementsAre("t=0.750 onQuestStart errand", "t=1.000 onQuestComplete errand"));
}

TEST_F(FlowTest, RandomValuesAreDrawnInclusivelyAndUnknownIdsReadZero) {
    Load(kManager);
    std::set<int> seen;
    // With even draws from six values, missing one of them in 2000 tries is practically
    // impossible, so the set compared below shows that both bounds can be drawn.
    for (int i = 0; i < 2000; ++i) {
        manager->RollRandomValue("x", 1, 6);
        const int v = manager->GetRandomValue("x");
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(manager->GetRandomValue("y"), 0);
    manager->RollRandomValue("same", 3, 3);
    EXPECT_EQ(manager->GetRandomValue("same"), 3);
    std::set<int> swapped;
    // Two hundred draws from two values make it practically certain that both turn up, so the
    // result does not depend on luck.
    for (int i = 0; i < 200; ++i) {
        manager->RollRandomValue("z", 2, 1);  // min > max: the bounds are swapped
        swapped.insert(manager->GetRandomValue("z"));
    }
    EXPECT_EQ(swapped, (std::set<int>{1, 2}));
    // This range holds 2^32 values, and INT_MAX - INT_MIN does not fit in an int, so the width has
    // to be computed in a wider or unsigned type.
    manager->RollRandomValue("wide", INT_MIN, INT_MAX);  // the whole range draws without overflow
    // The four ids are x, same, z and wide. Rolling an id again replaces its value, and reading
    // the unknown "y" did not create an entry.
    EXPECT_EQ(manager->random_values.size(), 4u);
}

}  // namespace
}  // namespace Yarnwick::testing
