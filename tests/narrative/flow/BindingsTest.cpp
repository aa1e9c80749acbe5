// Authored bindings to what the package offers: arguments of every kind checked when the scene is
// read (refused with the place of the fault), and the operations they reach, played in the frame loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "narrative/definitions/QuestData.h"
#include "narrative/flow/NarrativeGroup.h"
#include "narrative/world/SceneNav.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A manual event /Go (object 2 of the scene) whose onStart holds `bindings`.
std::string WithBindings(const std::string& bindings) {
    // Object order is part of the contract: the manager is object 0, the player 1 and Go 2, and
    // the refusal cases spell out /objects/2/components/0/onStart/0. Anything put before Go shifts
    // every expected path, while objects after it can be added freely. Later, Keeper, Lamp and
    // Crate exist so that bindings have an event, an actor and plain objects to refer to. The
    // bindings text is pasted in raw, so several bindings must come already separated by commas.
    return kManager + "," + kPlayer + R"(,
    { "name": "Go", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0,
                                      "onStart": [ )" +
           bindings + R"( ] } ] },
    { "name": "Later", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ] },
    { "name": "Keeper", "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
    { "name": "Lamp" }, { "name": "Crate" })";
}

// The arguments are raw JSON, brackets included, and are not quoted or escaped here. That lets a
// case pass a wrong kind on purpose, such as [3] where a string belongs.
std::string Manager(const std::string& method, const std::string& arguments) {
    return R"({ "target": { "ref": "/Narrative" }, "component": "NarrativeManager", "method": ")" + method +
           R"(", "arguments": )" + arguments + " }";
}

// Only reads the scene, without running a frame, so whatever comes back was found while loading.
// The second argument, "test", is the source name that the messages begin with. A scene that is
// accepted gives "loaded", so a case that should have been refused fails with readable text.
std::string Refusal(const std::string& objects) {
    auto scene = engine::LoadSceneText(R"({"scene": "Test", "objects": [)" + objects + "]}", "test");
    return scene ? "loaded" : scene.message();
}

// Adds nothing to FlowTest; it gives these tests their own suite name while they reuse its scene
// loading, frame stepping and callback log.
class BindingsTest : public FlowTest {};

