// The author's check of a content folder: the shipped content passes, faults planted in a copy are
// each reported at their place, unknown names get the nearest known one, and damaged files stop
// nothing.
#include "apps/check/ContentCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "tests/engine/content/ContentBundle.h"
#include "tests/support/ReadFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::vector<check::Finding> Errors(const check::ContentReport& r) {
    std::vector<check::Finding> out;
    for (const check::Finding& f : r.findings)
        if (f.severity == check::Severity::Error) out.push_back(f);
    return out;
}

std::string Lines(const std::vector<check::Finding>& findings) {
    std::string out;
    for (const check::Finding& f : findings)
        out += check::Format(f) + "\n";
    return out;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Replaces the first `from` in `file` by `to`; the 1-based line of the change and the column of `key`
// on that line, where the finding must point.
std::pair<int, int> Plant(const fs::path& file, const std::string& from, const std::string& to,
                          const std::string& key) {
    std::string text = yw_test::ReadFile(file);
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return {0, 0};
    text.replace(at, from.size(), to);
    Write(file, text);
    const std::size_t line_start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const std::size_t key_at = text.find(key, line_start);
    return {static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1,
            static_cast<int>(key_at - line_start) + 1};
}

TEST(ContentCheck, TheShippedContentHasNoFaults) {
    const check::ContentReport r = check::CheckContent(YW_CONTENT_DIR);
    EXPECT_EQ(Lines(Errors(r)), "");
    // Every scene and resource, not only those the build list reaches.
    EXPECT_GT(r.files_checked, 60);

    const auto run = yw_test::RunProgram({YW_RUN_TOOL, "--check", "--content", YW_CONTENT_DIR});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("0 files refused"));
    EXPECT_THAT(run.out, Not(HasSubstr(": error: ")));
}

// One fault each in a scene, a template and a data asset of a copy of the shipped content: all three
// are found, each in its file at the line and column of its key, and the files that use the refused
// template and asset are refused at their reference.
TEST(ContentCheck, FaultsInThreeFilesAreEachReportedAtTheirPlace) {
    yw_test::TempFolder dir("yw-check-planted");
    const fs::path root = dir.path() / "content";
    fs::copy(YW_CONTENT_DIR, root, fs::copy_options::recursive);
    const auto scene = Plant(root / "Scenes/Farm.json", "\"AtStart\"", "\"AtStrat\"", "\"trigger_type\"");
    const auto tmpl =
        Plant(root / "Resources/Templates/Spark.json", "\"Lifetime\"", "\"Lifetme\"", "\"$type\": \"Lifetme");
    const auto asset =
        Plant(root / "Resources/Quests/lamp.json", "\"sort_order\"", "\"sort_ordr\"", "\"sort_ordr\"");
    ASSERT_GT(scene.first, 0);
    ASSERT_GT(tmpl.first, 0);
    ASSERT_GT(asset.first, 0);

    const check::ContentReport r = check::CheckContent(root);
    const std::vector<check::Finding> errors = Errors(r);
    auto find = [&](const std::string& file) {
        return std::find_if(errors.begin(), errors.end(), [&](const auto& f) { return f.file == file; });
    };
    const auto where = [](std::pair<int, int> p) {
        return ":" + std::to_string(p.first) + ":" + std::to_string(p.second) + ": error: ";
    };
    ASSERT_NE(find("Scenes/Farm.json"), errors.end()) << Lines(errors);
    EXPECT_THAT(check::Format(*find("Scenes/Farm.json")),
                StartsWith("Scenes/Farm.json" + where(scene) + "/objects/"));
    EXPECT_EQ(find("Scenes/Farm.json")->message,
              "unknown NarrativeEventType value \"AtStrat\" (did you mean \"AtStart\"?)");
    ASSERT_NE(find("Resources/Templates/Spark.json"), errors.end()) << Lines(errors);
    EXPECT_EQ(check::Format(*find("Resources/Templates/Spark.json")),
              "Resources/Templates/Spark.json" + where(tmpl) +
                  "/template/components/1/$type: unknown component type \"Lifetme\" (did you mean "
                  "\"Lifetime\"?)");
    ASSERT_NE(find("Resources/Quests/lamp.json"), errors.end()) << Lines(errors);
    EXPECT_EQ(check::Format(*find("Resources/Quests/lamp.json")),
              "Resources/Quests/lamp.json" + where(asset) +
                  "/sort_ordr: QuestAutoData has no field \"sort_ordr\" (did you mean \"sort_order\"?)");

    // The demo copies the template; the story names the quest.
    ASSERT_NE(find("Scenes/Demo.json"), errors.end()) << Lines(errors);
    EXPECT_THAT(
        find("Scenes/Demo.json")->message,
        StartsWith("uses a refused file: Resources/Templates/Spark.json: /template/components/1/$type"));
    EXPECT_GT(find("Scenes/Demo.json")->line, 0);
    ASSERT_NE(find("Scenes/Story.json"), errors.end()) << Lines(errors);
    EXPECT_THAT(find("Scenes/Story.json")->message,
                StartsWith("uses a refused file: Resources/Quests/lamp.json"));
    // One finding a file, and none for a file left alone.
    for (const check::Finding& f : errors)
        EXPECT_EQ(
            std::count_if(errors.begin(), errors.end(), [&](const auto& g) { return g.file == f.file; }), 1)
            << f.file;
    EXPECT_EQ(find("Resources/Templates/UI.json"), errors.end());
    EXPECT_EQ(r.files_checked, check::CheckContent(YW_CONTENT_DIR).files_checked);

    const auto run = yw_test::RunProgram({YW_RUN_TOOL, "--check", "--content", root.string()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.out,
              Lines(check::CheckContent(root).findings) + "warnings are looked for once every file loads\n" +
                  check::Summary(errors, r.files_checked) + "\n");
    EXPECT_THAT(run.out, HasSubstr(std::to_string(errors.size()) + " files refused"));
}

class Suggestions : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path() / "content";
        Write(root_ / "build.json", R"({"scenes": ["S"]})");
        Write(root_ / "Resources/Templates/Spark.json",
              R"({"template": {"name": "Spark", "components": [{"$type": "Lifetime", "seconds": 1}]}})");
        Write(root_ / "Resources/Quests/lamp.json", R"({"$type": "QuestAutoData", "quest_id": "lamp"})");
    }
    // The scene's refusal as the loader gives it when the scene is played.
    std::string Refusal(const std::string& objects) {
        check::RegisterPlayTypes();
        engine::Resources::UnloadAllForTests();
        auto lib = engine::ContentLibrary::Open(root_);
        if (!lib) return lib.message();
        Write(root_ / "Scenes/S.json", R"({"objects": [)" + objects + "]}");
        auto scene = (*lib)->Load("S");
        return scene ? "" : scene.message();
    }
    yw_test::TempFolder dir_{"yw-check-suggest"};
    fs::path root_;
};

