// Quest and actor definitions: registration, lookups, the filtered quest lists and the base
// automatic quest's region tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Transform.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts the load hook, so the tests can tell a repeated registration that is ignored from one
// that runs the hook again.
class LoadCountingQuest : public QuestAutoData {
public:
    int loads = 0;
    void OnLoad() override { ++loads; }
};

void SetIds(std::initializer_list<std::pair<QuestData*, const char*>> quests) {
    for (auto [q, id] : quests)
        q->quest_id = id;
}

// Registration ignores null and an object already present, and keeps the order of first arrival.
// The hook count is checked separately from the list, since a second call of the hook would not
// show in the list.
TEST_F(FlowTest, DefinitionsRegisterOnceAndAutomaticQuestsLoadOnce) {
    LoadCountingQuest auto_quest;
    QuestData plain;
    QuestData::Load(&auto_quest);
    QuestData::Load(&plain);
    QuestData::Load(&auto_quest);
    QuestData::Load(nullptr);
    EXPECT_THAT(QuestData::GetAll(), ElementsAre(&auto_quest, &plain));
    EXPECT_EQ(auto_quest.loads, 1);
    // Registration outlives scenes: after two loads the same quest is still known, so registering
    // it again leaves the count at 1 and the list at two entries.
    Load(kManager);  // a scene coming and going does not register it again
    Load(kManager);
    QuestData::Load(&auto_quest);
    EXPECT_EQ(auto_quest.loads, 1);
    EXPECT_EQ(QuestData::GetAll().size(), 2u);

    ActorData a, b;
    ActorData::Load(&a);
    ActorData::Load(&a);
    ActorData::Load(nullptr);
    ActorData::Load(&b);
    EXPECT_THAT(ActorData::GetAll(), ElementsAre(&a, &b));
}

// The same lookups are made before, during and after a manager's life. The ids differ in case or
// by a trailing space to show that nothing is trimmed or folded.
TEST_F(FlowTest, LookupsByIdTakeTheFirstExactMatchAndNeedAManager) {
    QuestData first, second, other;
    SetIds({{&first, "lamp"}, {&second, "lamp"}, {&other, "Lamp"}});
    // The order decides the result: both lamp quests match, and the one registered first is
    // returned.
    for (QuestData* q : {&first, &second, &other})
        QuestData::Load(q);
    ActorData guard1, guard2;
    guard1.actor_id = guard2.actor_id = "guard";
    ActorData::Load(&guard1);
    ActorData::Load(&guard2);

    // The quest is already registered at this point, so the null comes from the missing manager
    // and not from an empty list.
    EXPECT_EQ(QuestData::Get("lamp"), nullptr);  // no manager yet
    EXPECT_EQ(ActorData::Get("guard"), nullptr);
    Load(kManager);
    EXPECT_EQ(QuestData::Get("lamp"), &first);
    EXPECT_EQ(QuestData::Get("Lamp"), &other);
    EXPECT_EQ(QuestData::Get("lamp "), nullptr);
    EXPECT_EQ(QuestData::Get(""), nullptr);
    EXPECT_EQ(ActorData::Get("guard"), &guard1);
    EXPECT_EQ(ActorData::Get("Guard"), nullptr);

    // Same id, one status: a start through either shows on both.
    second.Start();
    // Only the second quest was started, but status is stored by id, so the first reads as active
    // too. Both then appear in the active list, which gives 2, while the one with the id Lamp
    // stays out.
    EXPECT_TRUE(first.IsActive());
    EXPECT_EQ(QuestData::GetAllActive().size(), 2u);

    Load(R"({ "name": "Empty" })");  // the manager is gone with its scene
    EXPECT_EQ(NarrativeManager::Get(), nullptr);
    EXPECT_FALSE(NarrativeManager::IsActive());
    EXPECT_EQ(QuestData::Get("lamp"), nullptr);
    EXPECT_EQ(ActorData::Get("guard"), nullptr);
    // The call must be harmless without a manager, and the status still reads 0 afterwards.
    other.Start();  // forwarding without a manager does nothing
    EXPECT_EQ(other.GetQuestStatus(), 0);
}

