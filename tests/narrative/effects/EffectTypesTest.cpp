// Each effect type on its inputs and with an input missing: scene objects, values of the state
// record, quests, sounds, random rolls, custom assets and bound functions; the first-frame steps;
// effects read from content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "apps/story/StoryExtensions.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Transform.h"
#include "narrative/definitions/QuestData.h"
#include "tests/narrative/effects/EffectFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Raises its int callback from a method callable by name, and records the ints it is given.
class Probe : public engine::Component {
public:
    // Content binds this to Record in the CallFunction test, so the int passed by Invoke comes
    // back into got.
    NarrativeEffectCallback<Probe> on_value;
    std::vector<int> got;
    // Takes no argument, so a plain function binding can call it. The 7 is the value that test
    // looks for in got.
    void Raise() { on_value.Invoke(7); }
    void Record(int value) { got.push_back(value); }
};

// Loads one object per effect type, named after the type, then checks the enum numbers, the
// defaults of an effect that sets only its type, and the registered field list.
TEST_F(EffectTest, EveryTypeAndOperatorReadsByNameAndTheFieldsKeepTheirOrderAndDefaults) {
    // Pairs the name that content writes with the enum's number. The numbers have gaps, so a
    // type's value does not follow from its position here.
    const std::pair<const char*, int> types[] = {{"None", 0},           {"Move", 5},
                                                 {"Show", 10},          {"Hide", 11},
                                                 {"Spawn", 15},         {"Destroy", 16},
                                                 {"StartEvent", 20},    {"StartEventIfMet", 21},
                                                 {"ActorRelation", 25}, {"StartQuest", 30},
                                                 {"CancelQuest", 31},   {"CompleteQuest", 32},
                                                 {"FailQuest", 33},     {"QuestProgress", 37},
                                                 {"PlaySFX", 40},       {"PlayMusic", 42},
                                                 {"StopMusic", 44},     {"RollRandomValue", 90},
                                                 {"CustomInt", 91},     {"CustomFloat", 92},
                                                 {"CustomString", 93},  {"Wait", 95},
                                                 {"CustomEffect", 97},  {"CallFunction", 99}};
    std::string objects;
    // Builds the JSON list by hand. The comma goes in only before the second and later objects,
    // and the object's name doubles as its path in the lookup below.
    for (const auto& [name, value] : types)
        objects += std::string(objects.empty() ? "" : ",") + R"({ "name": ")" + name +
                   R"(", "components": [ { "$type": "NarrativeEffect", "type": ")" + name + R"(" } ] })";
    objects += R"(, { "name": "SetOp", "components": [ { "$type": "NarrativeEffect", "oper": "Set" } ] })";
    Load(objects);
    for (const auto& [name, value] : types) {
        NarrativeEffect* e = Find<NarrativeEffect>(std::string("/") + name);
        ASSERT_NE(e, nullptr) << name;
        // Comparing the number as well as the name catches an enum entry that was moved or
        // renumbered while still reading by name.
        EXPECT_EQ(static_cast<int>(e->type), value) << name;
    }
    EXPECT_EQ(Find<NarrativeEffect>("/SetOp")->oper, NarrativeEffectOperator::Set);

    // This object sets nothing but its type, so every other member still holds its default.
    const NarrativeEffect* d = Find<NarrativeEffect>("/None");
    EXPECT_EQ(d->oper, NarrativeEffectOperator::Add);
    EXPECT_EQ(d->target_id, "");
    EXPECT_EQ(d->value_object.get(), nullptr);
    EXPECT_EQ(d->value_data, nullptr);
    EXPECT_EQ(d->value_audio, nullptr);
    EXPECT_EQ(d->value_custom, nullptr);
    EXPECT_EQ(d->value_int, 0);
    EXPECT_FLOAT_EQ(d->value_float, 1.0f);
    EXPECT_EQ(d->value_string, "");

    std::vector<std::string> fields;
    // Lists the fields content can set. value_template is not among them, because the value_object
    // entry fills it when it names a template.
    for (const engine::FieldInfo* f : engine::Types::Find<NarrativeEffect>()->AllFields())
        fields.push_back(f->name);
    // ElementsAre compares count and order, so adding, renaming or moving a registered field means
    // changing this list too.
    EXPECT_THAT(fields,
                ElementsAre("type", "target_id", "oper", "value_object", "value_data", "value_audio",
                            "value_custom", "value_int", "value_float", "value_string", "callfunc_evt"));
}

