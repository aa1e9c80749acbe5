// Narrative events: the hooks of every trigger kind, trigger limits and counts, lines built from the
// children, and groups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeGroup.h"
#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the event starts of a drained trace in their order, so a test can compare when events ran
// without listing their messages and ends. The match is on the callback name with a space on each
// side, as in "t=0.500 onEventStart /Source".
std::vector<std::string> Starts(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& line : trace)
        if (line.find(" onEventStart ") != std::string::npos) out.push_back(line);
    return out;
}

// A player, a keeper, two guards built from the same definition, a region, and a source event.
const std::string kWorld = kManager + "," + kPlayer + R"(,
    { "name": "Keeper", "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
    { "name": "Guard1", "components": [ { "$type": "Actor", "data": { "asset": "Actors/guard" } } ] },
    { "name": "Guard2", "components": [ { "$type": "Actor", "data": { "asset": "Actors/guard" } } ] },
    { "name": "Zone", "components": [ { "$type": "Region", "region_id": "zone" } ] },
    { "name": "Source", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] })";

// Builds one scene object to append after kWorld; the leading comma continues the JSON list, so it
// cannot be the first object. The fields text goes in as it is and has to be valid members without
// a trailing comma. For "Hand" the component becomes { "$type": "NarrativeEvent", "trigger_limit":
// 0, "trigger_type": "Manual" }. The limit of 0 lifts the trigger limit, so one event can serve
// several rows of a table.
std::string EventObject(const std::string& name, const std::string& fields) {
    return R"(, { "name": ")" + name +
           R"(", "components": [ { "$type": "NarrativeEvent", "trigger_limit": 0, )" + fields + " } ] }";
}

