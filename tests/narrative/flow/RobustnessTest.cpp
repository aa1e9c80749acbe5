// Scene content destroyed while the manager, a trigger list, a subscription or the running event
// still refers to it: it reads as none, is dropped, and the story goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Runtime.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Say(const std::string& name, const std::string& text) {
    return R"({ "name": ")" + name +
           R"(", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": ")" +
           text + R"(" } ] })";
}

// Two panel events with two lines each, and an event that follows /A.
const std::string kStory = kManager + "," + kPlayer + R"(,
    { "name": "Keeper", "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
    { "name": "A", "components": [ { "$type": "NarrativeEvent", "trigger_type": "InteractActor",
                                     "trigger_target": { "ref": "/Keeper" }, "trigger_limit": 0 } ],
      "children": [ )" + Say("A1", "a one") +
                           "," + Say("A2", "a two") + R"( ] },
    { "name": "B", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ],
      "children": [ )" + Say("B1", "b one") +
                           "," + Say("B2", "b two") + R"( ] },
    { "name": "Follow", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AfterEvent",
                                          "trigger_target": { "ref": "/A" }, "trigger_limit": 0 } ] })";

class RobustnessTest : public FlowTest {
protected:
    void DestroyNow(const std::string& path) {
        engine::SceneObject* o = Object(path);
        ASSERT_NE(o, nullptr) << path;
        engine::Destroy(o);
        engine::SceneTestAccess::FlushDestroys(*run->scene());
    }
    /// Closes whatever message is up, frame after frame, as a panel would.
    void PlayThrough(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (manager->GetCurrentMessage()) manager->StopDialogue();
            run->Step();
        }
    }
};

TEST_F(RobustnessTest, EventDestroyedOnTheTriggerListIsDropped) {
    Load(kStory);
    Event("/A")->Trigger();
    Event("/B")->Trigger();
    DestroyNow("/A");
    EXPECT_EQ(manager->trigger_list.size(), 2u);  // still listed, reading as none
    EXPECT_FALSE(manager->IsInTriggerList(nullptr));
    run->Step();
    EXPECT_EQ(manager->GetCurrent(), Event("/B"));
    EXPECT_TRUE(manager->trigger_list.empty());
    manager->ClearGroup(nullptr);
    EXPECT_THAT(Take(), ElementsAre("t=0.250 onEventStart /B"));
}

TEST_F(RobustnessTest, RunningEventDestroyedMidMessageEndsAndTheNextOnesRun) {
    Load(kStory);
    Event("/A")->Trigger(Find<Actor>("/Keeper"));
    run->StepFrames(2);
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    Event("/B")->Trigger();
    DestroyNow("/A");  // ends it, its message first, and Follow hears of it; then its lines go with it
    EXPECT_EQ(manager->GetCurrent(), nullptr);
    EXPECT_EQ(manager->GetCurrentLine(), nullptr);
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    manager->SelectChoice(0);
    manager->StopDialogue();
    PlayThrough(8);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"a one\"",
                            "t=0.500 onDialogueMessageEnd keeper \"a one\"", "t=0.500 onEventEnd /A",
                            "t=0.750 onEventStart /B", "t=1.000 onDialogueMessageStart keeper \"b one\"",
                            "t=1.000 onDialogueMessageEnd keeper \"b one\"",
                            "t=1.500 onDialogueMessageStart keeper \"b two\"",
                            "t=1.500 onDialogueMessageEnd keeper \"b two\"", "t=2.000 onEventEnd /B",
                            "t=2.250 onEventStart /Follow", "t=2.500 onEventEnd /Follow"));
}

// The dialogue panel hides on onEventEnd and AfterEvent events hang on the event's own onEnd, so an
// event that destroys its own object still ends as a stop would, while that object exists.
TEST_F(RobustnessTest, RunningEventWhoseObjectIsDestroyedEndsAsAStopWould) {
    Load(kManager + "," + kPlayer + R"(,
    { "name": "E", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ], "children": [
        { "name": "Bye", "components": [
            { "$type": "NarrativeEffect", "type": "Destroy", "value_object": { "ref": "/E" } },
            { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "bye" } ] },
        )" +
         Say("Never", "never") +
         R"( ] },
    { "name": "Follow", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AfterEvent",
                                          "trigger_target": { "ref": "/E" } } ] })");
    std::vector<std::string> heard;
    const engine::Connection message_end = manager->onDialogueMessageEnd.Connect(
        [&](NarrativeEventLine*, DialogueMessage*) { heard.push_back("message end"); });
    const engine::Connection event_end = manager->onEventEnd.Connect([&](NarrativeEvent* e) {
        heard.push_back("manager's end of " + e->object().name() + (manager->IsRunning() ? ", running" : "") +
                        (manager->GetCurrentLine() ? ", a line" : "") +
                        (manager->event_line_queue.empty() ? "" : ", lines queued") +
                        (Object("/E") ? "" : ", object gone"));
    });
    const engine::Connection own_end = Event("/E")->onEnd.Connect([&] {
        heard.push_back(std::string("event's own end") +
                        (NarrativeManager::IsReady() ? ", manager ready" : ""));
    });
    Event("/E")->Trigger();
    run->StepFrames(2);  // the line asks for the destroy and shows its message; the frame's end destroys
    EXPECT_EQ(Object("/E"), nullptr);
    EXPECT_THAT(heard, ElementsAre("message end", "manager's end of E", "event's own end, manager ready"));
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    EXPECT_TRUE(manager->event_line_queue.empty());
    run->StepFrames(2);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /E", "t=0.500 onDialogueMessageStart keeper \"bye\"",
                            "t=0.500 onDialogueMessageEnd keeper \"bye\"", "t=0.500 onEventEnd /E",
                            "t=0.750 onEventStart /Follow", "t=1.000 onEventEnd /Follow"));
}

