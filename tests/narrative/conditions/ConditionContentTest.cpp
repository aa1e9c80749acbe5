// Conditions as content files author them, and what they do on their first frame: register the
// definitions they refer to and start a shared custom asset once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/story/StoryConditions.h"
#include "engine/content/Resources.h"
#include "engine/scene/Reflect.h"
#include "narrative/conditions/CustomCondition.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

/// Counts its starts; assets live as long as the process, so the test resets the count and the flag.
class StartCountingCondition : public CustomCondition {
public:
    int starts = 0;
    void Start() override { ++starts; }
};

// Loads the counting asset for every test and clears its state. The authored scenes refer to the
// same asset object by path, so the tests can see through this pointer what a scene did to it.
class ConditionContent : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The type has to be registered before the asset is loaded, because the loader needs it to
        // create the object. Naming CustomCondition as the base lets a condition's value_custom
        // refer to it.
        engine::RegisterAsset<StartCountingCondition, CustomCondition>("StartCountingCondition");
        counting = engine::Resources::Load<StartCountingCondition>("Conditions/counting");
        // Stops SetUp before the null pointer would be used in the lines below.
        ASSERT_NE(counting, nullptr);
        counting->starts = 0;
        counting->inited = false;
    }
    StartCountingCondition* counting = nullptr;
};

// Every field by name, enumerations by name, references to objects and to assets of either kind.
const std::string kAuthored = kManager + "," + kPlayer + R"(,
    { "name": "Lamp" },
    { "name": "Gate", "components": [
        { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 },
        { "$type": "NarrativeCondition", "type": "CustomInt", "oper": "GreaterEqual", "target_id": "gold",
          "value_int": 3 },
        { "$type": "NarrativeCondition", "type": "CustomInt", "oper": "Less", "target_type": "Target",
          "target_id": "gold", "other_target_id": "limit" },
        { "$type": "NarrativeCondition", "type": "CustomFloat", "oper": "NotEqual", "target_id": "heat",
          "value_float": 0.5 },
        { "$type": "NarrativeCondition", "type": "CustomString", "oper": "Equal", "target_id": "name",
          "value_string": "Wren" },
        { "$type": "NarrativeCondition", "type": "IsVisible", "oper2": "IsTrue", "value_object": { "ref": "/Lamp" } },
        { "$type": "NarrativeCondition", "type": "QuestActive", "oper2": "IsFalse",
          "value_data": { "asset": "Quests/errand" } },
        { "$type": "NarrativeCondition", "type": "ActorRelation", "oper": "Equal", "value_int": 0,
          "value_data": { "asset": "Actors/guard" } },
        { "$type": "NarrativeCondition", "type": "CustomCondition", "oper2": 0,
          "value_custom": { "asset": "Conditions/counting" } } ] },
    { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
      "children": [ { "name": "Line", "components": [ { "$type": "DialogueMessage", "text": "Which?" } ],
        "children": [ { "name": "Choice", "components": [
            { "$type": "DialogueChoice", "text": "Pay" },
            { "$type": "NarrativeCondition", "type": "CustomCondition",
              "value_custom": { "asset": "Conditions/counting" } } ] } ] } ] })";