// Fires each source by hand and compares which events land on the trigger list, in what order and
// with which triggerer. No frame passes between the rows, so nothing starts and the manager stays
// ready; only the AfterEvent part at the end needs frames.
TEST_F(FlowTest, EachTriggerKindHooksToItsSourceAndRemembersTheTriggerer) {
    // Two of these events check which source is chosen. "Both" names the keeper as its target and
    // the guard definition as its actor, and only guard interactions queue it, so the definition
    // wins over the target. "Miss" is an EnterRegion event whose target has no Region component;
    // it must appear in no row.
    Load(kWorld +
         EventObject("Talk", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Keeper" })") +
         EventObject("Near", R"("trigger_type": "NearActor", "trigger_target": { "ref": "/Keeper" })") +
         EventObject("TalkGuard",
                     R"("trigger_type": "InteractActor", "trigger_actor": { "asset": "Actors/guard" })") +
         EventObject("NearGuard",
                     R"("trigger_type": "NearActor", "trigger_actor": { "asset": "Actors/guard" })") +
         EventObject("Enter", R"("trigger_type": "EnterRegion", "trigger_target": { "ref": "/Zone" })") +
         EventObject("Leave", R"("trigger_type": "LeaveRegion", "trigger_target": { "ref": "/Zone" })") +
         EventObject("After", R"("trigger_type": "AfterEvent", "trigger_target": { "ref": "/Source" })") +
         EventObject("Both", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Keeper" },
                                "trigger_actor": { "asset": "Actors/guard" })") +
         EventObject("Miss", R"("trigger_type": "EnterRegion", "trigger_target": { "ref": "/Keeper" })") +
         EventObject("Hand", R"("trigger_type": "Manual")"));
    run->Step();  // first frame: the hooks
    // Drops the trace of the hook frame, so the check at the end of the test sees only what Source
    // and After do.
    Take();
    Actor* player = Find<Actor>("/Wren");
    Actor* keeper = Find<Actor>("/Keeper");
    Actor* guard1 = Find<Actor>("/Guard1");
    Actor* guard2 = Find<Actor>("/Guard2");
    Region* zone = Find<Region>("/Zone");
    // The rows below expect the player as triggerer when none is passed, so this has to hold
    // before they can mean anything.
    ASSERT_EQ(Actor::GetPlayerActor(), player);

    struct Case {
        const char* source;
        std::function<void()> fire;
        std::vector<std::string> queued;  // events on the trigger list afterwards, in order
        Actor* triggerer;
    };
    // The triggerer is the actor passed to the call, not the owner of the source: guard2 coming
    // near the player records the player, while guard1 interacting with itself records guard1.
    // Where two events share a source they are queued in scene order, TalkGuard before Both. The
    // "code" row calls Trigger without an argument and gets the player.
    const std::vector<Case> cases = {
        {"keeper interaction", [&] { keeper->RaiseInteract(player); }, {"/Talk"}, player},
        {"keeper nearness", [&] { keeper->ComeNear(player); }, {"/Near"}, player},
        // events naming the definition are hooked to every actor of it
        {"first guard interaction", [&] { guard1->RaiseInteract(guard1); }, {"/TalkGuard", "/Both"}, guard1},
        {"second guard interaction", [&] { guard2->RaiseInteract(guard2); }, {"/TalkGuard", "/Both"}, guard2},
        {"second guard nearness", [&] { guard2->ComeNear(player); }, {"/NearGuard"}, player},
        {"entering the region", [&] { zone->Enter(keeper); }, {"/Enter"}, keeper},
        {"leaving the region", [&] { zone->Exit(guard1); }, {"/Leave"}, guard1},
        {"code", [&] { Event("/Hand")->Trigger(); }, {"/Hand"}, player},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Entries stay listed until an event is picked in a frame, and no frame runs here. Without
        // the clear, TalkGuard from the first guard row would still be listed in the second and in
        // the rows after it.
        manager->trigger_list.clear();
        c.fire();
        std::vector<std::string> queued;
        for (const auto& e : manager->trigger_list)
            queued.push_back(e->object().Path());
        EXPECT_EQ(queued, c.queued);
        for (const auto& e : manager->trigger_list)
            EXPECT_EQ(e->GetLastTriggerer(), c.triggerer);
    }
    // Hand is still listed from the last row and would be started in the frames below, ahead of or
    // between the two expected events.
    manager->trigger_list.clear();

    // Only events that name the actor's definition are found this way. The keeper is the target of
    // several events, yet its list is empty, because a target reference does not count here.
    EXPECT_THAT(NarrativeEvent::GetAllOf(guard1),
                ElementsAre(Event("/TalkGuard"), Event("/NearGuard"), Event("/Both")));
    EXPECT_THAT(NarrativeEvent::GetAllOf(keeper), IsEmpty());
    EXPECT_EQ(guard2->events_list.size(), 3u);

    // AfterEvent: evaluated for the triggerer of the event it follows, once that one ended.
    Event("/Source")->Trigger(guard2);
    // The first frame (t=0.5) starts Source. It has no lines, so the second (t=0.75) ends it, and
    // that end puts After on the list. After starts in the next frame, at t=1.0.
    run->StepFrames(2);
    ASSERT_TRUE(manager->IsInTriggerList(Event("/After")));
    EXPECT_EQ(Event("/After")->GetLastTriggerer(), guard2);
    run->Step();
    EXPECT_THAT(Starts(Take()), ElementsAre("t=0.500 onEventStart /Source", "t=1.000 onEventStart /After"));
}

