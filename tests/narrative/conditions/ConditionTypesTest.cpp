// Each condition type against a real scene and state record: a table of cases per family, each with its
// inputs, its missing inputs and its polarity.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene/Transform.h"
#include "narrative/conditions/CustomCondition.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using Type = NarrativeConditionType;
using Op = NarrativeConditionOperator;
using Op2 = NarrativeConditionOperator2;
using Target = NarrativeConditionTargetType;

/// A custom condition whose answer the test sets; it remembers who it was asked for.
class ScriptedCondition : public CustomCondition {
public:
    // Keeps its value from one case to the next, so a case that depends on the answer has to write
    // it before IsMet runs.
    bool answer = true;
    Actor* asked_for = nullptr;
    // Tells a condition that was refused without asking the asset apart from one that asked and
    // got false.
    int asked = 0;
    // Stores the pointer without reading through it, so a null player is accepted too.
    bool IsMet(Actor* player) override {
        asked_for = player;
        ++asked;
        return answer;
    }
};

// Keeper stands inside the yard (its box: x and z in (-2, 2)); three active objects carry the tag Crate (an
// inactive one and the child of an inactive one do not count); Unlit is switched off itself, Jar only by its
// parent.
const std::string kScene = kManager + "," + kPlayer + R"(,
    { "name": "Keeper", "position": [1, 0, 1], "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
    { "name": "Yard", "components": [ { "$type": "BoxCollider", "is_trigger": true, "size": [4, 2, 4] },
                                      { "$type": "Region", "region_id": "yard" } ] },
    { "name": "Lamp" },
    { "name": "Unlit", "active": false },
    { "name": "Shelf", "active": false, "children": [ { "name": "Jar" } ] },
    { "name": "Crate1", "tag": "Crate" },
    { "name": "Crate2", "tag": "Crate", "children": [ { "name": "Inner", "tag": "Crate" } ] },
    { "name": "Stored", "tag": "Crate", "active": false, "children": [ { "name": "Deep", "tag": "Crate" } ] },
    { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ] },
    { "name": "Probe" })";

// One condition on the Probe object serves all cases of a test. A table entry fills in its fields,
// IsMet is asked straight away, and the next entry starts again from Reset, so fields set by one
// entry do not reach the next.
class ConditionTypes : public FlowTest {
protected:
    // The base fixture comes first, then the scene, and only then the condition, because
    // AddComponent needs the loaded Probe. The pointer belongs to that scene: a test that loads
    // another scene has to add a new condition before it calls Check.
    void SetUp() override {
        FlowTest::SetUp();
        Load(kScene);
        run->Step();
        data = NarrativeData::Get();
        ASSERT_NE(data, nullptr);
        keeper = ActorAsset("keeper");
        guard = ActorAsset("guard");  // a definition without an actor in the scene
        // This quest is a plain member, not a content file. The id is enough, because the record
        // keeps status and progress under the id: what is stored for "errand" is read back through
        // &errand.
        errand.quest_id = "errand";
        condition = &Object("/Probe")->AddComponent<NarrativeCondition>();
    }

    // `set` runs after Reset and directly before IsMet. It therefore names only the fields that
    // differ from the defaults, and it may also change the scene or an asset that the condition is
    // about to read. `what` is printed when the answer differs from `met`.
    struct Case {
        const char* what;
        std::function<void(NarrativeCondition&)> set;
        bool met;
    };

    /// Each case on a fresh condition (every field at its default first), checked by IsMet.
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Reset(*condition);
            c.set(*condition);
            // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, so one
            // run shows all the wrong cases.
            EXPECT_EQ(condition->IsMet(player()), c.met) << c.what;
        }
    }

    // Tables and loops share one condition, so a field missing here would carry its value into the
    // next case. A new field of NarrativeCondition that a test sets needs its default added here.
    static void Reset(NarrativeCondition& c) {
        c.type = Type::None;
        c.oper = Op::Equal;
        c.oper2 = Op2::IsTrue;
        c.target_type = Target::Value;
        c.target_id.clear();
        c.other_target_id.clear();
        c.value_object = nullptr;
        c.value_data = nullptr;
        c.value_custom = nullptr;
        c.value_int = 0;
        c.value_float = 0;
        c.value_string.clear();
    }

    // Looked up at the time of the call, so it still finds the right actor after a test has loaded
    // another scene that contains Wren.
    Actor* player() const { return Find<Actor>("/Wren"); }

    NarrativeData* data = nullptr;
    ActorData* keeper = nullptr;
    ActorData* guard = nullptr;
    QuestData errand;
    NarrativeCondition* condition = nullptr;
};