// One JSON field feeds two members: a "ref" sets value_object, a "template" sets value_template,
// and the other member stays null. An "asset" makes the load fail.
TEST_F(EffectTest, ValueObjectTakesAnObjectOrATemplateAndRefusesAnythingElse) {
    LoadWorld(R"({ "name": "Fx", "components": [
        { "$type": "NarrativeEffect", "type": "Spawn", "value_object": { "template": "EffectTests/Crate" } },
        { "$type": "NarrativeEffect", "type": "Hide", "value_object": { "ref": "/Crate" } } ] })");
    const auto fx = Effects("/Fx");
    // Stops the test here if an effect is missing, since the lines below index both. The order is
    // that of the components: Spawn, then Hide.
    ASSERT_EQ(fx.size(), 2u);
    EXPECT_EQ(fx[0]->value_object.get(), nullptr);
    ASSERT_NE(fx[0]->value_template, nullptr);
    EXPECT_EQ(fx[0]->value_template->name(), "Crate");
    EXPECT_EQ(fx[1]->value_object.get(), Object("/Crate"));
    EXPECT_EQ(fx[1]->value_template, nullptr);

    // Calls the scene reader directly, so the failure comes back as a result whose message can be
    // examined.
    auto bad = engine::LoadSceneText(R"({"objects": [ { "name": "Fx", "components": [
        { "$type": "NarrativeEffect", "value_object": { "asset": "EffectTests/oath" } } ] } ]})",
                                     "bad");
    ASSERT_FALSE(bad);
    // The message must carry the path of the offending field: first object, first component,
    // value_object.
    EXPECT_THAT(bad.message(), ::testing::HasSubstr("/objects/0/components/0/value_object"));
}

// --- scene objects

struct SceneRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and use only
    // letters, digits and underscores.
    const char* name;
    const char* effect;  // the fields of one NarrativeEffect on /Fx
    // Runs right after the trigger with no frame in between. A check that needs the frame to end
    // steps the runner itself.
    std::function<void(engine::HeadlessRunner&)> check;
};

class SceneEffectTest : public EffectTest, public ::testing::WithParamInterface<SceneRow> {};

// Pastes the row's fields into a single effect on /Fx, runs a frame, triggers the effect and hands
// the runner to the row's check.
TEST_P(SceneEffectTest, ActsOnlyWithAllItsInputs) {
    LoadWorld(std::string(R"({ "name": "Fx", "components": [ { "$type": "NarrativeEffect", )") +
              GetParam().effect + " } ] }");
    // Lets the effect do its first-frame work before it is triggered.
    run->Step();
    TriggerAll("/Fx");
    GetParam().check(*run);
}

// The crate is loaded without a position, so it starts here. Rows where nothing should move
// compare against this point.
const engine::Vector3 kOrigin{0, 0, 0};

// Gives null for a path that is gone, as the Destroy row relies on, and finds inactive objects, as
// the Lamp rows rely on.
engine::SceneObject* At(engine::HeadlessRunner& run, std::string_view path) {
    return run.scene()->Find(path);
}
// Dereferences the result unchecked, so use it only in rows where the crate still exists.
engine::Vector3 CratePosition(engine::HeadlessRunner& run) {
    return At(run, "/Crate")->transform().position();
}
// A spawned copy is a root with the original's name, so a count of 1 means that nothing was
// spawned and the original is still there.
int Crates(engine::HeadlessRunner& run) {
    int n = 0;
    for (const auto& r : run.scene()->roots())
        if (r->name() == "Crate") ++n;
    return n;
}

