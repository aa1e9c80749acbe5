// Saves that outlive story edits: a save made by playing the shipped farm, and a copy of the shipped
// content from which the author removed an event and a quest. yw-save check --content names exactly
// those, yw-save prune drops them and nothing else, and the game plays on from the pruned save.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/check/SaveOrphans.h"
#include "narrative/save/SaveFormat.h"
#include "tests/narrative/save/MonoPeer.h"
#include "tests/support/ReadFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

yw_test::ProgramResult SaveTool(std::vector<std::string> args) {
    args.insert(args.begin(), YW_SAVE_TOOL);
    return yw_test::RunProgram(std::move(args));
}

yw_test::ProgramResult Runner(std::vector<std::string> args) {
    args.insert(args.begin(), YW_RUN_TOOL);
    return yw_test::RunProgram(std::move(args));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void Put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

/// Every file under `dir` with its bytes: what a refusal must leave exactly as it was.
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files.emplace_back(e.path().string(), e.is_regular_file() ? yw_test::ReadFile(e.path()) : "");
    std::sort(files.begin(), files.end());
    return files;
}

bool RemoveObjectNamed(json& objects, const std::string& name) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->value("name", "") == name) {
            objects.erase(it);
            return true;
        }
        if (it->contains("children") && RemoveObjectNamed((*it)["children"], name)) return true;
    }
    return false;
}

// The story saved once by playing the farm, and two copies of the shipped content: one as shipped, and
// one without the crows' event (the only farm event with an id, so its starts are saved) and without
// the automatic quest "Go to farm area" (a definition nothing else names).
class SaveOrphans : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = new yw_test::TempFolder("yw-orphans");
        const fs::path root = temp_->path();
        fs::copy(YW_CONTENT_DIR, root / "shipped", fs::copy_options::recursive);
        fs::copy(YW_CONTENT_DIR, root / "edited", fs::copy_options::recursive);
        const fs::path farm = root / "edited" / "Scenes" / "Farm.json";
        json scene = json::parse(yw_test::ReadFile(farm));
        removed_event_ = RemoveObjectNamed(scene["objects"], "Crows");
        Put(farm, scene.dump(1));
        removed_quest_ = fs::remove(root / "edited" / "Resources" / "Quests" / "farm.json");

        fs::create_directory(root / "played");
        played_ =
            Runner({"--content", (root / "shipped").string(), "--scene", "Farm", "--script",
                    std::string(YW_CONTENT_DIR) + "/scripts/farm.input", "--seconds", "35", "--seed", "1",
                    "--locale", "en-US", "--data-dir", (root / "played").string(), "--save", "slot1"});
    }
    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(removed_event_ && removed_quest_);
        ASSERT_EQ(played_.exit_code, 0) << played_.err;
        ASSERT_TRUE(fs::exists(played_save()));
        // Each test has a data folder of its own, settings and all, with the played save in it.
        fs::copy(root() / "played", data_, fs::copy_options::recursive);
    }

    static fs::path root() { return temp_->path(); }
    static fs::path shipped() { return root() / "shipped"; }
    static fs::path edited() { return root() / "edited"; }
    static fs::path played_save() { return root() / "played" / "slot1.yw"; }

    /// The record as JSON with `edit` applied, written by `yw-save write` as `name`: what the game's
    /// writer makes of that record.
    fs::path Written(const fs::path& save, const std::string& name, void (*edit)(json&),
                     const std::vector<std::string>& options = {}) {
        auto dump = SaveTool({"dump", save.string()});
        EXPECT_EQ(dump.exit_code, 0) << dump.err;
        json record = json::parse(dump.out);
        edit(record);
        const fs::path json_file = dir_ / (name + ".json");
        Put(json_file, record.dump());
        std::vector<std::string> args{"write", json_file.string(), (dir_ / name).string()};
        args.insert(args.end(), options.begin(), options.end());
        auto write = SaveTool(args);
        EXPECT_EQ(write.exit_code, 0) << write.err;
        return dir_ / name;
    }

    static void WithoutTheRemovedIds(json& record) {
        record["trigger_counts"].erase("farm_crows");
        record["trigger_interval"].erase("farm_crows");
        record["quests_status"].erase("farm");
    }
    static void AsItIs(json&) {}

    static inline yw_test::TempFolder* temp_ = nullptr;
    static inline yw_test::ProgramResult played_{-1, "", ""};
    static inline bool removed_event_ = false, removed_quest_ = false;

    yw_test::TempFolder test_temp_{"yw-orphans-test"};
    const fs::path dir_ = test_temp_.path();
    const fs::path data_ = dir_ / "data";
    const fs::path save_ = data_ / "slot1.yw";
};