// A scene that closes takes its running event with it and tells nobody: every listener goes too.
TEST_F(RobustnessTest, RunningEventGoesSilentlyWithItsScene) {
    Load(kStory);
    Event("/A")->Trigger();
    run->StepFrames(2);
    Take();
    int ended = 0;
    const engine::Connection event_end = manager->onEventEnd.Connect([&](NarrativeEvent*) { ++ended; });
    run.reset();
    EXPECT_EQ(ended, 0);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(RobustnessTest, LineObjectsDestroyedWhileCurrentOrQueuedAreSkipped) {
    Load(kStory);
    Event("/B")->Trigger();
    run->StepFrames(2);
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    DestroyNow("/B/B1");  // the message that is up
    EXPECT_EQ(manager->GetCurrentMessage(), nullptr);
    run->StepFrames(3);  // the line is over, the next one is up
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    EXPECT_EQ(manager->GetCurrentMessage()->text, "b two");
    PlayThrough(4);

    Load(kStory);
    Event("/B")->Trigger();
    run->Step();
    DestroyNow("/B/B1");  // still queued
    PlayThrough(6);
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /B", "t=0.750 onDialogueMessageStart keeper \"b two\"",
                            "t=0.750 onDialogueMessageEnd keeper \"b two\"", "t=1.250 onEventEnd /B"));
}

TEST_F(RobustnessTest, EventDestroyedByItsOwnListenersEndsAtTheEndOfTheFrame) {
    Load(kStory);
    const engine::Connection manager_dialogue_message_start = manager->onDialogueMessageStart.Connect(
        [&](NarrativeEventLine*, DialogueMessage*) { engine::Destroy(Object("/A")); });
    Event("/A")->Trigger();
    run->StepFrames(2);  // the message comes up; the event is gone at the end of that frame
    EXPECT_EQ(Event("/A"), nullptr);
    run->StepFrames(2);
    EXPECT_FALSE(manager->IsRunning());
    const engine::Connection event_start =
        Event("/B")->onStart.Connect([&] { engine::Destroy(Object("/B")); });
    Event("/B")->Trigger();
    run->StepFrames(4);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_THAT(Take(),
                ElementsAre("t=0.250 onEventStart /A", "t=0.500 onDialogueMessageStart keeper \"a one\"",
                            "t=0.500 onDialogueMessageEnd keeper \"a one\"", "t=0.500 onEventEnd /A",
                            "t=0.750 onEventStart /Follow", "t=1.000 onEventEnd /Follow",
                            "t=1.250 onEventStart /B", "t=1.250 onEventEnd /B"));
}