// Each case is loaded as the sole binding of Go's onStart, so its index there is 0. The rest of
// the path names the narrowest part at fault: an argument by its index from 0, or the method,
// target or component entry when the binding as a whole does not fit.
TEST_F(BindingsTest, ArgumentsThatDoNotFitAreRefusedWhereTheyAre) {
    struct Case {
        const char* name;
        std::string binding;
        const char* fault;  // after "test: /objects/2/components/0/onStart/0"
    };
    // The numeric cases sit beyond what the parameter can hold: 3e9 is above the largest 32-bit
    // int, 2147483647, and 1e39 is above the largest float, about 3.4e38. 1.5 is in range but is
    // refused rather than rounded.
    const Case cases[] = {
        {"int out of range", Manager("RollRandomValue", R"(["d", 1, 3e9])"),
         "/arguments/2: integer out of range: 3000000000.0"},
        {"fraction for an int", Manager("RollRandomValue", R"(["d", 1.5, 2])"),
         "/arguments/1: expected an integer, got 1.5"},
        {"string for an int", Manager("RollRandomValue", R"(["d", "one", 2])"),
         "/arguments/1: expected an integer, got a string"},
        {"float too large", Manager("PlaySFX", R"(["fx", null, 1e39])"),
         "/arguments/2: 1e+39 is too large for a float"},
        {"number for a string", Manager("StopMusic", "[3]"),
         "/arguments/0: expected a string, got an integer"},
        {"too few", Manager("RollRandomValue", R"(["d", 1])"),
         "/method: NarrativeManager.RollRandomValue(string, int, int) does not fit: the binding gives 2 "
         "arguments"},
        {"none where three are needed",
         R"({ "target": { "ref": "/Narrative" }, "component": "NarrativeManager", "method": "SetQuestProgress" })",
         "/method: NarrativeManager.SetQuestProgress(asset QuestData, string, int) does not fit: the binding "
         "gives no arguments"},
        {"asset of another type", Manager("StartQuest", R"([{ "asset": "Actors/keeper" }])"),
         "/arguments/0: Actors/keeper is not a asset QuestData"},
        {"missing asset", Manager("StartQuest", R"([{ "asset": "Quests/none" }])"),
         "/arguments/0: no resource \"Quests/none\""},
        {"object for an asset", Manager("StartQuest", R"([{ "ref": "/Lamp" }])"),
         "/arguments/0: expected {\"asset\": \"Folder/name\"} or null"},
        {"object without the component", Manager("StartEvent", R"([{ "ref": "/Lamp" }])"),
         "/arguments/0: /Lamp has no NarrativeEvent"},
        {"object that is not there", Manager("StartEvent", R"([{ "ref": "/Nowhere" }])"),
         "/arguments/0: no object at \"/Nowhere\""},
        {"argument and arguments",
         R"({ "target": { "ref": "/Narrative" }, "component": "NarrativeManager", "method": "StopMusic",
              "argument": "a", "arguments": ["a"] })",
         "/argument: a binding gives \"argument\" or \"arguments\", not both"},
        {"static operation on an object",
         R"({ "target": { "ref": "/Go" }, "component": "NarrativeEvent", "method": "ResetAll" })",
         "/method: NarrativeEvent.ResetAll() is static: bind it with {\"static\": \"NarrativeEvent\"}"},
        {"object's operation as static", R"({ "static": "NarrativeManager", "method": "StopEvent" })",
         "/method: NarrativeManager.StopEvent() needs an object to call"},
        {"unknown type", R"({ "static": "Nobody", "method": "GoTo" })", "/static: unknown type \"Nobody\""},
        {"object method that is not there", R"({ "target": { "ref": "/Lamp" }, "method": "Fly" })",
         "/method: SceneObject has no method \"Fly\""},
        {"asset target with a component",
         R"({ "target": { "asset": "Quests/errand" }, "component": "QuestData", "method": "Start" })",
         "/component: an asset is called by its own type"},
    };
    // The path and the fault are joined into one substring, so a right message reported at the
    // wrong place still fails. The case's name is printed on failure, since all cases share this
    // one expectation.
    for (const Case& c : cases) {
        EXPECT_THAT(Refusal(WithBindings(c.binding)),
                    HasSubstr(std::string("test: /objects/2/components/0/onStart/0") + c.fault))
            << c.name;
    }
    // The event's own int goes to a one-parameter method only when it fits that parameter.
    EXPECT_THAT(
        Refusal(kManager + R"(, { "name": "C", "components": [ { "$type": "DialogueChoice", "onSelect": [
                    { "target": { "ref": "/Narrative" }, "component": "NarrativeManager", "method": "StopMusic" } ] } ] })"),
        HasSubstr("/objects/1/components/0/onSelect/0/method: NarrativeManager.StopMusic(string) does not "
                  "fit: the binding gives no arguments and the event passes an integer"));
}

TEST_F(BindingsTest, EnumerationNumbersThatNameNoEntryAreRefused) {
    // The numbers are checked against the field's own enumeration: 95 is refused below as a
    // condition type, yet the last expectation accepts it as an effect type.
    EXPECT_THAT(Refusal(R"({ "name": "E", "components": [ { "$type": "NarrativeEffect", "type": 96 } ] })"),
                HasSubstr("test: /objects/0/components/0/type: unknown NarrativeEffectType value 96"));
    EXPECT_THAT(
        Refusal(R"({ "name": "C", "components": [ { "$type": "NarrativeCondition", "type": 95 } ] })"),
        HasSubstr("test: /objects/0/components/0/type: unknown NarrativeConditionType value 95"));
    // A fraction must not be cut down to 95, which would load.
    EXPECT_THAT(
        Refusal(R"({ "name": "E", "components": [ { "$type": "NarrativeEffect", "type": 95.5 } ] })"),
        HasSubstr("test: /objects/0/components/0/type: expected a NarrativeEffectType name or number"));
    EXPECT_EQ(Refusal(R"({ "name": "E", "components": [ { "$type": "NarrativeEffect", "type": 95 } ] })"),
              "loaded");  // Wait
}