// Most types have a row that works beside rows with an input blank, unknown or missing, which must
// leave the scene as it was. Successful spawns have their own test below. SpawnNoObject counts all
// roots, since a copy without an original would have no known name: manager, player, Yard, Crate,
// Lamp and Fx make 6.
INSTANTIATE_TEST_SUITE_P(
    Rows, SceneEffectTest,
    ::testing::Values(
        SceneRow{"MoveIntoRegion",
                 R"("type": "Move", "value_object": { "ref": "/Crate" }, "target_id": "yard")",
                 [](engine::HeadlessRunner& r) { EXPECT_TRUE(InYardBox(CratePosition(r))); }},
        SceneRow{"MoveBlankRegion",
                 R"("type": "Move", "value_object": { "ref": "/Crate" }, "target_id": "  ")",
                 [](engine::HeadlessRunner& r) { EXPECT_EQ(CratePosition(r), kOrigin); }},
        SceneRow{"MoveUnknownRegion",
                 R"("type": "Move", "value_object": { "ref": "/Crate" }, "target_id": "nowhere")",
                 [](engine::HeadlessRunner& r) { EXPECT_EQ(CratePosition(r), kOrigin); }},
        SceneRow{"MoveNoObject", R"("type": "Move", "target_id": "yard")",
                 [](engine::HeadlessRunner& r) { EXPECT_EQ(CratePosition(r), kOrigin); }},
        SceneRow{"ShowObject", R"("type": "Show", "value_object": { "ref": "/Lamp" })",
                 [](engine::HeadlessRunner& r) { EXPECT_TRUE(At(r, "/Lamp")->active_self()); }},
        SceneRow{"ShowNoObject", R"("type": "Show")",
                 [](engine::HeadlessRunner& r) { EXPECT_FALSE(At(r, "/Lamp")->active_self()); }},
        SceneRow{"HideObject", R"("type": "Hide", "value_object": { "ref": "/Crate" })",
                 [](engine::HeadlessRunner& r) { EXPECT_FALSE(At(r, "/Crate")->active_self()); }},
        SceneRow{"HideNoObject", R"("type": "Hide")",
                 [](engine::HeadlessRunner& r) { EXPECT_TRUE(At(r, "/Crate")->active_self()); }},
        SceneRow{"DestroyAtTheEndOfTheFrame", R"("type": "Destroy", "value_object": { "ref": "/Crate" })",
                 [](engine::HeadlessRunner& r) {
                     // Destruction is deferred: right after the trigger the crate can still be
                     // found and is only marked. The next frame removes it.
                     ASSERT_NE(At(r, "/Crate"), nullptr);
                     EXPECT_TRUE(At(r, "/Crate")->pending_destroy());
                     r.Step();
                     EXPECT_EQ(At(r, "/Crate"), nullptr);
                 }},
        SceneRow{"DestroyNoObject", R"("type": "Destroy")",
                 [](engine::HeadlessRunner& r) {
                     // A wrongly marked crate would disappear only when a frame ends, so one has
                     // to pass before counting.
                     r.Step();
                     EXPECT_EQ(Crates(r), 1);
                 }},
        SceneRow{"SpawnUnknownRegion",
                 R"("type": "Spawn", "value_object": { "ref": "/Crate" }, "target_id": "nowhere")",
                 [](engine::HeadlessRunner& r) { EXPECT_EQ(Crates(r), 1); }},
        SceneRow{"SpawnBlankRegion", R"("type": "Spawn", "value_object": { "ref": "/Crate" })",
                 [](engine::HeadlessRunner& r) { EXPECT_EQ(Crates(r), 1); }},
        SceneRow{"SpawnNoObject", R"("type": "Spawn", "target_id": "yard")",
                 [](engine::HeadlessRunner& r) { EXPECT_EQ(r.scene()->roots().size(), 6u); }}),
    [](const ::testing::TestParamInfo<SceneRow>& info) { return std::string(info.param.name); });