// Separates the two ways in: a hooked source passes through the ready check and the event's
// conditions, while a direct Trigger call skips the conditions. Shut has a condition set to
// IsFalse, which does not hold, so it tells the two apart.
TEST_F(FlowTest, TriggerHandlersCheckReadinessAndConditions) {
    Load(kWorld +
         EventObject("Talk", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Keeper" })") +
         R"(, { "name": "Shut", "components": [
                { "$type": "NarrativeEvent", "trigger_type": "InteractActor", "trigger_target": { "ref": "/Keeper" } },
                { "$type": "NarrativeCondition", "oper2": "IsFalse" } ] })");
    run->Step();
    Actor* keeper = Find<Actor>("/Keeper");
    manager->StartEvent(Event("/Source"));  // busy: a hooked trigger does nothing
    keeper->RaiseInteract(keeper);
    EXPECT_TRUE(manager->trigger_list.empty());
    // Stopping the event makes the manager ready again at once, without a frame, so the next
    // interaction is accepted.
    manager->StopEvent();
    keeper->RaiseInteract(keeper);  // ready: only the event whose conditions hold
    ASSERT_EQ(manager->trigger_list.size(), 1u);
    EXPECT_EQ(manager->trigger_list[0].get(), Event("/Talk"));
    keeper->RaiseInteract(Find<Actor>("/Wren"));  // already listed: only the triggerer changes
    ASSERT_EQ(manager->trigger_list.size(), 1u);
    EXPECT_EQ(Event("/Talk")->GetLastTriggerer(), Find<Actor>("/Wren"));
    Event("/Shut")->Trigger(keeper);  // Trigger itself checks nothing
    EXPECT_TRUE(manager->IsInTriggerList(Event("/Shut")));
    // Shut was just listed by the direct call; it has to go, or the empty list expected after
    // TriggerIfConditionsMet would prove nothing.
    manager->trigger_list.clear();
    Event("/Shut")->TriggerIfConditionsMet(keeper);
    EXPECT_TRUE(manager->trigger_list.empty());
    manager->SetEnabled(false);  // not active: hooks are silent
    keeper->RaiseInteract(keeper);
    EXPECT_TRUE(manager->trigger_list.empty());
}

// The events have no lines, so each takes two frames: S0 starts at 0.25 and ends at 0.5, S1 starts
// at 0.75, and G0 at 1.25. S0 goes before S1 because of its position under Loose.
TEST_F(FlowTest, AtStartEventsAllReachTheListAndRunInPriorityOrderUnlessTheyShareAGroup) {
    Load(kManager + R"(,
        { "name": "Loose", "children": [
            { "name": "S0", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ] },
            { "name": "S1", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ] } ] },
        { "name": "Grouped", "components": [ { "$type": "NarrativeGroup" } ], "children": [
            { "name": "G0", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ] },
            { "name": "G1", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ] } ] },
        { "name": "Off", "active": false, "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ] })");
    // Ten frames reach t=2.5. G1 would have started at 1.75 had it still been listed, so its
    // absence from the trace shows that it was discarded and not just late.
    run->StepFrames(10);
    // Ungrouped events count as group 0 and come before Grouped (position 2); starting G0 discards G1,
    // and the inactive event never even registers.
    EXPECT_THAT(Starts(Take()),
                ElementsAre("t=0.250 onEventStart /Loose/S0", "t=0.750 onEventStart /Loose/S1",
                            "t=1.250 onEventStart /Grouped/G0"));
}