TEST_F(BindingsTest, AuthoredGroupPriorityIsReadAndOverwritten) {
    Load(kManager + R"(, { "name": "First" },
        { "name": "G", "components": [ { "$type": "NarrativeGroup", "priority": 7 } ] })");
    // The authored 7 is accepted by the loader but does not survive: the group reports 2, which is
    // also its place in the scene counting from 0, after the manager and First.
    EXPECT_EQ(Find<NarrativeGroup>("/G")->GetPriority(), 2);
}

// All the bindings hang on one onStart and run in the order written, which the expected values
// depend on: progress is set before it is added to, the quest is started before it is completed,
// and ResetAll comes after Go has started.
TEST_F(BindingsTest, BoundOperationsReachThePackage) {
    Load(WithBindings(Manager("RollRandomValue", R"(["dice", 4, 4])") + "," +
                      Manager("SetQuestProgress", R"([{ "asset": "Quests/errand" }, "steps", 5])") + "," +
                      Manager("AddQuestProgress", R"([{ "asset": "Quests/errand" }, "steps", -2147483648])") +
                      "," + Manager("StartQuest", R"([{ "asset": "Quests/errand" }])") + "," +
                      R"({ "target": { "asset": "Quests/errand" }, "method": "Complete" },
                         { "target": { "asset": "Quests/errand" }, "method": "AddQuestProgress", "arguments": ["seen", 1] },)" +
                      Manager("PlaySFX", R"(["fx", { "asset": "EffectTests/bell" }, 0.5])") + "," +
                      Manager("StopMusic", R"(["tune"])") + "," +
                      R"({ "target": { "ref": "/Later" }, "component": "NarrativeEvent", "method": "Trigger",
                           "arguments": [ { "ref": "/Keeper" } ] },
                         { "target": { "ref": "/Lamp" }, "method": "SetActive", "arguments": [false] },
                         { "target": { "ref": "/Crate" }, "method": "Destroy" },
                         { "static": "NarrativeEvent", "method": "ResetAll" },
                         { "static": "SceneNav", "method": "GoTo", "arguments": ["NotInTheBuild"] })"));
    // Declared before the connections because their callbacks hold a reference to it; locals are
    // destroyed in reverse order, so it outlives them.
    std::vector<std::string> sounds;
    const engine::Connection sfx =
        manager->onPlaySFX.Connect([&](const std::string& channel, engine::AudioClip* clip, float vol) {
            // std::to_string writes six decimals, so a volume of 0.5 is recorded as 0.500000.
            sounds.push_back(channel + " " + (clip ? clip->file : "-") + " " + std::to_string(vol));
        });
    const engine::Connection music = manager->onStopMusic.Connect(
        [&](const std::string& channel) { sounds.push_back("stop " + channel); });
    // Kept so that the pointer can be compared after the frame, once the GoTo binding has run.
    engine::Scene* scene = run->scene();
    // Triggering only queues the event; the next frame starts it and runs its bindings, so the
    // sound callbacks have to be connected by now.
    Event("/Go")->Trigger();
    run->Step();
    ASSERT_EQ(manager->GetCurrent(), Event("/Go"));
    // A roll from 4 to 4 has one possible result, which makes the random value testable.
    EXPECT_EQ(manager->GetRandomValue("dice"), 4);
    const auto* errand = engine::Resources::Load<QuestData>("Quests/errand");
    ASSERT_NE(errand, nullptr);
    // Set to 5, then -2147483648 added: 5 - 2147483648 = -2147483643. The lowest int is thus
    // accepted as an argument and reaches the sum intact.
    EXPECT_EQ(manager->GetQuestProgress(errand, "steps"), -2147483643);
    // This step was added through the quest asset's own method, and the manager reads it back, so
    // both routes share the same progress.
    EXPECT_EQ(manager->GetQuestProgress(errand, "seen"), 1);
    EXPECT_EQ(manager->GetQuestStatus(errand), 2);
    EXPECT_THAT(sounds, ElementsAre("fx bell.wav 0.500000", "stop tune"));
    // Later was triggered while Go was the current event, so it waits in the list instead of
    // replacing it.
    EXPECT_TRUE(manager->IsInTriggerList(Event("/Later")));
    // The binding refers to the object /Keeper, while the triggerer is the Actor component found
    // on it.
    EXPECT_EQ(Event("/Later")->GetLastTriggerer(), Find<Actor>("/Keeper"));
    EXPECT_FALSE(Object("/Lamp")->active_self());
    EXPECT_EQ(Object("/Crate"), nullptr);  // destroyed at the end of the frame
    // Go did start, as the log below shows; the count is 0 because its own onStart called
    // ResetAll.
    EXPECT_EQ(Event("/Go")->GetTriggerCount(), 0);
    // A scene name that the build does not have leaves the running scene in place.
    EXPECT_EQ(run->scene(), scene);
    EXPECT_THAT(Take(), ElementsAre("t=0.250 onEventStart /Go", "t=0.250 onQuestStart errand",
                                    "t=0.250 onQuestComplete errand"));
}