// Spawns twice from a scene object and then twice from a template, and expects the same outcome
// from both kinds of original.
TEST_F(EffectTest, SpawnTwiceMakesTwoRootCopiesAtIndependentPointsWithoutRotation) {
    for (const char* original : {R"({ "ref": "/Crate" })", R"({ "template": "EffectTests/Crate" })"}) {
        SCOPED_TRACE(original);
        // Each pass loads a fresh world, so copies from the scene object are not counted in the
        // template pass.
        LoadWorld(std::string(R"({ "name": "Fx", "components": [
            { "$type": "NarrativeEffect", "type": "Spawn", "target_id": "yard", "value_object": )") +
                  original + R"( },
            { "$type": "NarrativeEffect", "type": "Spawn", "target_id": "yard", "value_object": )" +
                  original + " } ] }");
        // The scene's crate is turned, as the template's is, so that a copied rotation would show.
        Object("/Crate")->transform().SetRotation(engine::Quaternion::Euler(0, 45, 0));
        run->Step();
        // New roots are appended, so this count is also the index of the first copy, and the
        // second copy follows it.
        const std::size_t before = run->scene()->roots().size();
        TriggerAll("/Fx");
        const auto& roots = run->scene()->roots();
        ASSERT_EQ(roots.size(), before + 2);
        const engine::SceneObject& a = *roots[before];
        const engine::SceneObject& b = *roots[before + 1];
        for (const engine::SceneObject* copy : {&a, &b}) {
            EXPECT_EQ(copy->name(), "Crate");
            EXPECT_EQ(copy->parent(), nullptr);
            EXPECT_TRUE(InYardBox(copy->transform().position()));
            // A copy must have the identity rotation. Had the 45 degree turn about y been copied,
            // w would be about 0.924 and y about 0.383.
            const engine::Quaternion r = copy->transform().rotation();
            EXPECT_FLOAT_EQ(r.w, 1.0f);
            EXPECT_FLOAT_EQ(r.y, 0.0f);
        }
        // Each spawn draws its own point in the yard, so two equal positions would mean that one
        // point was used for both.
        EXPECT_NE(a.transform().position(), b.transform().position());
        EXPECT_EQ(Object("/Crate")->transform().position(), kOrigin);  // the original stays
    }
}

// --- values of the state record

struct ValueRow {
    const char* name;
    // Unlike a SceneRow's single field list, this holds whole components separated by commas, so a
    // row can set a value and then add to it.
    const char* effects;  // NarrativeEffect components on /Fx, triggered in order
    // Receives the record once all of the row's effects have run, so it sees only the final
    // values.
    std::function<void(NarrativeData&)> check;
};

// Loads when a check calls it, not when the rows are built at program start.
const ActorData* Keeper() {
    return engine::Resources::Load<ActorData>("Actors/keeper");
}

class ValueEffectTest : public EffectTest, public ::testing::WithParamInterface<ValueRow> {};

// Triggers all of the row's effects in component order, then passes the manager's record to the
// check.
TEST_P(ValueEffectTest, ChangesTheRecord) {
    LoadWorld(std::string(R"({ "name": "Fx", "components": [ )") + GetParam().effects + " ] }");
    run->Step();
    TriggerAll("/Fx");
    // The next line dereferences the record, so the test stops here if there is none.
    ASSERT_NE(NarrativeData::Get(), nullptr);
    GetParam().check(*NarrativeData::Get());
}

// Joins adjacent string literals at compile time, so the argument must itself be a literal. Commas
// inside a raw string do not split the macro argument. Two uses with "," between them give two
// entries of the components array.
#define FX(fields) R"({ "$type": "NarrativeEffect", )" fields " }"

// An effect without "oper" adds, and an unset value counts as 0, so adding 5 to unset gold gives
// 5. Set 5 then add -2 gives 3. Sums wrap: 2147483647 plus 1 is INT_MIN, for custom ints and actor
// relations alike. Relations need an actor in value_data: with a quest or nothing there, the
// record's actor_values stays null or empty, and the check accepts either.
INSTANTIATE_TEST_SUITE_P(
    Rows, ValueEffectTest,
    ::testing::Values(
        ValueRow{"CustomIntAddToUnset", FX(R"("type": "CustomInt", "target_id": "gold", "value_int": 5)"),
                 [](NarrativeData& d) { EXPECT_EQ(d.GetCustomInt("gold"), 5); }},
        ValueRow{"CustomIntSetThenAdd",
                 FX(R"("type": "CustomInt", "oper": "Set", "target_id": "gold", "value_int": 5)") "," FX(
                     R"("type": "CustomInt", "target_id": "gold", "value_int": -2)"),
                 [](NarrativeData& d) { EXPECT_EQ(d.GetCustomInt("gold"), 3); }},
        ValueRow{
            "CustomIntWrapsAround",
            FX(R"("type": "CustomInt", "oper": "Set", "target_id": "gold", "value_int": 2147483647)") "," FX(
                R"("type": "CustomInt", "target_id": "gold", "value_int": 1)"),
            [](NarrativeData& d) { EXPECT_EQ(d.GetCustomInt("gold"), INT_MIN); }},
        ValueRow{"CustomIntBlankIdStoresNothing",
                 FX(R"("type": "CustomInt", "oper": "Set", "value_int": 4)") "," FX(
                     R"("type": "CustomInt", "target_id": " ", "value_int": 4)"),
                 [](NarrativeData& d) {
                     // Asks whether the key exists, because reading an unset int gives 0 and would
                     // not show that an entry had been stored.
                     EXPECT_FALSE(d.HasCustomInt(""));
                     // An id of spaces counts as blank, just like an empty one.
                     EXPECT_FALSE(d.HasCustomInt(" "));
                 }},
        ValueRow{"CustomFloatSetThenAdd",
                 FX(R"("type": "CustomFloat", "oper": "Set", "target_id": "heat", "value_float": 2)") "," FX(
                     R"("type": "CustomFloat", "target_id": "heat", "value_float": 0.25)"),
                 [](NarrativeData& d) { EXPECT_FLOAT_EQ(d.GetCustomFloat("heat"), 2.25f); }},
        ValueRow{"CustomFloatAddToUnsetAndBlankId",
                 FX(R"("type": "CustomFloat", "target_id": "heat")") "," FX(R"("type": "CustomFloat")"),
                 [](NarrativeData& d) {
                     EXPECT_FLOAT_EQ(d.GetCustomFloat("heat"), 1.0f);  // the default amount
                     EXPECT_FALSE(d.HasCustomFloat(""));
                 }},
        ValueRow{"CustomStringReplacesWhateverTheOperator",
                 FX(R"("type": "CustomString", "target_id": "name", "value_string": "Ada")") "," FX(
                     R"("type": "CustomString", "oper": "Add", "target_id": "name", "value_string": "Bo")"),
                 [](NarrativeData& d) { EXPECT_EQ(d.GetCustomString("name"), "Bo"); }},
        ValueRow{"CustomStringBlankIdStoresNothing", FX(R"("type": "CustomString", "value_string": "x")"),
                 [](NarrativeData& d) { EXPECT_FALSE(d.HasCustomString("")); }},
        ValueRow{
            "ActorRelationAddTwice",
            FX(R"("type": "ActorRelation", "value_data": { "asset": "Actors/keeper" }, "value_int": 10)") "," FX(
                R"("type": "ActorRelation", "value_data": { "asset": "Actors/keeper" }, "value_int": 10)"),
            [](NarrativeData& d) { EXPECT_EQ(d.GetActorValue(Keeper()), 20); }},
        ValueRow{
            "ActorRelationSetThenAddWraps",
            FX(R"("type": "ActorRelation", "oper": "Set", "value_data": { "asset": "Actors/keeper" }, "value_int": 2147483647)") "," FX(
                R"("type": "ActorRelation", "value_data": { "asset": "Actors/keeper" }, "value_int": 1)"),
            [](NarrativeData& d) { EXPECT_EQ(d.GetActorValue(Keeper()), INT_MIN); }},
        ValueRow{
            "ActorRelationWithAQuestOrNothingStoresNothing",
            FX(R"("type": "ActorRelation", "value_data": { "asset": "EffectTests/oath" }, "value_int": 3)") "," FX(
                R"("type": "ActorRelation", "value_int": 3)"),
            [](NarrativeData& d) { EXPECT_TRUE(!d.actor_values || d.actor_values->empty()); }}),
    [](const ::testing::TestParamInfo<ValueRow>& info) { return std::string(info.param.name); });

// Gives five effects an operator that is neither Add nor Set. The four that work on numbers must
// do nothing, while CustomString ignores the operator.
TEST_F(EffectTest, OperatorsOtherThanAddAndSetChangeNoValue) {
    LoadWorld(R"({ "name": "Fx", "components": [
        { "$type": "NarrativeEffect", "type": "CustomInt", "target_id": "gold", "value_int": 5 },
        { "$type": "NarrativeEffect", "type": "CustomFloat", "target_id": "heat" },
        { "$type": "NarrativeEffect", "type": "ActorRelation", "value_data": { "asset": "Actors/keeper" }, "value_int": 5 },
        { "$type": "NarrativeEffect", "type": "QuestProgress", "value_data": { "asset": "EffectTests/oath" }, "target_id": "oil", "value_int": 5 },
        { "$type": "NarrativeEffect", "type": "CustomString", "target_id": "name", "value_string": "Ada" } ] })");
    run->Step();
    // The operator is forced in code after loading, by casting a bare number to the enum, and must
    // be in place before TriggerAll.
    for (NarrativeEffect* e : Effects("/Fx"))
        e->oper = static_cast<NarrativeEffectOperator>(2);
    TriggerAll("/Fx");
    NarrativeData& d = *NarrativeData::Get();
    EXPECT_FALSE(d.HasCustomInt("gold"));
    EXPECT_FALSE(d.HasCustomFloat("heat"));
    EXPECT_FALSE(d.HasActorValue(ActorAsset("keeper")));
    // Progress that was never stored reads as 0, so this shows that the 5 was not added.
    EXPECT_EQ(d.GetQuestProgress("oath", "oil"), 0);
    EXPECT_EQ(d.GetCustomString("name"), "Ada");  // strings are set whatever the operator
}

