/*
 * Loads scene, asset and template files through the engine's content loader and checks both the
 * objects they produce and the messages given for bad input. Most tests share a fixture that opens
 * a fixture content folder on a headless runner; a scene is then loaded by name or parsed from
 * inline JSON, and its objects are looked up by path and read. Loaded assets and the awake counter
 * outlive a single test, so set-up resets them first. Faulty scenes run through one table-driven
 * test, and a last test, outside the fixture, plays the example scene from the format document.
 */
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "apps/demo/DemoComponents.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"

namespace content_test {
namespace {

using engine::HeadlessRunner;
using engine::SceneObject;
using ::testing::HasSubstr;

// The std::string wrapper is what makes + concatenate here; two string literals cannot be added to
// each other.
const std::string kContent = std::string(YW_TEST_FIXTURES) + "/content";

// GoogleTest builds a new fixture object, and so a new runner, for each test. Loaded assets and
// Probe's static counter are shared by the whole process, so they have to be reset by hand in
// SetUp.
class ContentFiles : public ::testing::Test {
protected:
    // A failed ASSERT here also skips the test body, so the tests can rely on an open content
    // folder.
    void SetUp() override {
        RegisterTestTypes();
        // Dropping assets cached by an earlier test makes each test load its own. The check that
        // loaded_calls is 1, for example, then doesn't depend on which tests ran before.
        engine::Resources::UnloadAllForTests();
        ASSERT_TRUE(run.OpenContent(kContent).ok());
        // Reset last, so that a test can compare the counter with an exact number, such as the 2
        // awakes expected after loading First.
        Probe::awake_count = 0;
    }
    // Drops the scene while the runner is still whole, before the fixture's members are destroyed.
    void TearDown() override { run.SetScene(nullptr); }
    HeadlessRunner run;
};

// Compares one loaded scene field by field with the values authored in the fixture files, so a
// change to those files has to be matched here. ASSERT guards the pointers and list sizes that
// later lines depend on; EXPECT lets the remaining fields be checked after a mismatch.
TEST_F(ContentFiles, ReadsEveryKindOfField) {
    ASSERT_TRUE(run.LoadScene("First").ok());
    SceneObject* hub = run.scene()->Find("/Hub");
    SceneObject* spoke = run.scene()->Find("/Hub/Spoke");
    ASSERT_TRUE(hub && spoke);
    EXPECT_EQ(hub->tag(), "Player");
    EXPECT_EQ(hub->layer(), 3);
    EXPECT_EQ(hub->transform().position(), (engine::Vector3{1, 2, 3}));
    // The angle is worked back from a quaternion, so it is compared with a tolerance instead of
    // exactly.
    EXPECT_NEAR(hub->transform().rotation().EulerAngles().y, 90, 1e-3);

    Probe& p = *hub->GetComponent<Probe>();
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.count, 7);
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    EXPECT_EQ(p.label, "hub");
    EXPECT_EQ(p.mood, Mood::Angry);
    EXPECT_EQ(p.offset, (engine::Vector3{0.5f, 1, -2}));
    EXPECT_EQ(p.turn, engine::Quaternion::Identity());  // not authored: the default
    // 128/255 is about 0.50196. The test tells this apart from a plain 0.5, so the divisor for a
    // colour byte has to be 255, not 256.
    EXPECT_FLOAT_EQ(p.tint.a, 128.0f / 255.0f);
    EXPECT_EQ(p.numbers, (std::vector<int>{1, 2, 3}));
    // Compares addresses, not names: a reference must lead to the very object in the loaded scene.
    // Here the parent Hub refers to its own child.
    EXPECT_EQ(p.other.get(), spoke);
    EXPECT_EQ(p.peer.get(), spoke->GetComponent<Probe>());
    ASSERT_EQ(p.others.size(), 2u);
    EXPECT_EQ(p.others[0].get(), hub);
    EXPECT_EQ(p.others[1].get(), spoke);
    EXPECT_FLOAT_EQ(p.range.min, 2);
    EXPECT_FLOAT_EQ(p.range.max, 4);
    ASSERT_EQ(p.ranges.size(), 1u);
    EXPECT_FLOAT_EQ(p.ranges[0].min, 0);
    EXPECT_FLOAT_EQ(p.ranges[0].max, 9);
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(p.data->id, "alpha");
    ASSERT_NE(p.data->next, nullptr);
    EXPECT_EQ(p.data->next->next, p.data);  // assets may refer to each other
    ASSERT_NE(p.prefab, nullptr);
    EXPECT_EQ(p.prefab->name(), "Orb");