TEST_F(Suggestions, AnUnknownNameGetsTheNearestKnownOneWhenOneIsClose) {
    const auto event = [](const std::string& type) {
        return R"({"name": "Gate", "components": [{"$type": "NarrativeEvent", "trigger_type": ")" + type +
               R"("}]})";
    };
    const struct {
        const char* what;
        std::string objects;
        std::string refusal;  // what the loader says, as before
        std::string hint;     // how it ends now; "" for no suggestion at all
    } cases[] = {
        {"enumeration value, letters swapped", event("AtStrat"),
         R"(unknown NarrativeEventType value "AtStrat")", R"( (did you mean "AtStart"?))"},
        {"enumeration value, in other case", event("atstart"),
         R"(unknown NarrativeEventType value "atstart")", R"( (did you mean "AtStart"?))"},
        {"enumeration value, nothing close", event("Whenever"),
         R"(unknown NarrativeEventType value "Whenever")", ""},
        {"component type", R"({"components": [{"$type": "Lifetme"}]})", R"(unknown component type "Lifetme")",
         R"( (did you mean "Lifetime"?))"},
        {"component type, nothing close", R"({"components": [{"$type": "Zeppelin"}]})",
         R"(unknown component type "Zeppelin")", ""},
        {"field of a component", R"({"components": [{"$type": "Lifetime", "secnds": 2}]})",
         R"(Lifetime has no field "secnds")", R"( (did you mean "seconds"?))"},
        {"field of an object", R"({"nmae": "Gate"})", R"(an object has no field "nmae")",
         R"( (did you mean "name"?))"},
        {"template path", R"({"template": "Templates/Sprak"})", R"(no resource "Templates/Sprak" ()",
         R"( (did you mean "Templates/Spark"?))"},
        {"template path, only the folder in common", R"({"template": "Templates/Bell"})",
         R"(no resource "Templates/Bell" ()", ""},
        {"asset path",
         R"({"components": [{"$type": "NarrativeEffect", "type": "StartQuest", "value_data": {"asset": "Quests/lanp"}}]})",
         R"(no resource "Quests/lanp" ()", R"( (did you mean "Quests/lamp"?))"},
        {"object path",
         R"({"name": "Gate"}, {"name": "Hen", "components": [{"$type": "Walker", "target": {"ref": "/Gaet"}}]})",
         R"(no object at "/Gaet")", R"( (did you mean "/Gate"?))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = Refusal(c.objects);
        EXPECT_THAT(message, HasSubstr(c.refusal));
        if (c.hint.empty()) {
            EXPECT_THAT(message, Not(HasSubstr("did you mean")));
        } else {
            EXPECT_THAT(message, ::testing::EndsWith(c.refusal.back() == '(' ? c.hint : c.refusal + c.hint));
        }
    }
}