TEST_F(SaveOrphans, TheListingNamesWhatTheContentNoLongerDefinesAndNothingElse) {
    auto record = Yarnwick::SaveFormat::ReadFile(save_);
    ASSERT_TRUE(record.ok()) << record.message();
    // The play really kept the removed ids: the crows' starts and the completed farm quest.
    const int crows = (*record)->GetTriggerCount("farm_crows");
    ASSERT_GT(crows, 0);
    ASSERT_TRUE((*record)->IsQuestCompleted("farm"));

    int scene_files = 0;
    for (const auto& e : fs::directory_iterator(edited() / "Scenes"))
        scene_files += e.path().extension() == ".json";
    const std::string s = save_.string();
    const std::string indexed = " (" + std::to_string(scene_files) + " scenes, ";

    auto listed = SaveTool({"check", "--content", edited().string(), s});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    const std::vector<std::string> lines = Lines(listed.out);
    ASSERT_EQ(lines.size(), 4u) << listed.out;
    EXPECT_THAT(lines[0], HasSubstr(s + ": a valid save of \"slot1\""));
    EXPECT_EQ(lines[1], s + ": event \"farm_crows\" (started " + std::to_string(crows) +
                            (crows == 1 ? " time" : " times") + "): not in the content");
    EXPECT_EQ(lines[2], s + ": quest \"farm\" (completed): not in the content");
    EXPECT_THAT(lines[3], HasSubstr(s + ": 1 event, 1 quest, 0 actors not in the content" + indexed));

    auto unchanged = SaveTool({"check", "--content", shipped().string(), s});
    EXPECT_EQ(unchanged.exit_code, 0) << unchanged.err;
    EXPECT_THAT(
        Lines(unchanged.out),
        ElementsAre(lines[0], HasSubstr(s + ": 0 events, 0 quests, 0 actors not in the content" + indexed)));
    EXPECT_EQ(yw_test::ReadFile(save_), yw_test::ReadFile(played_save()));  // checking writes nothing
}