// Goes through a condition's life in order: the fields as loaded, the registration on the first
// frame, the evaluation against a changing record, and a second load of the same scene.
TEST_F(ConditionContent, AnAuthoredSceneLoadsItsConditionsAndEvaluatesThem) {
    Load(kAuthored);
    NarrativeEvent* gate = Event("/Gate");
    ASSERT_NE(gate, nullptr);
    // The conditions on the event's own object, in authored order. The indexes below rely on that
    // order.
    ASSERT_EQ(gate->conditions.size(), 8u);
    const NarrativeCondition& second = *gate->conditions[1];
    EXPECT_EQ(second.type, NarrativeConditionType::CustomInt);
    EXPECT_EQ(second.oper, NarrativeConditionOperator::Less);
    EXPECT_EQ(second.target_type, NarrativeConditionTargetType::Target);
    EXPECT_EQ(second.other_target_id, "limit");
    // Compares pointers: loading the same path again yields the same asset object, so the
    // condition and the test share one definition.
    EXPECT_EQ(gate->conditions[5]->GetQuestData(), engine::Resources::Load<QuestData>("Quests/errand"));
    EXPECT_EQ(gate->conditions[6]->GetActorData(), ActorAsset("guard"));
    EXPECT_EQ(gate->conditions[4]->value_object.get(), Object("/Lamp"));

    // Before the first frame nothing refers to the quest or the guard's definition yet.
    EXPECT_TRUE(QuestData::GetAll().empty());
    // The first frame is what registers the definitions: the list was empty after loading and now
    // holds just the errand.
    run->Step();
    EXPECT_THAT(QuestData::GetAll(), ElementsAre(engine::Resources::Load<QuestData>("Quests/errand")));
    EXPECT_THAT(ActorData::GetAll(), Contains(ActorAsset("guard")));
    // Two conditions share the custom asset: started once.
    EXPECT_TRUE(counting->inited);
    // The users are the gate's last condition and the one on the dialogue choice. Each would start
    // the asset, but the inited flag lets only the first do so.
    EXPECT_EQ(counting->starts, 1);

    NarrativeData* d = NarrativeData::Get();
    EXPECT_FALSE(gate->AreConditionsMet(nullptr));  // gold 0 < 3
    // Gold 3 meets the first condition (3 >= 3), and a limit of 4 meets the second (3 < 4). With
    // the name set as well all are met: heat is not stored and reads as 0, which is not 0.5, the
    // quest has not been started, and the guard's relation is 0.
    d->SetCustomInt("gold", 3);
    d->SetCustomInt("limit", 4);
    d->SetCustomString("name", std::string("Wren"));
    EXPECT_TRUE(gate->AreConditionsMet(nullptr));
    // Exactly the authored value, so NotEqual fails.
    d->SetCustomFloat("heat", 0.5f);
    EXPECT_FALSE(gate->AreConditionsMet(nullptr));
    // Makes the heat condition met again, so that the next failure can come only from starting the
    // quest, whose condition expects it not to be active.
    d->SetCustomFloat("heat", 0.25f);
    manager->StartQuest(engine::Resources::Load<QuestData>("Quests/errand"));
    EXPECT_FALSE(gate->AreConditionsMet(nullptr));

    // Another scene referring to the asset does not start it again: the flag is never reset.
    Load(kAuthored);
    run->Step();
    EXPECT_EQ(counting->starts, 1);
}

TEST_F(ConditionContent, UnknownNamesAreRefusedWithTheirPlace) {
    // Each field holds one value that the loader must not accept. The number 11 is refused as
    // well, although the authored scene above writes oper2 as the number 0 and loads.
    for (const char* field : {R"("type": "IsHidden")", R"("oper": "Greatest")", R"("oper2": "Maybe")",
                              R"("target_type": "Other")", R"("type": 11)"}) {
        auto scene = engine::LoadSceneText(
            std::string(R"({"scene": "Bad", "objects": [{"components": [{"$type": "NarrativeCondition", )") +
                field + "}]}]}",
            "bad.json");
        ASSERT_FALSE(scene.ok()) << field;
        // The path ends in a slash, so the message must point below the component, at a field, and
        // not just at the component.
        EXPECT_THAT(scene.message(), ::testing::HasSubstr("bad.json: /objects/0/components/0/")) << field;
    }
    // A value asset of a kind that is no definition at all loads, and counts as missing.
    Load(kManager +
         R"(, { "name": "Probe", "components": [ { "$type": "NarrativeCondition", "type": "QuestStarted",
        "oper2": "IsFalse", "value_data": { "asset": "Conditions/counting" } } ] })");
    run->Step();
    // Being IsFalse, the condition would be met if the quest simply counted as not started. With a
    // definition of the wrong kind it is unmet whichever answer it asks for.
    EXPECT_FALSE(Find<NarrativeCondition>("/Probe")->IsMet(nullptr));
    EXPECT_TRUE(QuestData::GetAll().empty());
}

// The started event counts only since the scene was loaded: after a reload EventTriggered is false
// again, though the record still counts the start.
TEST_F(ConditionContent, EventTriggeredIsFalseAgainAfterTheSceneIsReloaded) {
    const std::string scene = kManager + "," + kPlayer + R"(,
        { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "event_id": "talk", "trigger_type": "Manual" } ],
          "children": [ { "name": "Line", "components": [ { "$type": "DialogueMessage", "text": "Hi",
                                                             "duration": 0.1 } ] } ] },
        { "name": "Probe", "components": [ { "$type": "NarrativeCondition", "type": "EventTriggered",
                                             "value_object": { "ref": "/Talk" } } ] })";
    // Loaded now and again below from the same text, so nothing but the reload itself can explain
    // a different answer.
    Load(scene);
    run->Step();
    EXPECT_FALSE(Find<NarrativeCondition>("/Probe")->IsMet(nullptr));
    Event("/Talk")->Trigger();
    // Long enough for the 0.1 second line to play and the event to finish.
    run->RunFor(2.0);
    EXPECT_EQ(NarrativeData::Get()->GetTriggerCount("talk"), 1);
    EXPECT_TRUE(Find<NarrativeCondition>("/Probe")->IsMet(nullptr));
    Load(scene);
    run->Step();
    // The count belongs to the record and survives the reload. EventTriggered therefore cannot be
    // answered from it, and must use what the event in the current scene knows.
    EXPECT_EQ(NarrativeData::Get()->GetTriggerCount("talk"), 1);
    EXPECT_FALSE(Find<NarrativeCondition>("/Probe")->IsMet(nullptr));
}