// The lambda runs after Set has returned, so it copies both arguments. Other setters call it as a
// first step, as in Set(type, p)(c), and then add their own fields.
auto Set(Type type, Op2 oper2 = Op2::IsTrue) {
    return [=](NarrativeCondition& c) {
        c.type = type;
        c.oper2 = oper2;
    };
}

/// A comparison of the int that `type` reads for `id` with `value`.
auto Ints(Type type, const char* id, Op oper, int value) {
    // target_type is left at Value from Reset, which is what makes value_int the right-hand side.
    // `id` is kept as a bare pointer, so pass a string literal or something that lives as long as
    // the lambda.
    return [=](NarrativeCondition& c) {
        c.type = type;
        c.target_id = id;
        c.oper = oper;
        c.value_int = value;
    };
}

TEST_F(ConditionTypes, NoneAndTypesOutsideTheTable) {
    Check({
        {"None", Set(Type::None), true},
        {"None, IsFalse: always blocks", Set(Type::None, Op2::IsFalse), false},
        {"None, an oper2 outside the enumeration keeps the answer", Set(Type::None, static_cast<Op2>(7)),
         true},
    });
    // An unknown type is not met under either polarity. That differs from None, whose plain answer
    // is true and which IsFalse turns into false. The extremes of int are included so that a
    // lookup by type number has to cope with values far out of range.
    for (int t : {-1, 1, 11, 26, 89, 94, 98, 100, 1000, INT_MAX, INT_MIN}) {
        for (Op2 polarity : {Op2::IsTrue, Op2::IsFalse}) {
            // This loop does not go through Check, so it has to clear the fields itself.
            Reset(*condition);
            condition->type = static_cast<Type>(t);
            condition->oper2 = polarity;
            EXPECT_FALSE(condition->IsMet(player())) << "type " << t;
        }
    }
}