    // The bound methods run in file order: the event's argument, then the fixed one.
    p.Fire(5);
    EXPECT_EQ(spoke->GetComponent<Probe>()->hits, (std::vector<int>{5, 40}));

    EXPECT_FALSE(spoke->active_self());
    // The component's enabled flag is separate from the object's active flag, so both are checked
    // on Spoke.
    EXPECT_FALSE(spoke->GetComponent<Probe>()->enabled());
    EXPECT_EQ(spoke->GetComponent<Probe>()->mood, Mood::Angry);  // by number
    EXPECT_EQ(Probe::awake_count, 2);  // Hub and the orb copy; the inactive Spoke waits
}

// Covers both ways of getting a copy: one placed by the scene file and one made by Instantiate. In
// each, a reference to the Core child must be redirected to that copy's own Core, or changing one
// copy would reach into another object.
TEST_F(ContentFiles, TemplateInstancesAreCopiesWithTheirOwnReferences) {
    ASSERT_TRUE(run.LoadScene("First").ok());
    SceneObject* copy = run.scene()->Find("/Orb copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().position(), (engine::Vector3{9, 0, 0}));
    Probe* probe = copy->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->label, "orb");
    EXPECT_EQ(probe->other.get(), copy->Find("Core"));  // into the copy, not the template

    // A copy made at run time gets its own references too, and its creation runs at once.
    const int before = Probe::awake_count;
    SceneObject* second = engine::Instantiate(*run.scene()->Find("/Hub")->GetComponent<Probe>()->prefab);
    ASSERT_NE(second, nullptr);
    // No Step is called between Instantiate and this line, so the new copy must already have been
    // awakened when Instantiate returns.
    EXPECT_EQ(Probe::awake_count, before + 1);
    EXPECT_EQ(second->GetComponent<Probe>()->other.get(), second->Find("Core"));
}

TEST_F(ContentFiles, AssetsLoadOnceByTypeAndFolder) {
    // Capturing starts before the load because the error for broken.json is logged while the
    // folder is being read, and a file that loads once would not report it again later.
    engine::LogCapture log;
    auto all = engine::Resources::LoadAll<TestAsset>("Data");
    ASSERT_EQ(all.size(), 3u);  // alpha, beta, gamma; broken is left out
    EXPECT_EQ(all[0]->id, "alpha");
    EXPECT_EQ(all[1]->id, "beta");
    EXPECT_EQ(all[2]->id, "gamma");
    EXPECT_EQ(all[2]->path(), "Data/gamma");
    EXPECT_EQ(all[2]->name(), "gamma");
    EXPECT_TRUE(log.Contains("Data/broken.json: /id: expected a string, got an integer"));

    // Asking for the derived type narrows the result to the one matching asset, while the request
    // for TestAsset above also returned assets of derived types.
    auto special = engine::Resources::LoadAll<SpecialAsset>("Data");
    ASSERT_EQ(special.size(), 1u);
    EXPECT_TRUE(special[0]->extra);
    // Loaded once: the same object every time, OnAssetLoaded called once.
    EXPECT_EQ(engine::Resources::Load<TestAsset>("Data/alpha"), all[0]);
    EXPECT_EQ(all[0]->loaded_calls, 1);
    EXPECT_TRUE(engine::Resources::LoadAll<TestAsset>("Nowhere").empty());
}

// A template skipped by LoadAll (it is not an asset) once stayed refused as a template too.
TEST_F(ContentFiles, ATemplateSkippedAsAnAssetStillLoadsAsATemplate) {
    EXPECT_TRUE(engine::Resources::LoadAll<TestAsset>("Templates").empty());
    auto orb = engine::Resources::LoadTemplate("Templates/Orb");
    ASSERT_TRUE(orb.ok()) << orb.message();
    EXPECT_EQ((*orb)->name(), "Orb");
}

TEST_F(ContentFiles, ResourcePathsStayInsideTheResourceFolder) {
    // The refusal depends on the form of the path, not on whether a file is there:
    // "Data/../Data/alpha" would resolve to an asset that exists, yet it is rejected. In source,
    // "Data\\alpha" is a path with a single backslash.
    for (const char* path :
         {"../build", "/etc/passwd", "Data/../Data/alpha", "", "Data//alpha", "Data\\alpha"}) {
        auto a = engine::Resources::LoadAsset(path);
        ASSERT_FALSE(a.ok()) << path;
        EXPECT_THAT(a.message(), HasSubstr("is not a resource path")) << path;
    }
}

// A runtime LoadScene call only records a request; the swap happens in the next Step. The runner's
// own LoadScene, used to begin, has the scene ready when it returns.
TEST_F(ContentFiles, SceneLoadsByNameOrIndexAtTheEndOfTheFrame) {
    ASSERT_TRUE(run.LoadScene("First").ok());
    EXPECT_EQ(run.scene()->build_index(), 0);
    // This pointer is kept across two scene changes, which works because the asset belongs to the
    // process-wide cache and not to the scene.
    TestAsset* alpha = run.scene()->Find("/Hub")->GetComponent<Probe>()->data;

    EXPECT_TRUE(run.runtime().CanLoadScene("Second"));
    EXPECT_FALSE(run.runtime().CanLoadScene("Missing"));  // listed, but no file
    EXPECT_FALSE(run.runtime().CanLoadScene("Elsewhere"));

    ASSERT_TRUE(run.runtime().LoadScene(1));
    EXPECT_EQ(run.scene()->name(), "First");  // still, until the frame ends
    run.Step();
    EXPECT_EQ(run.scene()->name(), "Second");
    EXPECT_EQ(run.scene()->build_index(), 1);

    ASSERT_TRUE(run.runtime().LoadScene("First"));
    run.Step();
    // Assets are process-wide: the same asset object after the scene came back.
    EXPECT_EQ(run.scene()->Find("/Hub")->GetComponent<Probe>()->data, alpha);

    engine::LogCapture log;
    EXPECT_FALSE(run.runtime().LoadScene("Missing"));
    EXPECT_FALSE(run.runtime().LoadScene(7));
    // Stepping after the two refusals shows that neither left a pending request behind; First must
    // still be the current scene.
    run.Step();
    EXPECT_EQ(run.scene()->name(), "First");
    // One line for the name and one for the index. The count is exact, so anything else logged
    // during that frame would fail the test too.
    EXPECT_EQ(log.lines().size(), 2u);
}

// A field of the base asset type takes an asset of any registered type, keeping its own type.
TEST_F(ContentFiles, BaseAssetFieldTakesAnAssetOfAnyType) {
    const engine::TypeInfo* type = engine::Types::Find<AnyAssetProbe>();
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->FindField("any"), nullptr);
    EXPECT_EQ(type->FindField("any")->type_name, "asset");
    // The scene is never handed to the runner. Asset fields are filled in by LoadSceneText itself,
    // so they can be read straight from the result that owns the scene.
    auto scene = engine::LoadSceneText(R"({"objects": [
        {"name": "Plain", "components": [{"$type": "AnyAssetProbe", "any": {"asset": "Data/alpha"}}]},
        {"name": "Special", "components": [{"$type": "AnyAssetProbe", "any": {"asset": "Data/gamma"}}]},
        {"name": "None", "components": [{"$type": "AnyAssetProbe", "any": null}]}]})",
                                       "inline.json");
    ASSERT_TRUE(scene.ok()) << scene.message();
    auto any = [&](std::string_view path) {
        return (*scene)->Find(path)->GetComponent<AnyAssetProbe>()->any;
    };
    auto* alpha = dynamic_cast<TestAsset*>(any("/Plain"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->id, "alpha");
    // The cast must fail for alpha and succeed for gamma, which shows that each asset kept its own
    // type behind the base pointer.
    EXPECT_EQ(dynamic_cast<SpecialAsset*>(any("/Plain")), nullptr);
    auto* gamma = dynamic_cast<SpecialAsset*>(any("/Special"));
    ASSERT_NE(gamma, nullptr);
    EXPECT_TRUE(gamma->extra);
    EXPECT_EQ(any("/None"), nullptr);

    auto missing = engine::LoadSceneText(
        R"({"objects": [{"components": [{"$type": "AnyAssetProbe", "any": {"asset": "Data/nowhere"}}]}]})",
        "inline.json");
    ASSERT_FALSE(missing.ok());
    // The object has no name, so the location is built from JSON keys and zero-based indexes:
    // first object, first component, field any.
    EXPECT_THAT(missing.message(), HasSubstr("/objects/0/components/0/any"));
}