// An AutoTrigger event is polled in one frame and started in the next, which is why the first
// start is at 0.5 and not at 0.25 as for AtStart. Once keeps the default limit, under which a
// single run is allowed.
TEST_F(FlowTest, AutoTriggerRespectsItsLimitAndRunsAgainWithoutOne) {
    Load(kManager + "," + kPlayer + R"(,
        { "name": "Once", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AutoTrigger", "event_id": "once" } ] })");
    run->StepFrames(8);
    EXPECT_THAT(Starts(Take()), ElementsAre("t=0.500 onEventStart /Once"));
    EXPECT_EQ(NarrativeData::Get()->GetTriggerCount("once"), 1);
    EXPECT_EQ(Event("/Once")->GetLastTriggerer(), Find<Actor>("/Wren"));

    // A new scene starts its time at zero again, so the starts below count from this Load.
    Load(kManager + R"(,
        { "name": "Again", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AutoTrigger", "trigger_limit": 0 } ] })");
    run->StepFrames(8);
    // Each run ends in the frame after its start, its next poll that frame puts it back.
    EXPECT_THAT(Starts(Take()), ElementsAre("t=0.500 onEventStart /Again", "t=1.000 onEventStart /Again",
                                            "t=1.500 onEventStart /Again", "t=2.000 onEventStart /Again"));
}

TEST_F(FlowTest, IntervalEventIsDueAtOnceThenMoreThanItsValueAfterItsLastStart) {
    Load(kManager + R"(,
        { "name": "Tick", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Interval", "event_id": "tick",
                                            "trigger_value": 1, "trigger_limit": 0 } ] },
        { "name": "Blank", "active": false, "components": [
            { "$type": "NarrativeEvent", "trigger_type": "Interval", "trigger_value": 1, "trigger_limit": 0 } ] })");
    // Thirteen frames reach t=3.25, just past the third start. Starts are 1.25 s apart although
    // the value is 1: the clock moves in steps of 0.25, and a difference of exactly 1 is not
    // enough.
    run->StepFrames(13);
    // Started at 0.5 with the clock at 0.25; due once the clock, read after each frame's play time,
    // is more than 1.25 (at 1.5), started the frame after.
    EXPECT_THAT(Starts(Take()), ElementsAre("t=0.500 onEventStart /Tick", "t=1.750 onEventStart /Tick",
                                            "t=3.000 onEventStart /Tick"));
    // The third start, at t=3.0, stores the clock before that frame's 0.25 is added, hence 2.75.
    EXPECT_FLOAT_EQ(NarrativeData::Get()->GetLastInterval("tick"), 2.75f);

    // Without an id no time is recorded: due whenever the manager is ready.
    Load(kManager + R"(,
        { "name": "Blank", "components": [
            { "$type": "NarrativeEvent", "trigger_type": "Interval", "trigger_value": 1, "trigger_limit": 0 } ] })");
    run->StepFrames(6);
    EXPECT_THAT(Starts(Take()), ElementsAre("t=0.500 onEventStart /Blank", "t=1.000 onEventStart /Blank",
                                            "t=1.500 onEventStart /Blank"));

    // The manager's clock hook replaces the play time.
    Load(kManager + R"(,
        { "name": "Tick", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Interval", "event_id": "hooked",
                                            "trigger_value": 1, "trigger_limit": 0 } ] })");
    // The hook reads this local by reference, so assigning to it moves the manager's time while
    // the frames go on as usual.
    float clock = 100;
    manager->getTimestamp = [&clock] { return clock; };
    // Nothing is stored for "hooked" yet, so the event is due at once and stores 100. The clock
    // then stands still, and 100 is not more than 100 + 1, so the remaining frames start nothing.
    run->StepFrames(6);
    EXPECT_EQ(Starts(Take()).size(), 1u);
    EXPECT_FLOAT_EQ(NarrativeData::Get()->GetLastInterval("hooked"), 100.0f);
    // 101.5 is more than 100 + 1, so the event is due once more. That start stores 101.5, and with
    // the clock standing still again a second one cannot follow.
    clock = 101.5f;
    run->StepFrames(3);
    EXPECT_EQ(Starts(Take()).size(), 1u);
}

// The limit is 0, so the quiet first eight frames are due to the trigger kind and not to a used-up
// count. Trigger then lists the event at t=2.0 and the next frame starts it, at 2.25.
TEST_F(FlowTest, ManualEventNeverTriggersByItself) {
    Load(kManager + "," + kPlayer + R"(,
        { "name": "Hand", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ] })");
    run->StepFrames(8);
    EXPECT_THAT(Take(), IsEmpty());
    Event("/Hand")->Trigger();
    EXPECT_EQ(Event("/Hand")->GetLastTriggerer(), Find<Actor>("/Wren"));
    run->StepFrames(2);
    EXPECT_THAT(Starts(Take()), ElementsAre("t=2.250 onEventStart /Hand"));
}

// The saved count sits in NarrativeData under the event id, the scene count in the event itself.
// Both are set directly, so the comparison is tested without running an event.
TEST_F(FlowTest, TriggerLimitComparesBothTheSavedAndTheSceneCount) {
    Load(
        kManager +
        R"(, { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "event_id": "ev" } ] })");
    NarrativeEvent* ev = Event("/Ev");
    NarrativeData* data = NarrativeData::Get();
    struct Case {
        int limit, saved, scene;
        bool met;
    };
    // A limit of 0 means no limit. Otherwise each count has to be below the limit on its own; they
    // are not added up: with limit 2, counts of 1 and 1 pass, while 2 and 0 fail. A negative limit
    // blocks even an unused event, since 0 is not below -1. INT_MAX - 1 is still below INT_MAX.
    const Case cases[] = {
        {1, 0, 0, true},  {1, 1, 0, false},  {1, 0, 1, false},  {2, 1, 1, true},
        {2, 2, 0, false}, {0, 99, 99, true}, {-1, 0, 0, false}, {INT_MAX, INT_MAX - 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " saved " + std::to_string(c.saved) + " scene " +
                     std::to_string(c.scene));
        ev->trigger_limit = c.limit;
        data->SetTriggerCount("ev", c.saved);
        ev->trigger_count = c.scene;
        EXPECT_EQ(ev->AreConditionsMet(nullptr), c.met);
    }
}