TEST_F(ConditionTypes, SceneObjectsRegionsTagsAndEvents) {
    engine::SceneObject* lamp = Object("/Lamp");
    engine::SceneObject* unlit = Object("/Unlit");
    engine::SceneObject* jar = Object("/Shelf/Jar");
    engine::SceneObject* talk = Object("/Talk");
    // A null object is allowed and counts as not visible. The polarity is applied after that, so
    // IsFalse is met for a null object just as it is for one that is switched off.
    auto visible = [](engine::SceneObject* o, Op2 p) {
        return [=](NarrativeCondition& c) {
            Set(Type::IsVisible, p)(c);
            c.value_object = o;
        };
    };
    // The parameter is the general Asset type so that the table can pass a quest, or null, where
    // an actor definition belongs. Such input reads as "not inside": IsTrue fails and IsFalse is
    // met.
    auto inside = [](engine::Asset* actor, const char* region, Op2 p) {
        return [=](NarrativeCondition& c) {
            Set(Type::InsideRegion, p)(c);
            c.value_data = actor;
            c.target_id = region;
        };
    };
    auto count = [](const char* tag, Op oper, int value) {
        return Ints(Type::CountSceneObjects, tag, oper, value);
    };
    // The inner lambda needs `this` because Event() is a fixture method. The object asked about
    // and the event whose counter changes are separate: the counter written is that of Talk, even
    // when `o` is Lamp or null.
    auto triggered = [this](engine::SceneObject* o, int starts, Op2 p) {
        return [=, this](NarrativeCondition& c) {
            Set(Type::EventTriggered, p)(c);
            c.value_object = o;
            // Sets the counter directly, without starting the event. In the Lamp and null cases
            // Talk therefore has a count of 1, and the condition must still not be met. Here a
            // missing event fails under both polarities, unlike a missing object for IsVisible or
            // a missing region for InsideRegion.
            Event("/Talk")->trigger_count = starts;
        };
    };
    Check({
        {"visible", visible(lamp, Op2::IsTrue), true},
        {"visible, IsFalse", visible(lamp, Op2::IsFalse), false},
        {"switched off", visible(unlit, Op2::IsTrue), false},
        {"switched off, IsFalse", visible(unlit, Op2::IsFalse), true},
        {"own flag on under an inactive parent", visible(jar, Op2::IsTrue), true},
        {"no object", visible(nullptr, Op2::IsTrue), false},
        {"no object, IsFalse", visible(nullptr, Op2::IsFalse), true},

        {"keeper in the yard", inside(keeper, "yard", Op2::IsTrue), true},
        {"keeper in the yard, IsFalse", inside(keeper, "yard", Op2::IsFalse), false},
        {"no such region", inside(keeper, "moor", Op2::IsTrue), false},
        {"no such region, IsFalse", inside(keeper, "moor", Op2::IsFalse), true},
        {"no actor of the definition", inside(guard, "yard", Op2::IsTrue), false},
        {"no actor of the definition, IsFalse", inside(guard, "yard", Op2::IsFalse), true},
        {"no definition, IsFalse", inside(nullptr, "yard", Op2::IsFalse), true},
        {"a quest instead of an actor", inside(&errand, "yard", Op2::IsTrue), false},
        {"a quest instead of an actor, IsFalse", inside(&errand, "yard", Op2::IsFalse), true},

        {"three crates", count("Crate", Op::Equal, 3), true},
        {"more than two", count("Crate", Op::Greater, 2), true},
        {"fewer than three", count("Crate", Op::Less, 3), false},
        {"a tag nobody carries counts none", count("Moss", Op::Equal, 0), true},
        {"an operator outside the enumeration", count("Crate", static_cast<Op>(9), 100), true},

        {"never started", triggered(talk, 0, Op2::IsTrue), false},
        {"never started, IsFalse", triggered(talk, 0, Op2::IsFalse), true},
        {"started", triggered(talk, 1, Op2::IsTrue), true},
        {"started, IsFalse", triggered(talk, 1, Op2::IsFalse), false},
        {"object without an event", triggered(lamp, 1, Op2::IsTrue), false},
        {"object without an event, IsFalse", triggered(lamp, 1, Op2::IsFalse), false},
        {"no object, IsFalse", triggered(nullptr, 1, Op2::IsFalse), false},
    });

    // Tags follow the scene as it changes.
    Object("/Crate1")->SetActive(false);
    // The last table entry left its EventTriggered fields behind, and the count setter does not
    // touch the polarity or the object.
    Reset(*condition);
    // With Crate1 off, Crate2 and its child Inner remain, so the count falls from 3 to 2.
    count("Crate", Op::Equal, 2)(*condition);
    // Counting tags needs no triggering actor, so null is passed.
    EXPECT_TRUE(condition->IsMet(nullptr));
}