// One row of the fault table: a scene text that must be refused and the error it must give.
struct Fault {
    // Printed on failure and also turned into the test's name, so it must stay unique after its
    // spaces and punctuation have become underscores.
    const char* what;
    const char* json;
    // What follows the file name and ": " in the error. It is matched as a substring, so a row may
    // stop early, as "/lights: a scene has no field" does, but it has to begin with the location.
    const char* message;
};

// Inherits the fixture's set-up, so the types are registered and the content folder is open; a row
// such as "missing asset" then fails for the reason it names.
class ContentFaults : public ContentFiles, public ::testing::WithParamInterface<Fault> {};

// Keeps a good scene loaded while the faulty text is parsed, then checks that the counter and the
// current scene are unchanged. A loader that awakened objects before it had finished checking the
// text would raise the counter.
TEST_P(ContentFaults, AreRefusedWithFileAndLocationAndLeaveNothingBehind) {
    const Fault& f = GetParam();
    ASSERT_TRUE(run.LoadScene("Second").ok());
    // Read after Second has loaded, so that scene's own awakes don't count against the refused
    // one.
    const int awake_before = Probe::awake_count;
    auto scene = engine::LoadSceneText(f.json, "inline.json");
    ASSERT_FALSE(scene.ok()) << f.what;
    EXPECT_THAT(scene.message(), HasSubstr(std::string("inline.json: ") + f.message)) << f.what;
    EXPECT_EQ(Probe::awake_count, awake_before);  // nothing of the refused scene ever ran
    EXPECT_EQ(run.scene()->name(), "Second");
}