TEST_F(BindingsTest, SceneNavGoesToAndRestartsScenesOfTheBuild) {
    // A small build of its own in the fixture's temporary folder. Each ofstream is a temporary
    // that closes at the end of its statement, so the files are complete on disk before
    // OpenContent reads them.
    const std::filesystem::path content = root_.path() / "content";
    std::filesystem::create_directories(content / "Scenes");
    std::ofstream(content / "build.json") << R"({"scenes": ["First", "Second"]})";
    std::ofstream(content / "Scenes/First.json") << R"({"scene": "First", "objects": [ )" + kManager + R"(,
        { "name": "Go", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart", "trigger_limit": 0,
            "onStart": [ { "static": "SceneNav", "method": "GoTo", "arguments": ["Second"] } ] } ] } ]})";
    // The name inside the file differs from the build's name for it, so the checks below can tell
    // which of the two is used.
    std::ofstream(content / "Scenes/Second.json") << R"({"scene": "The second", "objects": []})";
    ASSERT_TRUE(run->OpenContent(content));
    ASSERT_TRUE(run->LoadScene("First"));
    EXPECT_TRUE(SceneNav::DoSceneExist("Second"));
    EXPECT_FALSE(SceneNav::DoSceneExist("Third"));
    run->StepFrames(3);  // the event starts on the second frame; the load follows at its end
    // Reports the name written inside the scene, although GoTo was given the build's name,
    // "Second".
    EXPECT_EQ(SceneNav::GetCurrentScene(), "The second");
    // The name reads the same before and after a restart, so the scene pointer is what shows that
    // a reload took place.
    const engine::Scene* second = run->scene();
    SceneNav::RestartLevel();  // by its name in the build, which differs from its own
    run->Step();
    EXPECT_NE(run->scene(), second);
    EXPECT_EQ(SceneNav::GetCurrentScene(), "The second");
    // The resource root is static and outlives this test, so it is pointed back at the shared
    // fixtures.
    engine::Resources::SetRoot(std::filesystem::path(YW_TEST_FIXTURES) / "Resources");
}

}  // namespace
}  // namespace Yarnwick::testing