// --- quests

TEST_F(EffectTest, QuestEffectsGoThroughTheManagersRelaysAndProgressRaisesNothing) {
    LoadWorld(
        R"({ "name": "Start", "components": [ { "$type": "NarrativeEffect", "type": "StartQuest", "value_data": { "asset": "EffectTests/oath" } } ] },
        { "name": "Complete", "components": [ { "$type": "NarrativeEffect", "type": "CompleteQuest", "value_data": { "asset": "EffectTests/oath" } } ] },
        { "name": "Fail", "components": [ { "$type": "NarrativeEffect", "type": "FailQuest", "value_data": { "asset": "EffectTests/oath" } } ] },
        { "name": "Cancel", "components": [ { "$type": "NarrativeEffect", "type": "CancelQuest", "value_data": { "asset": "EffectTests/oath" } } ] },
        { "name": "WrongKind", "components": [
            { "$type": "NarrativeEffect", "type": "StartQuest", "value_data": { "asset": "Actors/keeper" } },
            { "$type": "NarrativeEffect", "type": "QuestProgress", "value_data": { "asset": "Actors/keeper" }, "target_id": "oil", "value_int": 1 },
            { "$type": "NarrativeEffect", "type": "StartQuest" } ] },
        { "name": "Progress", "components": [
            { "$type": "NarrativeEffect", "type": "QuestProgress", "oper": "Set", "value_data": { "asset": "EffectTests/oath" }, "target_id": "oil", "value_int": 3 },
            { "$type": "NarrativeEffect", "type": "QuestProgress", "value_data": { "asset": "EffectTests/oath" }, "target_id": "oil", "value_int": 2 } ] })");
    // The only frame of this test. The trace clock stands at 0.250 after it, which is why all the
    // expected lines carry that time.
    run->Step();
    auto* oath = engine::Resources::Load<QuestData>("EffectTests/oath");
    ASSERT_NE(oath, nullptr);
    // The definition is known by id once an effect referred to it.
    EXPECT_EQ(QuestData::Get("oath"), oath);

    struct Step {
        const char* object;
        // The status expected after this step's trigger, not before it.
        int status;
        const char* trace;  // "" when nothing is raised
    };
    // The steps build on each other, so their order matters. The status runs 0 for not started, 1
    // active, 2 completed, 3 failed. Starting the completed quest raises onQuestStart but leaves
    // it at 2. Cancel then takes it back to 0, so the next Start reaches 1 and Fail has an active
    // quest to work on.
    const Step steps[] = {
        {"/WrongKind", 0, ""},
        {"/Start", 1, "t=0.250 onQuestStart oath"},
        {"/Start", 1, ""},  // already active
        {"/Complete", 2, "t=0.250 onQuestComplete oath"},
        {"/Fail", 2, ""},  // only an active quest fails
        {"/Start", 2, "t=0.250 onQuestStart oath"},
        {"/Cancel", 0, "t=0.250 onQuestCancel oath"},
        {"/Start", 1, "t=0.250 onQuestStart oath"},
        {"/Fail", 3, "t=0.250 onQuestFail oath"},
        {"/Progress", 3, ""},
    };
    // Drops whatever loading and the first frame traced, so the first step is compared with its
    // own lines only.
    Take();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.object);
        TriggerAll(s.object);
        EXPECT_EQ(manager->GetQuestStatus(oath), s.status);
        // Taking the trace also empties it, so each step sees just what it raised itself.
        const auto traced = Take();
        if (*s.trace)
            EXPECT_THAT(traced, ElementsAre(s.trace));
        else
            EXPECT_THAT(traced, IsEmpty());
    }
    // Set 3 and then add 2 gives 5, even though the quest has failed by then. The progress effect
    // that was given an actor added nothing.
    EXPECT_EQ(manager->GetQuestProgress(oath, "oil"), 5);
}