// The check gives the same ending, in its finding of the scene.
TEST_F(Suggestions, TheCheckShowsTheSuggestionOfTheLoader) {
    Write(root_ / "Scenes/S.json", R"({"objects": [{"template": "Templates/Sprak"}]})");
    const auto errors = Errors(check::CheckContent(root_));
    ASSERT_EQ(errors.size(), 1u) << Lines(errors);
    EXPECT_THAT(
        check::Format(errors[0]),
        StartsWith("Scenes/S.json:1:15: error: /objects/0/template: no resource \"Templates/Sprak\" ("));
    EXPECT_THAT(errors[0].message, ::testing::EndsWith(") (did you mean \"Templates/Spark\"?)"));
}

// Files that are not JSON, or not whole, among good ones: each is refused at its own place, and every
// other file is still checked.
TEST(ContentCheck, DamagedFilesAmongGoodOnesStopNothing) {
    yw_test::TempFolder dir("yw-check-damaged");
    const fs::path root = dir.path() / "content";
    fs::copy(YW_CONTENT_DIR, root, fs::copy_options::recursive);
    const int before = check::CheckContent(root).files_checked;
    Write(root / "Scenes/Garbage.json", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
    Write(root / "Resources/Templates/Cut.json", R"({"template": {"name": "Cut", "components": [)");
    Write(root / "Resources/Art/fake.png", "not a picture");
    fs::create_directories(root / "Resources/Folder.json");               // a folder where a file is expected
    std::ofstream(root / "Resources/Quests/lamp.json", std::ios::trunc);  // empty
    Write(root / "Resources/Sounds/blip.wav", "RIFF");                    // cut short
    Write(root / "Resources/Sounds/gone.json", R"({"$type": "AudioClip", "file": "Sounds/gone.wav"})");

    const check::ContentReport r = check::CheckContent(root);
    const std::vector<check::Finding> errors = Errors(r);
    std::vector<std::string> files;
    for (const check::Finding& f : errors)
        files.push_back(f.file);
    EXPECT_THAT(files, ::testing::IsSupersetOf({"Scenes/Garbage.json", "Resources/Templates/Cut.json",
                                                "Resources/Art/fake.png", "Resources/Quests/lamp.json",
                                                "Resources/Sounds/blip.wav", "Resources/Sounds/gone.json"}))
        << Lines(errors);
    for (const check::Finding& f : errors) {
        if (f.file == "Scenes/Garbage.json" || f.file == "Resources/Templates/Cut.json") {
            EXPECT_GT(f.line, 0) << check::Format(f);
            EXPECT_THAT(f.message, HasSubstr("bad JSON")) << check::Format(f);
        }
    }
    for (const check::Finding& f : errors) {
        // The sound file's own fault is at its byte; the clip that names a missing one, at its field.
        if (f.file == "Resources/Sounds/blip.wav") {
            EXPECT_THAT(f.message, StartsWith("byte ")) << check::Format(f);
        }
        if (f.file == "Resources/Sounds/gone.json") {
            EXPECT_EQ(
                check::Format(f),
                "Resources/Sounds/gone.json:1:24: error: /file: no such sound file \"Sounds/gone.wav\"");
        }
    }
    EXPECT_EQ(r.files_checked, before + 4);
}

// The content fuzzer's corpus and findings, each unpacked into a folder of its own: the check ends,
// and each of its findings names a file of the folder.
TEST(ContentCheck, TheContentFuzzersInputsAreCheckedToTheEnd) {
    std::vector<fs::path> inputs;
    for (const char* folder : {"fuzz/corpus/content", "fuzz/regressions/content"})
        for (const auto& e : fs::directory_iterator(fs::path(YW_SOURCE_DIR) / folder))
            if (e.path().extension() == ".content") inputs.push_back(e.path());
    ASSERT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        yw_test::TempFolder dir("yw-check-fuzz");
        content_test::WriteBundle(yw_test::ReadFile(input), dir.path());
        const check::ContentReport r = check::CheckContent(dir.path());
        EXPECT_GT(r.files_checked, 0);
        for (const check::Finding& f : r.findings) {
            std::error_code ec;
            EXPECT_TRUE(fs::exists(dir.path() / f.file, ec) || f.file == "build.json") << check::Format(f);
        }
    }
}

}  // namespace