// The yard's box is 4 wide and centred on the origin, so its edges lie at -2 and 2 on x and z. A
// point on an edge is outside. The box is only 2 high, yet y = 100 and y = -100 still count as
// inside.
TEST_F(ConditionTypes, InsideRegionIsStrictOnXAndZAndIgnoresHeight) {
    condition->type = Type::InsideRegion;
    condition->value_data = keeper;
    condition->target_id = "yard";
    // Hides the fixture's Case within this test, because here the condition stays the same and
    // only the keeper's position varies.
    struct Case {
        engine::Vector3 at;
        bool inside;
    };
    // The largest float under 2, about 1.9999999. Together with the case at exactly 2 it pins the
    // edge down: a comparison with <= or with a tolerance would fail one of the two.
    const float below = std::nextafter(2.0f, 0.0f);
    const std::vector<Case> cases = {
        {{2, 0, 0}, false},     {{-2, 0, 0}, false}, {{below, 0, 0}, true}, {{0, 0, 2}, false},
        {{0, 0, -below}, true}, {{0, 100, 0}, true}, {{0, -100, 0}, true},  {{2.5f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // No step runs between the move and the question, so the condition has to work from the
        // position as it is now.
        Object("/Keeper")->transform().SetPosition(c.at);
        EXPECT_EQ(condition->IsMet(nullptr), c.inside) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
}

TEST_F(ConditionTypes, ActorRelationsAndQuests) {
    // Only the keeper gets a value. The guard stays without one, for the case that reads 0.
    data->SetActorValue(keeper, 4);
    // Takes a general Asset so that null and a quest can be passed. Comparing those with Equal 0
    // is expected to fail: a missing definition is no relation of 0, whereas a valid actor with
    // nothing stored does read 0.
    auto relation = [](engine::Asset* actor, Op oper, int value) {
        return [=](NarrativeCondition& c) {
            c.type = Type::ActorRelation;
            c.value_data = actor;
            c.oper = oper;
            c.value_int = value;
        };
    };
    // Progress is kept per quest id and counter name, so "stones" of the same quest stays unset
    // and reads 0.
    data->SetQuestProgress("errand", "logs", 3);
    auto progress = [](engine::Asset* quest, const char* name, Op oper, int value) {
        return [=](NarrativeCondition& c) {
            c.type = Type::QuestProgress;
            c.value_data = quest;
            c.target_id = name;
            c.oper = oper;
            c.value_int = value;
        };
    };
    Check({
        {"relation 4 = 4", relation(keeper, Op::Equal, 4), true},
        {"relation 4 > 3", relation(keeper, Op::Greater, 3), true},
        {"relation 4 < 4", relation(keeper, Op::Less, 4), false},
        {"no relation stored reads 0", relation(guard, Op::Equal, 0), true},
        {"no definition", relation(nullptr, Op::Equal, 0), false},
        {"a quest instead of an actor", relation(&errand, Op::Equal, 0), false},
        {"progress 3 = 3", progress(&errand, "logs", Op::Equal, 3), true},
        {"progress 3 >= 4", progress(&errand, "logs", Op::GreaterEqual, 4), false},
        {"a counter never set reads 0", progress(&errand, "stones", Op::Equal, 0), true},
        {"no quest", progress(nullptr, "logs", Op::Equal, 0), false},
        {"an actor instead of a quest", progress(keeper, "logs", Op::Equal, 0), false},
    });

    // The four status types against every status, both polarities; without a quest (or with an
    // actor in its place) never met.
    struct Status {
        Type type;
        bool raw[4];  // status 0 (not started or cancelled), 1 active, 2 completed, 3 failed
    };
    // QuestStarted holds for 1, 2 and 3, so a completed or failed quest still counts as started.
    // The other three each match exactly one status.
    const Status statuses[] = {
        {Type::QuestStarted, {false, true, true, true}},
        {Type::QuestActive, {false, true, false, false}},
        {Type::QuestCompleted, {false, false, true, false}},
        {Type::QuestFailed, {false, false, false, true}},
    };
    for (const Status& s : statuses) {
        // The status is also the index into raw, so a further status value needs a longer array
        // and a new column in the table.
        for (int status = 0; status < 4; ++status) {
            (*data->quests_status)["errand"] = status;
            for (Op2 p : {Op2::IsTrue, Op2::IsFalse}) {
                Reset(*condition);
                Set(s.type, p)(*condition);
                condition->value_data = &errand;
                // IsFalse expects the opposite of the column. For example, QuestActive with status
                // 2 has raw false, so it fails with IsTrue and is met with IsFalse.
                EXPECT_EQ(condition->IsMet(nullptr), p == Op2::IsTrue ? s.raw[status] : !s.raw[status])
                    << static_cast<int>(s.type) << " status " << status << " oper2 " << static_cast<int>(p);
                // Type and polarity stay as they were and only the quest is taken away. The answer
                // is false for both polarities, so IsFalse does not mean "there is no such quest".
                condition->value_data = nullptr;
                EXPECT_FALSE(condition->IsMet(nullptr));
                condition->value_data = keeper;
                EXPECT_FALSE(condition->IsMet(nullptr));
            }
        }
    }
    // In the loop, status 0 was a stored entry. Clearing the map leaves no entry for the quest at
    // all, and that has to read the same way.
    data->quests_status->clear();  // never started: IsFalse is met
    Reset(*condition);
    Set(Type::QuestStarted, Op2::IsFalse)(*condition);
    condition->value_data = &errand;
    EXPECT_TRUE(condition->IsMet(nullptr));
}

TEST_F(ConditionTypes, RandomAndCustomValues) {
    // Written straight into the manager's map, so the test compares with a known roll instead of a
    // random one.
    manager->random_values["dice"] = 4;
    data->SetCustomInt("gold", 5);
    data->SetCustomInt("silver", 3);
    data->SetCustomFloat("tenth", 0.1f);
    // NaN is unequal to everything, itself included, which shows how each operator treats values
    // that have no order.
    data->SetCustomFloat("nan", std::numeric_limits<float>::quiet_NaN());
    data->SetCustomString("name", std::string("Wren"));
    data->SetCustomString("alias", std::string("Wren"));
    // An entry that exists but holds no string. It is a different case from the id "none", which
    // has no entry; both must read as empty.
    data->SetCustomString("nothing", std::nullopt);
    auto with_target = [](Type type, const char* id, Op oper, const char* other,
                          Target target = Target::Target) {
        return [=](NarrativeCondition& c) {
            c.type = type;
            c.target_id = id;
            c.oper = oper;
            // The value fields keep their zeros, which tells the target types apart. With 5 as
            // target type, copper (0) equals value_int (0) and is met, while a comparison with
            // gold (5) would fail. With Value, gold (5) is compared with 0 and fails, although
            // gold compared with itself would match.
            c.target_type = target;
            c.other_target_id = other;
        };
    };
    // Equality is exact: 0.1f matches the stored 0.1f, and the next float above it does not. Less
    // is met for NaN against 0, although `nan < 0` is false in C++, so evaluating the operator
    // directly would change that result.
    auto floats = [](const char* id, Op oper, float value) {
        return [=](NarrativeCondition& c) {
            c.type = Type::CustomFloat;
            c.target_id = id;
            c.oper = oper;
            c.value_float = value;
        };
    };
    // Strings know only equal and unequal. "Wren" >= "Alice" would hold in alphabetical order but
    // is expected to fail, because >= acts as = here. "Wren" < "Zed" is met because the two
    // differ, not because of their order.
    auto strings = [](const char* id, Op oper, const char* value) {
        return [=](NarrativeCondition& c) {
            c.type = Type::CustomString;
            c.target_id = id;
            c.oper = oper;
            c.value_string = value;
        };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Check({
        {"rolled 4 = 4", Ints(Type::RandomValue, "dice", Op::Equal, 4), true},
        {"never rolled reads 0", Ints(Type::RandomValue, "coin", Op::Equal, 0), true},
        {"never rolled > 0", Ints(Type::RandomValue, "coin", Op::Greater, 0), false},

        {"gold 5 = 5", Ints(Type::CustomInt, "gold", Op::Equal, 5), true},
        {"gold 5 != 5", Ints(Type::CustomInt, "gold", Op::NotEqual, 5), false},
        {"gold 5 <= 5", Ints(Type::CustomInt, "gold", Op::LessEqual, 5), true},
        {"gold 5 >= 6", Ints(Type::CustomInt, "gold", Op::GreaterEqual, 6), false},
        {"never set = 0", Ints(Type::CustomInt, "copper", Op::Equal, 0), true},
        {"never set > 0", Ints(Type::CustomInt, "copper", Op::Greater, 0), false},
        {"keys are exact", Ints(Type::CustomInt, "Gold", Op::Equal, 0), true},
        {"gold 5 > silver 3", with_target(Type::CustomInt, "gold", Op::Greater, "silver"), true},
        {"gold 5 = silver 3", with_target(Type::CustomInt, "gold", Op::Equal, "silver"), false},
        {"other never set reads 0", with_target(Type::CustomInt, "gold", Op::Greater, "copper"), true},
        {"a target type outside the enumeration compares with value_int",
         with_target(Type::CustomInt, "copper", Op::Equal, "gold", static_cast<Target>(5)), true},
        {"Value ignores the other id", with_target(Type::CustomInt, "gold", Op::Equal, "gold", Target::Value),
         false},

        {"0.1 stored = 0.1 authored", floats("tenth", Op::Equal, 0.1f), true},
        {"no tolerance", floats("tenth", Op::Equal, std::nextafter(0.1f, 1.0f)), false},
        {"never set = 0", floats("none", Op::Equal, 0), true},
        {"NaN = NaN", floats("nan", Op::Equal, nan), false},
        {"NaN < 0", floats("nan", Op::Less, 0), true},
        {"tenth >= other never set", with_target(Type::CustomFloat, "tenth", Op::GreaterEqual, "none"), true},
        {"NaN != tenth", with_target(Type::CustomFloat, "nan", Op::NotEqual, "tenth"), true},

        {"name = Wren", strings("name", Op::Equal, "Wren"), true},
        {"case-sensitive", strings("name", Op::Equal, "wren"), false},
        {">= acts as =", strings("name", Op::GreaterEqual, "Wren"), true},
        {">= is no ordering", strings("name", Op::GreaterEqual, "Alice"), false},
        {"< acts as !=", strings("name", Op::Less, "Zed"), true},
        {"< of equal strings", strings("name", Op::Less, "Wren"), false},
        {"a stored null reads empty", strings("nothing", Op::Equal, ""), true},
        {"never set reads empty", strings("none", Op::Equal, ""), true},
        {"name = alias", with_target(Type::CustomString, "name", Op::Equal, "alias"), true},
        {"name = other never set", with_target(Type::CustomString, "name", Op::Equal, "none"), false},
    });
}

TEST_F(ConditionTypes, CustomAssetsAnswerForTheTriggerer) {
    ScriptedCondition asset;
    // The inner lambda holds the asset by reference but copies `answer` and `p`, since those
    // parameters are gone once `custom` returns.
    auto custom = [&](bool answer, Op2 p) {
        return [&asset, answer, p](NarrativeCondition& c) {
            Set(Type::CustomCondition, p)(c);
            c.value_custom = &asset;
            // The answer is set when the case runs, not when the table is built. All entries share
            // one asset, so setting it earlier would leave the last entry's answer for all of
            // them.
            asset.answer = answer;
        };
    };
    Check({
        {"met", custom(true, Op2::IsTrue), true},
        {"met, IsFalse", custom(true, Op2::IsFalse), false},
        {"not met", custom(false, Op2::IsTrue), false},
        {"not met, IsFalse", custom(false, Op2::IsFalse), true},
        {"no asset, IsFalse", Set(Type::CustomCondition, Op2::IsFalse), false},
        {"no asset", Set(Type::CustomCondition), false},
    });
    // Four of the six cases have an asset, and each asks it exactly once. The two without an asset
    // fail under either polarity and add nothing to the count.
    EXPECT_EQ(asset.asked, 4);
    EXPECT_EQ(asset.asked_for, player());
    CustomCondition base;  // the base answers true
    Reset(*condition);
    condition->type = Type::CustomCondition;
    condition->value_custom = &base;
    // Passing null shows that the condition does not insist on a triggering actor before it asks
    // the asset.
    EXPECT_TRUE(condition->IsMet(nullptr));
}

// Without a narrative manager random values read 0; without a state record every stored value reads
// its default.
TEST_F(ConditionTypes, WithoutManagerOrRecordValuesReadTheirDefaults) {
    Load(kPlayer + R"(, { "name": "Probe" })");
    // Both checks guard the premise of the test: with a manager or a record still present, the
    // table below could pass without reading a single default.
    ASSERT_EQ(NarrativeManager::Get(), nullptr);
    NarrativeData::Unload();
    ASSERT_EQ(NarrativeData::Get(), nullptr);
    // Load has replaced the scene, so the condition added in SetUp belonged to the old one.
    condition = &Object("/Probe")->AddComponent<NarrativeCondition>();
    // Most entries set only a type and what it reads. Reset leaves Equal with 0 or an empty
    // string, so an entry is met exactly when the value reads as its default.
    Check({
        {"random 0", [](NarrativeCondition& c) { c.type = Type::RandomValue, c.target_id = "dice"; }, true},
        {"int 0", [](NarrativeCondition& c) { c.type = Type::CustomInt, c.target_id = "gold"; }, true},
        {"float 0", [](NarrativeCondition& c) { c.type = Type::CustomFloat, c.target_id = "gold"; }, true},
        {"string empty", [](NarrativeCondition& c) { c.type = Type::CustomString, c.target_id = "gold"; },
         true},
        {"relation 0", [this](NarrativeCondition& c) { c.type = Type::ActorRelation, c.value_data = keeper; },
         true},
        {"quest not started",
         [this](NarrativeCondition& c) {
             // Without a record the quest counts as not started, so the test asks with IsFalse.
             // The definition is still needed, because a null quest would fail under both
             // polarities.
             Set(Type::QuestStarted, Op2::IsFalse)(c);
             c.value_data = &errand;
         },
         true},
        {"progress 0",
         [this](NarrativeCondition& c) { c.type = Type::QuestProgress, c.value_data = &errand; }, true},
    });
}

}  // namespace
}  // namespace Yarnwick::testing