TEST_F(RobustnessTest, DestroyedActorsAndSubscribersLeaveTheFlowAlone) {
    Load(kStory);
    run->Step();
    Actor* keeper = Find<Actor>("/Keeper");
    keeper->RaiseInteract(keeper);
    run->StepFrames(2);  // A runs for the keeper
    ASSERT_EQ(Event("/A")->GetLastTriggerer(), keeper);
    DestroyNow("/Keeper");  // the triggerer of the running event
    EXPECT_EQ(Event("/A")->GetLastTriggerer(), nullptr);
    DestroyNow("/Wren");
    EXPECT_EQ(Actor::GetPlayerActor(), nullptr);
    PlayThrough(6);  // A ends; Follow is evaluated for none and runs
    EXPECT_THAT(Take(),
                ElementsAre("t=0.500 onEventStart /A", "t=0.750 onDialogueMessageStart keeper \"a one\"",
                            "t=0.750 onDialogueMessageEnd keeper \"a one\"",
                            "t=1.250 onDialogueMessageStart keeper \"a two\"",
                            "t=1.250 onDialogueMessageEnd keeper \"a two\"", "t=1.750 onEventEnd /A",
                            "t=2.000 onEventStart /Follow", "t=2.250 onEventEnd /Follow"));

    // An event hooked to an actor is gone: the actor's interaction reaches nobody.
    Load(kStory);
    run->Step();
    DestroyNow("/A");
    Find<Actor>("/Keeper")->RaiseInteract(Find<Actor>("/Keeper"));
    EXPECT_TRUE(manager->trigger_list.empty());

    // The follower is gone before its source ends: the source's end reaches nobody.
    Load(kStory);
    DestroyNow("/Follow");
    Event("/A")->Trigger();
    PlayThrough(8);
    EXPECT_TRUE(manager->trigger_list.empty());
    EXPECT_EQ(Take().back(), "t=1.500 onEventEnd /A");

    // The actor named as a trigger target is gone before the first frame: nothing is hooked.
    Load(kStory);
    DestroyNow("/Keeper");
    run->StepFrames(4);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(RobustnessTest, DestroyedRegionAndGoToReadAsNone) {
    QuestAutoData quest;
    quest.quest_id = "zone";
    quest.region_start = "zone";
    QuestData::Load(&quest);
    Load(kStory + R"(,
        { "name": "Zone", "components": [ { "$type": "BoxCollider", "is_trigger": true, "size": [10, 10, 10] },
                                            { "$type": "Region", "region_id": "zone" } ] },
        { "name": "Enter", "components": [ { "$type": "NarrativeEvent", "trigger_type": "EnterRegion",
                                             "trigger_target": { "ref": "/Zone" } } ] },
        { "name": "Ask", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
          "children": [ { "name": "Q", "components": [
              { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "go?" },
              { "$type": "DialogueChoice", "go_to": { "ref": "/B" } } ] } ] })",
         [](engine::Scene& s) {
             s.Find("/Wren")->transform().SetPosition({9, 0, 0});
         });
    run->Step();
    DestroyNow("/Enter");  // hooked to the region: its callback reaches nobody now
    Find<Region>("/Zone")->Enter(Find<Actor>("/Wren"));
    EXPECT_TRUE(manager->trigger_list.empty());
    DestroyNow("/Zone");
    EXPECT_EQ(Region::Get("zone"), nullptr);
    Find<Actor>("/Wren")->transform().SetPosition({0, 0, 0});
    run->StepFrames(2);
    EXPECT_EQ(quest.GetQuestStatus(), 0);

    Event("/Ask")->Trigger();
    run->StepFrames(2);
    DestroyNow("/B");
    manager->SelectChoice(0);  // its go_to is gone: the event goes on
    EXPECT_EQ(manager->GetCurrent(), Event("/Ask"));
    PlayThrough(3);
    EXPECT_FALSE(manager->IsRunning());
}

TEST_F(RobustnessTest, PausingEventDestroyedWhileRunningStillLetsGameplayGo) {
    Load(
        kManager +
        R"(, { "name": "P", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "pause_gameplay": true } ],
                         "children": [ )" +
        Say("S", "hold") + " ] }");
    const engine::Connection manager_pause_gameplay = manager->onPauseGameplay.Connect([] {});
    Event("/P")->Trigger();
    run->StepFrames(2);
    ASSERT_TRUE(manager->is_paused);
    DestroyNow("/P");
    EXPECT_TRUE(manager->should_unpause);
    run->Step();  // ended as it went, unpaused in the next frame (0.25 > 0.1)
    EXPECT_FALSE(manager->is_paused);
    EXPECT_THAT(Take(), ElementsAre("t=0.250 onEventStart /P", "t=0.250 onPauseGameplay",
                                    "t=0.500 onDialogueMessageStart keeper \"hold\"",
                                    "t=0.500 onDialogueMessageEnd keeper \"hold\"", "t=0.500 onEventEnd /P",
                                    "t=0.750 onUnpauseGameplay"));
}

TEST_F(RobustnessTest, DestroyedManagerLeavesEventsAndQuestsInert) {
    QuestData quest;
    quest.quest_id = "q";
    QuestData::Load(&quest);
    Load(kStory);
    Event("/B")->Trigger();
    run->StepFrames(2);
    DestroyNow("/Narrative");
    EXPECT_EQ(NarrativeManager::Get(), nullptr);
    EXPECT_FALSE(NarrativeManager::IsReady());
    Event("/A")->Trigger();
    Event("/A")->TriggerImmediately(nullptr);
    Find<Actor>("/Keeper")->RaiseInteract(nullptr);
    quest.Start();
    EXPECT_EQ(quest.GetQuestStatus(), 0);
    EXPECT_EQ(QuestData::Get("q"), nullptr);
    run->StepFrames(4);
    EXPECT_EQ(Event("/A")->GetTriggerCount(), 0);
}

}  // namespace
}  // namespace Yarnwick::testing