// Puts one quest in each state, plus a second active one, so that every list has entries to leave
// out and an order to keep.
TEST_F(FlowTest, FilteredQuestListsKeepRegistrationOrder) {
    QuestData none, done, active, failed, cancelled, active2;
    SetIds({{&none, "none"},
            {&done, "done"},
            {&active, "active"},
            {&failed, "failed"},
            {&cancelled, "cancelled"},
            {&active2, "active2"}});
    for (QuestData* q : {&none, &done, &active, &failed, &cancelled, &active2})
        QuestData::Load(q);
    Load(kManager);
    // The quest named none is skipped and stays untouched. The others are all started first, and
    // three of them are then moved on to their end states.
    for (QuestData* q : {&done, &active, &failed, &cancelled, &active2})
        q->Start();
    done.Complete();
    failed.Fail();
    cancelled.Cancel();

    // A cancelled quest is absent from all four lists, just like one never started. The second
    // active quest comes last each time because it was registered last, even where done or failed
    // ones sit between.
    EXPECT_THAT(QuestData::GetAllActive(), ElementsAre(&active, &active2));
    EXPECT_THAT(QuestData::GetAllStarted(), ElementsAre(&done, &active, &failed, &active2));
    EXPECT_THAT(QuestData::GetAllActiveOrCompleted(), ElementsAre(&done, &active, &active2));
    EXPECT_THAT(QuestData::GetAllActiveOrFailed(), ElementsAre(&active, &failed, &active2));
    struct Row {
        QuestData* q;
        bool started, is_active, completed, is_failed;
    };
    // The same states seen through the single-quest queries; the cancelled row equals the
    // untouched one.
    for (const Row& r : {Row{&none, false, false, false, false}, Row{&done, true, false, true, false},
                         Row{&active, true, true, false, false}, Row{&failed, true, false, false, true},
                         Row{&cancelled, false, false, false, false}}) {
        SCOPED_TRACE(r.q->quest_id);
        EXPECT_EQ(r.q->IsStarted(), r.started);
        EXPECT_EQ(r.q->IsActive(), r.is_active);
        EXPECT_EQ(r.q->IsCompleted(), r.completed);
        EXPECT_EQ(r.q->IsFailed(), r.is_failed);
    }
}

// A region spanning x and z from -2 to 2 (its height is 2, which the test ignores).
const std::string kRegionScene = kManager + "," + kPlayer + R"(,
    { "name": "Zone", "components": [ { "$type": "BoxCollider", "is_trigger": true, "size": [4, 2, 4] },
                                        { "$type": "Region", "region_id": "zone" } ] })";

// Calls the two condition methods directly on a quest that is not registered, so no update pass is
// involved. The same region serves for start and end, so both methods must agree at each position.
TEST_F(FlowTest, BaseAutomaticQuestTestsThePlayerStrictlyInsideTheRegionOnXAndZ) {
    Load(kRegionScene);
    Actor* player = Find<Actor>("/Wren");
    QuestAutoData quest;
    quest.region_start = "zone";
    quest.region_end = "zone";
    struct Case {
        engine::Vector3 at;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},     {{1.9f, 50, -1.9f}, true},  // height ignored
        {{2, 0, 0}, false},    {{-2, 0, 0}, false},        // on an x edge
        {{0, 0, 2}, false},    {{0, 0, -2}, false},        // on a z edge
        {{2.5f, 0, 0}, false}, {{0, 0, -3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.at.x) + "," + ::testing::PrintToString(c.at.z));
        player->transform().SetPosition(c.at);
        EXPECT_EQ(quest.AreStartConditionsMet(player), c.inside);
        EXPECT_EQ(quest.AreConditionsMet(player), c.inside);
    }
    // Puts the player back inside, so the refusals below are due to the null actor or the unknown
    // region and not to where the player stands.
    player->transform().SetPosition({0, 0, 0});
    EXPECT_FALSE(quest.AreStartConditionsMet(nullptr));
    EXPECT_FALSE(quest.AreConditionsMet(nullptr));
    quest.region_start = quest.region_end = "nowhere";
    EXPECT_FALSE(quest.AreStartConditionsMet(player));
    EXPECT_FALSE(quest.AreConditionsMet(player));
    // A blank region means different things at the two ends: it blocks an automatic start, but
    // counts as fulfilled for completion. The completion test then needs no player either, unlike
    // with a named region.
    quest.region_start = quest.region_end = " ";
    EXPECT_FALSE(quest.AreStartConditionsMet(player));
    EXPECT_TRUE(quest.AreConditionsMet(player));
    EXPECT_TRUE(quest.AreConditionsMet(nullptr));
}

// Runs the automatic quest through real frames, in contrast to the direct calls above.
TEST_F(FlowTest, AutomaticQuestStartsOnceThePlayerStepsOffTheEdge) {
    QuestAutoData quest;
    quest.quest_id = "walk";
    quest.region_start = "zone";
    QuestData::Load(&quest);
    Load(kRegionScene);
    Actor* player = Find<Actor>("/Wren");
    // Exactly on the edge, which is outside, so the four frames that follow must not start the
    // quest.
    player->transform().SetPosition({2, 0, 0});
    run->StepFrames(4);
    EXPECT_EQ(quest.GetQuestStatus(), 0);
    player->transform().SetPosition({1.99f, 0, 0});
    run->StepFrames(2);  // started, and completed at the next pass (blank end region)
    // The two events lie 0.250 apart: one pass starts the quest and the next completes it, rather
    // than both happening in the same pass. The whole list has to match, so an extra event would
    // fail here as well.
    EXPECT_THAT(Take(), ElementsAre("t=1.250 onQuestStart walk", "t=1.500 onQuestComplete walk"));
}

}  // namespace
}  // namespace Yarnwick::testing