// An id made of blanks counts as no id: such an event has only its scene count, which goes away
// with the scene. Both events use the default limit, so one run is enough to hold them back.
TEST_F(FlowTest, CountsAreStoredPerIdAndResetAllClearsThemButNotIntervalTimes) {
    Load(kManager + R"(,
        { "name": "Saved", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart", "event_id": "saved" } ] },
        { "name": "Blank", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart", "event_id": "  " } ] })");
    run->StepFrames(6);
    // This pointer is used again after the second Load, because the saved data outlives the scene.
    // The events do not, so they are looked up by path each time.
    NarrativeData* data = NarrativeData::Get();
    EXPECT_EQ(Event("/Saved")->GetTriggerCount(), 1);
    EXPECT_EQ(Event("/Blank")->GetTriggerCount(), 1);
    EXPECT_EQ(data->GetTriggerCount("saved"), 1);
    EXPECT_FALSE(data->trigger_counts->contains("  "));
    EXPECT_FALSE(Event("/Saved")->AreConditionsMet(nullptr));
    EXPECT_FALSE(Event("/Blank")->AreConditionsMet(nullptr));

    // The next scene has a fresh scene count, but the saved one still holds the event back.
    data->SetLastInterval("saved", 7.0f);
    Load(kManager + R"(,
        { "name": "Saved", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart", "event_id": "saved" } ] },
        { "name": "Blank", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart", "event_id": "  " } ] })");
    // Saved is held back by its stored count of 1, so Blank is alone on the list and starts in the
    // very first frame. In the scene before, it had to wait for Saved.
    run->StepFrames(6);
    EXPECT_THAT(Starts(Take()), ElementsAre("t=0.250 onEventStart /Blank"));
    // Clears the scene counts of the loaded events as well as the saved counts. The interval time
    // stored above has to survive.
    NarrativeEvent::ResetAll();
    EXPECT_EQ(Event("/Saved")->GetTriggerCount(), 0);
    EXPECT_EQ(Event("/Blank")->GetTriggerCount(), 0);
    EXPECT_EQ(data->GetTriggerCount("saved"), 0);
    EXPECT_FLOAT_EQ(data->GetLastInterval("saved"), 7.0f);
    // With both counts at zero the limit check passes again, so the event is listed at t=1.5 and
    // starts at 1.75.
    Event("/Saved")->TriggerIfConditionsMet(nullptr);
    run->StepFrames(2);
    EXPECT_THAT(Starts(Take()), ElementsAre("t=1.750 onEventStart /Saved"));
}

TEST_F(FlowTest, TriggerCountsWrapAtIntMax) {
    Load(kManager +
         R"(, { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual",
                                                          "event_id": "ev", "trigger_limit": 0 } ] })");
    NarrativeEvent* ev = Event("/Ev");
    NarrativeData::Get()->SetTriggerCount("ev", INT_MAX);
    ev->trigger_count = INT_MAX;
    // One call raises both counts, and each wraps from INT_MAX to INT_MIN. With a limit of 0 the
    // counts are not compared, so the event can still trigger.
    ev->IncreaseCounter();
    EXPECT_EQ(ev->GetTriggerCount(), INT_MIN);
    EXPECT_EQ(NarrativeData::Get()->GetTriggerCount("ev"), INT_MIN);
    EXPECT_TRUE(ev->AreConditionsMet(nullptr));
}

// Lines are built at load from the event's direct children, in child order. OnlyCondition has
// neither a message nor an effect, and Holder's message sits one level too deep, so neither
// becomes a line. Whether a line may play is decided later, when its turn comes, so Hidden and
// Blocked are in the list.
TEST_F(FlowTest, LinesAreTheDirectChildrenWithAMessageOrAnEffect) {
    Load(kManager + R"(,
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart", "dialogue_type": "InGame" } ],
          "children": [
            { "name": "Msg", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "plays", "duration": 0 } ] },
            { "name": "OnlyCondition", "components": [ { "$type": "NarrativeCondition" } ] },
            { "name": "Hidden", "active": false, "components": [
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "inactive", "duration": 0 } ] },
            { "name": "Blocked", "components": [
                { "$type": "NarrativeCondition", "oper2": "IsFalse" },
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "blocked", "duration": 0 } ] },
            { "name": "Effect", "components": [ { "$type": "NarrativeEffect" } ] },
            { "name": "Holder", "children": [
                { "name": "Grand", "components": [ { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "grandchild" } ] } ] },
            { "name": "Choices", "components": [
                { "$type": "DialogueChoice", "text": "a" },
                { "$type": "NarrativeCondition" },
                { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "pick", "duration": 0 },
                { "$type": "DialogueChoice", "text": "b" },
                { "$type": "NarrativeEffect", "type": "Wait", "value_float": 3 },
                { "$type": "DialogueChoice", "text": "c" } ] } ] })");
    NarrativeEvent* ev = Event("/Ev");
    std::vector<std::string> names;
    for (NarrativeEventLine* line : ev->GetLines()) {
        names.push_back(line->game_obj->name());
        EXPECT_EQ(line->parent.get(), ev);
    }
    EXPECT_THAT(names, ElementsAre("Msg", "Hidden", "Blocked", "Effect", "Choices"));
    const std::vector<NarrativeEventLine*> lines = ev->GetLines();
    EXPECT_NE(lines[1]->dialogue.get(), nullptr);  // taken even though its object is inactive
    EXPECT_EQ(lines[1]->dialogue->text, "inactive");
    EXPECT_EQ(lines[3]->dialogue.get(), nullptr);
    EXPECT_EQ(lines[3]->effects.size(), 1u);
    NarrativeEventLine* choices = lines[4];
    ASSERT_EQ(choices->choices.size(), 3u);
    // The index counts choices only and not the components between them: a, b and c are the first,
    // fourth and sixth component of their object but get 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(choices->GetChoice(i)->choice_index, i);
        EXPECT_EQ(choices->GetChoice(i)->text, std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(choices->GetChoice(3), nullptr);
    EXPECT_EQ(choices->GetChoice(-1), nullptr);
    EXPECT_EQ(choices->conditions.size(), 1u);
    EXPECT_EQ(choices->effects.size(), 1u);
    // Conditions and effects on the children belong to their lines; none of them may leak into the
    // event itself.
    EXPECT_TRUE(ev->conditions.empty());
    EXPECT_TRUE(ev->effects.empty());

    // "plays" closes at 0.75 and its line is cleared at 1.0. Hidden and Blocked each use up a
    // frame (1.25 and 1.5), Effect starts at 1.75 and is over at 2.0, so "pick" comes at 2.25.
    // Fourteen frames reach 3.5.
    run->StepFrames(14);
    std::vector<std::string> messages;
    for (const std::string& line : Take())
        if (line.find("onDialogueMessageStart") != std::string::npos) messages.push_back(line);
    // The inactive and the blocked line are skipped when their turn comes.
    EXPECT_THAT(messages, ElementsAre("t=0.500 onDialogueMessageStart keeper \"plays\"",
                                      "t=2.250 onDialogueMessageStart keeper \"pick\""));
}