// --- sounds

TEST_F(EffectTest, SoundEffectsPlayThroughTheManagersRelays) {
    LoadWorld(R"({ "name": "Fx", "components": [
        { "$type": "NarrativeEffect", "type": "PlaySFX", "value_string": "ui", "value_audio": { "asset": "EffectTests/bell" } },
        { "$type": "NarrativeEffect", "type": "PlayMusic", "value_string": "bgm", "value_audio": { "asset": "EffectTests/bell" }, "value_float": 0.5 },
        { "$type": "NarrativeEffect", "type": "StopMusic", "value_string": "bgm" },
        { "$type": "NarrativeEffect", "type": "PlaySFX" } ] })");
    // Declared before the connections, so it outlives them: the callbacks hold it by reference,
    // and locals are destroyed in reverse order.
    std::vector<std::string> played;
    // The clip can be null, as in the last effect, and is then written as "-".
    auto name = [](engine::AudioClip* clip) { return clip ? clip->name() : std::string("-"); };
    const auto c1 =
        manager->onPlaySFX.Connect([&](const std::string& ch, engine::AudioClip* clip, float vol) {
            // std::to_string prints six decimals, so a volume of 0.5 reads "0.500000" in the
            // expected list.
            played.push_back("sfx " + ch + " " + name(clip) + " " + std::to_string(vol));
        });
    const auto c2 =
        manager->onPlayMusic.Connect([&](const std::string& ch, engine::AudioClip* clip, float vol) {
            played.push_back("music " + ch + " " + name(clip) + " " + std::to_string(vol));
        });
    const auto c3 =
        manager->onStopMusic.Connect([&](const std::string& ch) { played.push_back("stop " + ch); });
    run->Step();
    TriggerAll("/Fx");
    // The last entry comes from an effect with no channel, clip or volume. It is still relayed,
    // with an empty channel (hence the two spaces), a null clip and the default volume 1.
    EXPECT_THAT(played, ElementsAre("sfx ui bell 1.000000", "music bgm bell 0.500000", "stop bgm",
                                    "sfx  - 1.000000"));
}

// --- random values