TEST_F(ConditionContent, ChoicesCheckTheirOwnConditionsInOrderAndStopAtTheFirstThatFails) {
    // The conditions stand before and after the DialogueChoice component, one is disabled, and a
    // child has one of its own. This shows which of them the choice collects.
    Load(kManager + R"(, { "name": "Choice", "components": [
            { "$type": "NarrativeCondition", "type": "CustomInt", "target_id": "gold", "value_int": 1 },
            { "$type": "DialogueChoice", "text": "Pay [s:name]" },
            { "$type": "NarrativeCondition", "enabled": false, "type": "None", "oper2": "IsFalse" },
            { "$type": "NarrativeCondition", "type": "CustomCondition",
              "value_custom": { "asset": "Conditions/counting" } } ],
          "children": [ { "name": "Below", "components": [
            { "$type": "NarrativeCondition", "type": "None", "oper2": "IsFalse" } ] } ] })");
    DialogueChoice* choice = Find<DialogueChoice>("/Choice");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetText(), "Pay [s:name]");  // no text codes
    ASSERT_EQ(choice->conditions.size(), 3u);      // its own object only, in component order
    EXPECT_EQ(choice->conditions[0]->type, NarrativeConditionType::CustomInt);
    EXPECT_EQ(choice->conditions[2]->type, NarrativeConditionType::CustomCondition);

    // Always met, and counts how often it is asked, which shows whether the check got as far as
    // the last condition.
    class Asking : public CustomCondition {
    public:
        int asked = 0;
        bool IsMet(Actor*) override { return ++asked, true; }
    } asking;
    choice->conditions[2]->value_custom = &asking;
    EXPECT_FALSE(choice->AreConditionsMet(nullptr));  // gold is 0
    NarrativeData::Get()->SetCustomInt("gold", 1);
    // Gold now passes, but type None with IsFalse is never met, so the check stops at the second
    // condition.
    EXPECT_FALSE(choice->AreConditionsMet(nullptr));  // the disabled blocker still counts here
    EXPECT_EQ(asking.asked, 0);                       // stopped before the last one
    // None is met once IsTrue is asked for, so the check goes on and asks the third condition
    // exactly once.
    choice->conditions[1]->oper2 = NarrativeConditionOperator2::IsTrue;
    EXPECT_TRUE(choice->AreConditionsMet(nullptr));
    EXPECT_EQ(asking.asked, 1);
    // An empty list blocks nothing: a choice without conditions is available.
    choice->conditions.clear();
    EXPECT_TRUE(choice->AreConditionsMet(nullptr));
}

// The shipped game's condition asset: met once the record's play time reaches its seconds.
TEST_F(ConditionContent, TheShippedPlayTimeConditionLoadsAndFollowsThePlayTime) {
    // Registered before loading, since the asset's type must be known by then. The root then moves
    // from the test content to the game's own resources.
    story::RegisterStoryConditions();
    engine::Resources::SetRoot(std::filesystem::path(YW_CONTENT_DIR) / "Resources");
    // Loaded by its base type and then cast, so both a missing asset and one of another type end
    // as null and are caught below.
    auto* after = dynamic_cast<story::PlayTimeCondition*>(
        engine::Resources::Load<CustomCondition>("Conditions/after_a_while"));
    ASSERT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(after->seconds, 30);
    EXPECT_FALSE(after->IsMet(nullptr));  // no record
    NarrativeData::NewGame("story");
    // Half a second short is unmet, and exactly 30 is met: the limit itself counts as reached.
    NarrativeData::Get()->time = 29.5f;
    EXPECT_FALSE(after->IsMet(nullptr));
    NarrativeData::Get()->time = 30;
    EXPECT_TRUE(after->IsMet(nullptr));

    Load(kManager + R"(, { "name": "Probe", "components": [ { "$type": "NarrativeCondition",
        "type": "CustomCondition", "oper2": "IsFalse", "value_custom": { "asset": "Conditions/after_a_while" } } ] })");
    // At time 0 the asset is not met, and IsFalse turns that into a met condition. This checks the
    // asset through a scene's condition as well as directly.
    NarrativeData::Get()->time = 0;
    EXPECT_TRUE(Find<NarrativeCondition>("/Probe")->IsMet(nullptr));
}

}  // namespace
}  // namespace Yarnwick::testing