constexpr const char* kBadJson = R"({
  "objects": [
    { "name": "A",, }
  ]
})";

// Errors found while reading the JSON give a one-based line and column; errors in its meaning give
// a path of keys and zero-based indexes. So 1e400, too large for a double, is reported at column
// 31, where the number starts, while 1e39 fits a double but not a float, whose limit is about
// 3.4e38, and is reported at its field. 4294967296 is 2 to the power 32, which would become 0 if
// it were cut to 32 bits, so it must be refused.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ContentFaults,
    ::testing::Values(
        Fault{"bad JSON", kBadJson, "line 3, column 19: bad JSON"},
        Fault{"not a scene", "[1, 2]", "/: expected a scene object"},
        Fault{"unknown scene field", R"({"objects": [], "lights": 3})", "/lights: a scene has no field"},
        Fault{"unknown type", R"({"objects": [{"components": [{"$type": "Nope"}]}]})",
              "/objects/0/components/0/$type: unknown component type \"Nope\""},
        Fault{"unknown field", R"({"objects": [{"components": [{"$type": "Probe", "speeed": 1}]}]})",
              "/objects/0/components/0/speeed: Probe has no field \"speeed\""},
        Fault{"unknown object field", R"({"objects": [{"name": "A", "colour": 1}]})",
              "/objects/0/colour: an object has no field \"colour\""},
        Fault{"wrong value type", R"({"objects": [{"components": [{"$type": "Probe", "count": "7"}]}]})",
              "/objects/0/components/0/count: expected an integer, got a string"},
        Fault{"fraction for an integer",
              R"({"objects": [{"components": [{"$type": "Probe", "count": 1.5}]}]})",
              "/objects/0/components/0/count: expected an integer, got 1.5"},
        Fault{"short vector", R"({"objects": [{"position": [1, 2]}]})",
              "/objects/0/position: expected an array of 3 numbers"},
        Fault{"unknown enum name", R"({"objects": [{"components": [{"$type": "Probe", "mood": "Happy"}]}]})",
              "/objects/0/components/0/mood: unknown Mood value \"Happy\""},
        Fault{"unknown enum number", R"({"objects": [{"components": [{"$type": "Probe", "mood": 2}]}]})",
              "/objects/0/components/0/mood: unknown Mood value 2"},
        Fault{
            "reference to nothing",
            R"({"objects": [{"name": "A", "components": [{"$type": "Probe", "other": {"ref": "/A/Ghost"}}]}]})",
            "/objects/0/components/0/other: no object at \"/A/Ghost\""},
        Fault{
            "reference to an object without the component",
            R"({"objects": [{"name": "A", "components": [{"$type": "Probe", "peer": {"ref": "/B"}}]}, {"name": "B"}]})",
            "/objects/0/components/0/peer: /B has no component Probe"},
        Fault{"nested list element",
              R"({"objects": [{"components": [{"$type": "Probe", "ranges": [{}, {"max": true}]}]}]})",
              "/objects/0/components/0/ranges/1/max: expected a number, got a boolean"},
        Fault{"missing asset",
              R"({"objects": [{"components": [{"$type": "Probe", "data": {"asset": "Data/none"}}]}]})",
              "/objects/0/components/0/data: no resource \"Data/none\""},
        Fault{"unknown bound method",
              R"({"objects": [{"name": "A", "components": [{"$type": "Probe",
                 "onFire": [{"target": {"ref": "/A"}, "component": "Probe", "method": "Nope"}]}]}]})",
              "/objects/0/components/0/onFire/0/method: Probe has no method \"Nope\""},
        Fault{"bound target without the component",
              R"({"objects": [{"name": "A", "components": [{"$type": "Probe",
                 "onFire": [{"target": {"ref": "/B"}, "component": "Probe", "method": "Hit"}]}]}, {"name": "B"}]})",
              "/objects/0/components/0/onFire/0/target: /B has no Probe"},
        Fault{"a transform as a component", R"({"objects": [{"components": [{"$type": "Transform"}]}]})",
              "/objects/0/components/0/$type: the transform is given by"},
        Fault{"too deep",
              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]",
              "line 1, column 129: nested more than 128 levels deep"},
        Fault{"number no double holds", R"({"objects": [{"position": [0, 1e400, 0]}]})",
              "line 1, column 31: bad JSON: the number 1e400 is too large"},
        Fault{"key twice", R"({"objects": [{"name": "A", "name": "B"}]})",
              "line 1, column 28: /objects/0/name: a key appears twice in one object"},
        Fault{"float field too large",
              R"({"objects": [{"components": [{"$type": "Probe", "speed": 1e39}]}]})",
              "/objects/0/components/0/speed: 1e+39 is too large for a float"},
        Fault{"vector element too large", R"({"objects": [{"position": [0, -1e39, 0]}]})",
              "/objects/0/position/1: -1e+39 is too large for a float"},
        Fault{"colour element too large",
              R"({"objects": [{"components": [{"$type": "Probe", "tint": [1, 1, 1, 1e300]}]}]})",
              "/objects/0/components/0/tint/3: 1e+300 is too large for a float"},
        Fault{"bound argument too large",
              R"({"objects": [{"name": "A", "components": [{"$type": "Probe",
                 "onFire": [{"target": {"ref": "/A"}, "component": "Probe", "method": "Hit", "argument": 1e300}]}]}]})",
              "/objects/0/components/0/onFire/0/argument: integer out of range: 1e+300"},
        Fault{"bound integer argument too large",
              R"({"objects": [{"name": "A", "components": [{"$type": "Probe",
                 "onFire": [{"target": {"ref": "/A"}, "component": "Probe", "method": "Hit", "argument": 4294967296}]}]}]})",
              "/objects/0/components/0/onFire/0/argument: integer out of range: 4294967296"},
        Fault{"reference without the leading slash",
              R"({"objects": [{"name": "A", "components": [{"$type": "Probe", "other": {"ref": "A"}}]}]})",
              "/objects/0/components/0/other: \"A\" is not an object path"},
        Fault{
            "reference with an empty part",
            R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"$type": "Probe", "other": {"ref": "/A//B"}}]}]})",
            "/objects/0/components/0/other: \"/A//B\" is not an object path"},
        Fault{"reference ending in a slash",
              R"({"objects": [{"name": "A", "components": [{"$type": "Probe", "other": {"ref": "/A/"}}]}]})",
              "/objects/0/components/0/other: \"/A/\" is not an object path"}),
    [](const ::testing::TestParamInfo<Fault>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "bad JSON"
        // becomes "bad_JSON". The cast to unsigned char is needed because std::isalnum is
        // undefined for negative char values.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The example of docs/content-format.md is loaded and played, so the document cannot drift from the
// loader.
TEST(ContentFormatDoc, ExampleSceneLoadsAndPlays) {
    // This test doesn't use the fixture, so it registers the types its scene needs and makes its
    // own runner.
    demo::RegisterDemoTypes();
    std::ifstream in(std::string(YW_SOURCE_DIR) + "/docs/content-format.md");
    ASSERT_TRUE(in) << "docs/content-format.md is missing";
    std::stringstream s;
    s << in.rdbuf();
    const std::string doc = s.str();
    // The page's one whole scene, marked as such for the documentation's own test.
    const std::string fence = "```json scene\n";
    // The inner search skips earlier blocks by starting at the heading. If the heading is missing
    // it returns npos, the outer search then also returns npos, and the ASSERT below catches both
    // cases.
    const auto begin = doc.find(fence, doc.find("## A complete example"));
    ASSERT_NE(begin, std::string::npos) << "the example is a block marked " << fence;
    // Starts after the opening fence and stops at the newline before the closing one. With the
    // fence's 14 characters, a begin of 100 and an end of 500 give a substring from 114 with
    // length 386.
    const auto end = doc.find("\n```", begin + fence.size());
    ASSERT_NE(end, std::string::npos);
    const std::string example = doc.substr(begin + fence.size(), end - begin - fence.size());

    HeadlessRunner run;
    // The content folder has to be open before the text is parsed, because asset references are
    // resolved during loading and one that isn't found refuses the scene.
    ASSERT_TRUE(run.OpenContent(YW_CONTENT_DIR).ok());
    auto scene = engine::LoadSceneText(example, "docs/content-format.md");
    ASSERT_TRUE(scene.ok()) << scene.message();
    // Capturing starts before the scene is set, so messages logged as it starts up are kept too.
    engine::LogCapture log;
    run.SetScene(std::move(scene).value());
    // The tap comes before the three seconds are run, so the simulated frames can see it; the log
    // must then report exactly one press.
    run.Tap(engine::Key::Space);
    run.RunFor(3.0);
    EXPECT_TRUE(log.Contains("Walker reached Flag"));
    EXPECT_TRUE(log.Contains("presses is 1"));
    run.SetScene(nullptr);
}

}  // namespace
}  // namespace content_test