TEST_F(SaveOrphans, PruneDropsThemWritesTheRestAsTheGameWouldAndTheGamePlaysOn) {
    const std::string s = save_.string();
    auto pruned = SaveTool({"prune", "--content", edited().string(), s});
    ASSERT_EQ(pruned.exit_code, 0) << pruned.err;
    const std::vector<std::string> lines = Lines(pruned.out);
    ASSERT_EQ(lines.size(), 3u) << pruned.out;
    EXPECT_THAT(lines[0], HasSubstr(s + ": dropped event \"farm_crows\" (started "));
    EXPECT_EQ(lines[1], s + ": dropped quest \"farm\" (completed)");
    EXPECT_EQ(lines[2], s + ": dropped 1 event, 1 quest, 0 actors (3 map entries); the rest of the record is "
                            "as it was");

    // Byte for byte what the writer makes of the record without those three entries.
    EXPECT_EQ(yw_test::ReadFile(save_),
              yw_test::ReadFile(Written(played_save(), "expected.yw", WithoutTheRemovedIds)));

    auto check = SaveTool({"check", "--content", edited().string(), s});
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_THAT(check.out, HasSubstr(s + ": 0 events, 0 quests, 0 actors not in the content"));

    // The reference formatter reads it, to the record we read.
    auto ours = SaveTool({"dump", s});
    ASSERT_EQ(ours.exit_code, 0) << ours.err;
    auto mono = Yarnwick::testing::RunPeer({"dump", s});
    ASSERT_EQ(mono.exit_code, 0) << mono.err;
    json a = json::parse(ours.out), b = json::parse(mono.out);
    for (const char* member : {"time"})
        EXPECT_EQ(a[member].get<float>(), b[member].get<float>());
    for (const char* map : {"trigger_interval", "custom_values_float"})
        for (auto& [key, value] : a[map].items())
            EXPECT_EQ(value.get<float>(), b[map][key].get<float>()) << map << "/" << key;
    for (const char* member : {"time", "trigger_interval", "custom_values_float"}) {
        a.erase(member);
        b.erase(member);
    }
    EXPECT_EQ(a, b);

    // The edited game starts from it and its journal shows the quests that remain.
    const fs::path script = dir_ / "journal.input";
    Put(script, "at 1.0 tap J\nat 1.5 tap UpArrow\n");
    auto run = Runner({"--content", edited().string(), "--data-dir", data_.string(), "--scene", "Village",
                       "--script", script.string(), "--seconds", "2", "--trace", "--seed", "1", "--locale",
                       "en-US"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("Error Loading Data")));
    EXPECT_THAT(
        run.out,
        HasSubstr("journal /UI/Journal filter=None: \"Three eggs\" [completed]; \"Eggs for the mill\" "
                  "[completed]\n"));

    // A second prune finds nothing and leaves the file as it is.
    const std::string before = yw_test::ReadFile(save_);
    auto again = SaveTool({"prune", "--content", edited().string(), s});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr(s + ": nothing to drop"));
    EXPECT_EQ(yw_test::ReadFile(save_), before);
}

// A file of the reference formatter's own layout, or one naming another script library, comes out as
// our writer writes that record under the library name the file had.
TEST_F(SaveOrphans, PruneKeepsTheLibraryTheFileNamed) {
    const fs::path json_file = dir_ / "record.json";
    auto dump = SaveTool({"dump", save_.string()});
    ASSERT_EQ(dump.exit_code, 0);
    Put(json_file, dump.out);
    const fs::path mono = dir_ / "mono.yw";
    auto write = Yarnwick::testing::RunPeer({"write", json_file.string(), mono.string()});
    ASSERT_EQ(write.exit_code, 0) << write.err;
    const fs::path other = Written(save_, "other.yw", AsItIs, {"--library", "Bibliothèque"});
    const fs::path comma = Written(save_, "comma.yw", AsItIs, {"--library", "Game, Scripts"});

    struct Case {
        fs::path file;
        std::vector<std::string> library;
    } cases[] = {{mono, {}}, {other, {"--library", "Bibliothèque"}}, {comma, {"--library", "Game, Scripts"}}};
    for (const Case& c : cases) {
        auto pruned = SaveTool({"prune", "--content", edited().string(), c.file.string()});
        ASSERT_EQ(pruned.exit_code, 0) << pruned.err;
        EXPECT_EQ(yw_test::ReadFile(c.file),
                  yw_test::ReadFile(Written(save_, "expected-" + c.file.filename().string(),
                                            WithoutTheRemovedIds, c.library)))
            << c.file;
    }
}