TEST_F(EffectTest, RollRandomValueDrawsFromOneToTheBoundAndSkipsABoundBelowOne) {
    LoadWorld(
        R"({ "name": "Die", "components": [ { "$type": "NarrativeEffect", "type": "RollRandomValue", "target_id": "d6", "value_int": 6 } ] },
        { "name": "One", "components": [ { "$type": "NarrativeEffect", "type": "RollRandomValue", "target_id": "d1", "value_int": 1 } ] },
        { "name": "Empty", "components": [
            { "$type": "NarrativeEffect", "type": "RollRandomValue", "target_id": "d6", "value_int": 0 },
            { "$type": "NarrativeEffect", "type": "RollRandomValue", "target_id": "d0", "value_int": -3 },
            { "$type": "NarrativeEffect", "type": "RollRandomValue", "target_id": "dmin", "value_int": -2147483648 } ] })");
    run->Step();
    std::set<int> seen;
    // With even odds, the chance that a given face never comes up in 600 rolls is (5/6)^600, about
    // 3e-48, so the test does not fail by bad luck.
    for (int i = 0; i < 600; ++i) {
        TriggerAll("/Die");
        seen.insert(manager->GetRandomValue("d6"));
        TriggerAll("/One");
        // A bound of 1 leaves a single possible result. The assertion ends the loop at the first
        // wrong one.
        ASSERT_EQ(manager->GetRandomValue("d1"), 1);
    }
    // Equality of the sets shows both that 1 and 6 are reached and that nothing outside them is
    // drawn.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));

    // The first effect on /Empty has the same id "d6" but a bound of 0, so this value would change
    // if the effect stored anything.
    const int before = manager->GetRandomValue("d6");
    TriggerAll("/Empty");
    EXPECT_EQ(manager->GetRandomValue("d6"), before);  // an earlier roll stays
    EXPECT_EQ(manager->GetRandomValue("d0"), 0);       // never rolled
    // A missing roll also reads as 0, so the map itself is checked. This comes after the read
    // above and so shows that reading adds no entry either.
    EXPECT_EQ(manager->random_values.count("d0"), 0u);
    // This bound is INT_MIN, the lowest an int can hold, and it is skipped like the others.
    EXPECT_EQ(manager->random_values.count("dmin"), 0u);
}

// --- without a manager

TEST_F(EffectTest, WithoutAManagerTheTypesThatNeedOneDoNothing) {
    LoadWorld(R"({ "name": "Fx", "components": [
        { "$type": "NarrativeEffect", "type": "StartQuest", "value_data": { "asset": "EffectTests/oath" } },
        { "$type": "NarrativeEffect", "type": "QuestProgress", "value_data": { "asset": "EffectTests/oath" }, "target_id": "oil" },
        { "$type": "NarrativeEffect", "type": "PlaySFX", "value_string": "ui" },
        { "$type": "NarrativeEffect", "type": "StopMusic", "value_string": "ui" },
        { "$type": "NarrativeEffect", "type": "RollRandomValue", "target_id": "d", "value_int": 6 },
        { "$type": "NarrativeEffect", "type": "StartEvent", "value_object": { "ref": "/Ev" } },
        { "$type": "NarrativeEffect", "type": "StartEventIfMet", "value_object": { "ref": "/Ev" } },
        { "$type": "NarrativeEffect", "type": "CustomInt", "target_id": "gold" },
        { "$type": "NarrativeEffect", "type": "Show", "value_object": { "ref": "/Lamp" } } ] },
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] })",
              /*with_manager=*/false);
    // Makes sure the scene really has no manager, since the test would otherwise prove nothing.
    ASSERT_EQ(manager, nullptr);
    run->Step();
    TriggerAll("/Fx");
    // Gives the event a frame in which it could run, so that a count of 0 does not merely mean it
    // was checked too early.
    run->Step();
    EXPECT_EQ(Event("/Ev")->GetTriggerCount(), 0);
    EXPECT_EQ(NarrativeData::Get(), nullptr);     // no manager loaded a record
    // Show is the last effect on /Fx, so this also proves that the ones before it did not stop the
    // run.
    EXPECT_TRUE(Object("/Lamp")->active_self());  // scene effects need no manager
}

// --- first frame, custom assets and bound functions