// An event gathers the conditions of its own object and of each group above it, and all of the
// enabled ones have to hold. For the group itself and its priority only the nearest one counts.
// Spacer is there to give Inner position 1 instead of 0.
TEST_F(FlowTest, NestedGroupsAddTheirConditionsAndTheNearerGroupCounts) {
    Load(kManager + R"(,
        { "name": "Outer", "components": [ { "$type": "NarrativeGroup" }, { "$type": "NarrativeCondition" } ], "children": [
            { "name": "Spacer" },
            { "name": "Inner", "components": [ { "$type": "NarrativeGroup" }, { "$type": "NarrativeCondition" } ], "children": [
                { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 },
                                                { "$type": "NarrativeCondition" } ] } ] },
            { "name": "Sleeping", "active": false, "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] } ] },
        { "name": "Here", "components": [ { "$type": "NarrativeGroup" }, { "$type": "NarrativeCondition" },
                                          { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ] })");
    NarrativeEvent* ev = Event("/Outer/Inner/Ev");
    NarrativeGroup* inner = Find<NarrativeGroup>("/Outer/Inner");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->GetGroup(), inner);
    EXPECT_EQ(ev->GetGroupPriority(), 1);  // Inner's position under Outer
    EXPECT_EQ(Find<NarrativeGroup>("/Outer")->GetPriority(), 1);
    ASSERT_EQ(ev->conditions.size(), 3u);  // its own and both groups'
    // A group on the event's own object counts too.
    EXPECT_EQ(Event("/Here")->GetGroup(), Find<NarrativeGroup>("/Here"));
    // There is one condition on the object, but it is counted twice: once as the event's own and
    // once through the group on the same object.
    EXPECT_EQ(Event("/Here")->conditions.size(), 2u);

    NarrativeCondition* outer_c = Find<NarrativeCondition>("/Outer");
    NarrativeCondition* inner_c = Find<NarrativeCondition>("/Outer/Inner");
    NarrativeCondition* own_c = Find<NarrativeCondition>("/Outer/Inner/Ev");
    using Op = NarrativeConditionOperator2;
    struct Case {
        Op outer, inner, own;
        bool met;
    };
    // One row where everything holds, then one failing level at a time, so a level that is left
    // out of the check shows up as a wrong row.
    const Case cases[] = {{Op::IsTrue, Op::IsTrue, Op::IsTrue, true},
                          {Op::IsFalse, Op::IsTrue, Op::IsTrue, false},
                          {Op::IsTrue, Op::IsFalse, Op::IsTrue, false},
                          {Op::IsTrue, Op::IsTrue, Op::IsFalse, false}};
    for (const Case& c : cases) {
        outer_c->oper2 = c.outer;
        inner_c->oper2 = c.inner;
        own_c->oper2 = c.own;
        EXPECT_EQ(ev->AreConditionsMet(nullptr), c.met);
    }
    // Only the outer condition fails now, as in the second row above; disabling it is thus the one
    // thing that can turn the result to true.
    inner_c->oper2 = own_c->oper2 = Op::IsTrue;
    outer_c->oper2 = Op::IsFalse;
    outer_c->SetEnabled(false);  // disabled conditions are not evaluated
    EXPECT_TRUE(ev->AreConditionsMet(nullptr));
}

TEST_F(FlowTest, InactiveEventObjectNeverTriggers) {
    Load(kWorld +
         EventObject("Talk", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Keeper" })") +
         EventObject("After", R"("trigger_type": "AfterEvent", "trigger_target": { "ref": "/Source" })") +
         R"(, { "name": "Parent", "active": false, "children": [
                { "name": "Start", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ] } ] })");
    // The hooks have to be in place before the objects are switched off. This shows that a hook
    // made earlier does not fire for an inactive event, which is more than an event that was
    // inactive from the beginning would show.
    run->Step();
    Object("/Talk")->SetActive(false);
    Object("/After")->SetActive(false);
    Actor* keeper = Find<Actor>("/Keeper");
    keeper->RaiseInteract(keeper);
    EXPECT_FALSE(Event("/Talk")->AreConditionsMet(keeper));
    Event("/Talk")->TriggerIfConditionsMet(keeper);
    Event("/Source")->Trigger();
    // After would have started at 1.0, well within these frames. The trace also covers the first
    // frame, so the AtStart event under the inactive parent is shown not to have run either.
    run->StepFrames(6);
    EXPECT_THAT(Starts(Take()), ElementsAre("t=0.500 onEventStart /Source"));
    EXPECT_TRUE(manager->trigger_list.empty());
}

}  // namespace
}  // namespace Yarnwick::testing