// A save that does not read, content that does not load whole, a target that is not a save file: each
// is refused with the reason, and nothing in the folder changes (no temporary file is left either).
TEST_F(SaveOrphans, RefusalsLeaveEveryFileAsItWas) {
    const std::string bytes = yw_test::ReadFile(save_);
    Put(data_ / "cut.yw", bytes.substr(0, bytes.size() / 2));
    std::string flipped = bytes;
    flipped[0x11] = '\x7f';  // the library record's type
    Put(data_ / "flipped.yw", flipped);
    fs::create_directory(data_ / "folder.yw");
    const fs::path broken = dir_ / "broken";
    fs::copy(edited(), broken, fs::copy_options::recursive);
    Put(broken / "Scenes" / "Village.json",
        "{ \"objects\": [ { \"name\": \"Gate\", \"components\": [ { \"$type\": "
        "\"NoSuchThing\" } ] } ] }");
    const std::string c = edited().string(), s = save_.string();

    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"prune", "--content", c, (data_ / "cut.yw").string()}, "not a valid save"},
        {{"prune", "--content", c, (data_ / "flipped.yw").string()}, "not a valid save"},
        {{"check", "--content", c, (data_ / "cut.yw").string()}, "not a valid save"},
        {{"prune", "--content", c, (data_ / "folder.yw").string()}, "not a regular file"},
        {{"prune", "--content", c, (data_ / "missing.yw").string()}, "cannot open"},
        {{"prune", "--content", broken.string(), s}, "Village.json"},
        {{"check", "--content", broken.string(), s}, "Village.json"},
        {{"prune", "--content", (dir_ / "nowhere").string(), s}, "nowhere"},
        {{"prune", s}, "--content is required"},
    };
    for (const Case& k : cases) {
        const auto before = Snapshot(data_);
        auto r = SaveTool(k.args);
        EXPECT_EQ(r.exit_code, 1) << k.args.back() << ": " << r.out << r.err;
        EXPECT_THAT(r.out + r.err, HasSubstr(k.message)) << k.args[2];
        EXPECT_EQ(Snapshot(data_), before) << k.args[2] << " " << k.args.back();
    }
}

// The record's keys against an index made by hand: quest progress goes with the quest that owns it,
// and ids that would break a line are quoted.
TEST(SaveOrphanRules, ProgressGoesWithItsQuestAndOnlyOrphanedEntriesAreDropped) {
    check::StoryIndex index;
    index.events = {"a"};
    index.quests = {"q", "x-y"};
    index.actors = {"bram"};
    Yarnwick::NarrativeData record("slot");
    record.trigger_counts = {{"a", 1}, {"gone", 2}, {"say \"hi\"\n", 3}};
    record.trigger_interval = {{"a", 1.0f}, {"gone", 5.0f}, {"only-interval", 2.0f}};
    record.quests_status = {{"q", 1}, {"old", 3}, {"old-x", 1}};
    record.quests_progress = {{"q-found", 1}, {"q-x-1", 2},   {"x-y-z", 1},
                              {"old-n", 4},   {"old-x-m", 5}, {"lost-k", 6}};
    record.actor_values = {{"bram", 1}, {"rosa", 2}};
    record.custom_values_int.reset();

    const check::SaveOrphans orphans = check::FindOrphans(record, index);
    EXPECT_THAT(
        check::Describe(orphans),
        ElementsAre("event \"gone\" (started 2 times)",
                    "event \"only-interval\" (a last start time, no start count)",
                    "event \"say \\\"hi\\\"\\n\" (started 3 times)",
                    "quest \"old\" (failed, 1 progress entry)", "quest \"old-x\" (active, 1 progress entry)",
                    "quest progress \"lost-k\"", "actor \"rosa\" (relation 2)"));
    EXPECT_EQ(check::Counts(orphans), "3 events, 2 quests, 1 progress entry of no quest, 1 actor");
    EXPECT_EQ(orphans.entries(), 10u);

    Yarnwick::NarrativeData expected = record;
    expected.trigger_counts = {{"a", 1}};
    expected.trigger_interval = {{"a", 1.0f}};
    expected.quests_status = {{"q", 1}};
    expected.quests_progress = {{"q-found", 1}, {"q-x-1", 2}, {"x-y-z", 1}};
    expected.actor_values = {{"bram", 1}};
    check::DropOrphans(record, orphans);
    EXPECT_EQ(record, expected);
    EXPECT_FALSE(record.custom_values_int.has_value());  // a null map stays null
}

}  // namespace