TEST_F(EffectTest, FirstFrameRegistersReferredDefinitionsAndStartsASharedCustomEffectOnce) {
    // Resources hands out one shared object per asset, so this pointer is the same object that the
    // scene's effects refer to.
    auto* counter = engine::Resources::Load<CountingEffect>("EffectTests/counter");
    ASSERT_NE(counter, nullptr);
    counter->inited = false;  // assets live for the process: start from a clean one
    counter->starts = 0;
    counter->players.clear();
    LoadWorld(R"({ "name": "Fx", "components": [
        { "$type": "NarrativeEffect", "type": "CustomEffect", "value_custom": { "asset": "EffectTests/counter" } },
        { "$type": "NarrativeEffect", "type": "CustomEffect", "value_custom": { "asset": "EffectTests/counter" } },
        { "$type": "NarrativeEffect", "type": "CustomEffect" },
        { "$type": "NarrativeEffect", "type": "ActorRelation", "value_data": { "asset": "Actors/smith" } },
        { "$type": "NarrativeEffect", "type": "None", "value_data": { "asset": "EffectTests/oath" } } ] })");
    // Loading alone neither starts the asset nor registers a quest. Both happen in the Step below.
    EXPECT_EQ(counter->starts, 0);
    EXPECT_TRUE(QuestData::quest_list.empty());
    run->Step();
    EXPECT_TRUE(counter->inited);
    // Two effects share the asset, but it starts once: inited is kept on the asset, not on the
    // effects.
    EXPECT_EQ(counter->starts, 1);
    // Registration does not depend on the effect's type: the smith is known through an
    // ActorRelation, and the oath below through an effect of type None.
    EXPECT_EQ(ActorData::Get("smith"), ActorAsset("smith"));
    ASSERT_EQ(QuestData::quest_list.size(), 1u);
    EXPECT_EQ(QuestData::quest_list[0]->quest_id, "oath");

    Actor* player = Find<Actor>("/Wren");
    TriggerAll("/Fx", player);
    // Start is shared but DoEffect is not: each of the two effects calls it with the triggering
    // player. The third has no asset and adds no call.
    EXPECT_THAT(counter->players, ElementsAre(player, player));

    // Another scene referring to the same asset does not start it again.
    LoadWorld(R"({ "name": "Fx", "components": [
        { "$type": "NarrativeEffect", "type": "CustomEffect", "value_custom": { "asset": "EffectTests/counter" } } ] })");
    // Runs the new scene's first frame and one more. The asset kept its inited flag from the first
    // scene, so the count stays at 1.
    run->StepFrames(2);
    EXPECT_EQ(counter->starts, 1);
}

// Follows a call through two callbacks: the effect raises Raise, which invokes on_value with 7,
// and that binding calls Record. The effect's second binding triggers the event /Ev.
TEST_F(EffectTest, CallFunctionRaisesItsBindingsAndAnIntCallbackPassesItsValue) {
    // Must come before LoadWorld, because the scene text names the component, its field and its
    // methods by these strings.
    engine::RegisterComponent<Probe>("EffectProbe")
        .Field("on_value", &Probe::on_value)
        .Method("Raise", &Probe::Raise)
        .Method("Record", &Probe::Record);
    LoadWorld(R"({ "name": "Probe", "components": [ { "$type": "EffectProbe",
            "on_value": [ { "target": { "ref": "/Probe" }, "component": "EffectProbe", "method": "Record" } ] } ] },
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] },
        { "name": "Fx", "components": [
            { "$type": "NarrativeEffect", "type": "CallFunction", "callfunc_evt": [
                { "target": { "ref": "/Probe" }, "component": "EffectProbe", "method": "Raise" },
                { "target": { "ref": "/Ev" }, "component": "NarrativeEvent", "method": "Trigger" } ] },
            { "$type": "NarrativeEffect", "type": "CallFunction" } ] })");
    run->Step();
    TriggerAll("/Fx");
    // Exactly one 7: the second CallFunction effect has no bindings and does nothing.
    EXPECT_THAT(Find<Probe>("/Probe")->got, ElementsAre(7));
    // Checked before another frame runs, while the triggered event is still waiting in the
    // manager's list.
    EXPECT_TRUE(manager->IsInTriggerList(Event("/Ev")));
}

// Loads a real asset of the story's content through the CustomEffect base and calls it directly,
// with no scene or manager involved.
TEST_F(EffectTest, TheStoryNoteEffectFromContentWritesItsText) {
    // Comes before the load, so that the effect types added by the story are known when the asset
    // is read.
    story::RegisterStoryExtensions();
    // Turns the content root from the fixture's folder to the story's own, whose path is set by a
    // macro at build time.
    engine::Resources::SetRoot(std::filesystem::path(YW_CONTENT_DIR) / "Resources");
    auto* note = engine::Resources::Load<CustomEffect>("Effects/lamp_lit_note");
    ASSERT_NE(note, nullptr);
    // Created before the call, so that it catches the line the effect logs.
    engine::LogCapture log;
    // The note does not depend on a player, so null will do here.
    note->DoEffect(nullptr);
    EXPECT_EQ(log.Count("Note: The lamp is lit."), 1);
}

}  // namespace
}  // namespace Yarnwick::testing
