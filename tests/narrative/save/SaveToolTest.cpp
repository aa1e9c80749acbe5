// The save-file tool as a user runs it: dump, write and check, and clear refusals of bad input.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MonoPeer.h"
#include "engine/content/FileReader.h"
#include "engine/storage/FileIO.h"
#include "narrative/save/SaveJson.h"
#include "tests/support/TempFolder.h"

namespace Yarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::RunProgram;

// Each test runs the save-file tool as a separate process and judges it by its exit code, its
// captured output and the files it leaves in a temporary folder. Inputs go into that folder first,
// and the tool is then given their paths. Where a test needs a valid save, the tool's own write
// command makes it from one shared JSON record, so dump and check read what write produced.
// Refusals are tested from both sides: the message must name the reason, and the target must be
// absent or unchanged.
class SaveTool : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty folder path, the names
    // joined to it would be relative and the files would land in the working directory.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    fs::path Put(const std::string& name, const std::string& content) {
        // The unnamed stream closes at the end of this statement, so the content is on file before
        // the tool opens it. Writing a std::string keeps NUL bytes inside the content.
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return dir_ / name;
    }
    static testing::PeerResult Tool(std::vector<std::string> args) {
        args.insert(args.begin(), YW_SAVE_TOOL);
        return RunProgram(std::move(args));
    }
    // Must stay declared before dir_, which is initialised from it.
    yw_test::TempFolder temp_{"yw-save-tool"};
    const fs::path dir_ = temp_.path();
};

constexpr const char* kRecord = R"({
  "filename": "slot1", "version": "1.0", "last_save": {"ticks": 638500000000000000, "kind": "Local"},
  "time": 0.1, "dialogue_history": [["hero", null, "Hi \u00e9"]], "trigger_counts": {"t1": 2},
  "trigger_interval": {}, "quests_status": null, "quests_progress": {}, "custom_values_int": {},
  "custom_values_float": {"x": "-Infinity"}, "custom_values_str": {"k": null}, "actor_values": {}
})";

TEST_F(SaveTool, WriteThenDumpGivesTheRecordBackAndCheckAcceptsIt) {
    const fs::path json = Put("in.json", kRecord);
    const fs::path save = dir_ / "slot1.yw";
    auto write = Tool({"write", json.string(), save.string()});
    ASSERT_EQ(write.exit_code, 0) << write.err;
    auto dump = Tool({"dump", save.string()});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    // Comparing parsed values ignores spacing and key order but not digits: a float 0.1 printed as
    // a double, 0.10000000149011612, would fail.
    EXPECT_EQ(nlohmann::json::parse(dump.out), nlohmann::json::parse(kRecord));
    auto check = Tool({"check", save.string()});
    EXPECT_EQ(check.exit_code, 0);
    // The three map entries are t1, x and k, so a key with a null value counts too.
    EXPECT_THAT(check.out, HasSubstr("a valid save of \"slot1\" (1 history entries, 3 map entries)"));
}

TEST_F(SaveTool, BadInputIsRefusedWithAReasonNeverACrash) {
    const fs::path good = dir_ / "good.yw";
    ASSERT_EQ(Tool({"write", Put("in.json", kRecord).string(), good.string()}).exit_code, 0);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});

    // The NUL strings pass an explicit length because a plain literal would end at the NUL. In the
    // second, {"filename": fills 12 columns, which puts the NUL at 13. The empty message matches
    // any output, so that row tests only the exit code.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"check", Put("empty.yw", "").string()}, "not a valid save"},
        {{"check", Put("cut.yw", bytes.substr(0, bytes.size() / 2)).string()}, "not a valid save"},
        {{"check", (dir_ / "missing.yw").string()}, "cannot open"},
        {{"dump", Put("text.yw", "hello").string()}, "byte"},
        {{"write", Put("bad.json", "{\"filename\": ").string(), (dir_ / "x.yw").string()}, "bad JSON"},
        {{"write", Put("wrong.json", "{\"filename\": 3}").string(), (dir_ / "x.yw").string()},
         "/version: missing"},
        {{"write", Put("nul.json", std::string(kRecord) + std::string("\0{\"x\": 1}", 9)).string(),
          (dir_ / "x.yw").string()},
         "line 6, column 2: bad JSON: a NUL byte"},
        {{"write", Put("nul-inside.json", std::string("{\"filename\":\0 3}", 16)).string(),
          (dir_ / "x.yw").string()},
         "line 1, column 13: bad JSON: a NUL byte"},
        {{"write", Put("bad-library.json", kRecord).string(), (dir_ / "x.yw").string(), "--library",
          "Game\xff\xfeScripts"},
         "--library: not valid UTF-8"},
        {{"frobnicate"}, ""},
    };
    for (const auto& c : cases) {
        auto r = Tool(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args[0] << ": " << r.err;
        EXPECT_THAT(r.out + r.err, HasSubstr(c.message)) << c.args[0];
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.yw"));  // a refused write writes nothing
}

// The JSON that dump prints of a large save is larger than the file; the input may be as large as a save.
TEST_F(SaveTool, JsonInputOverItsSizeLimitIsRefusedBeforeItIsRead) {
    const fs::path json = dir_ / "huge.json";
    std::ofstream(json).close();
    // One byte over is the smallest size to refuse. The file reads as zeros, so a parser reaching
    // it would complain of something other than size.
    fs::resize_file(json, kMaxSaveJsonBytes + 1);  // sparse: no disk
    auto r = Tool({"write", json.string(), (dir_ / "x.yw").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr(json.string() + ": too large (" + std::to_string(kMaxSaveJsonBytes + 1) +
                                 " bytes; at most "));
    EXPECT_FALSE(fs::exists(dir_ / "x.yw"));
}

TEST_F(SaveTool, ALibraryNameOutsideAsciiIsWrittenAndChecked) {
    const fs::path save = dir_ / "slot1.yw";
    auto write =
        Tool({"write", Put("in.json", kRecord).string(), save.string(), "--library", "Bibliothèque"});
    ASSERT_EQ(write.exit_code, 0) << write.err;
    auto check = Tool({"check", save.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}

// A FIFO or a device under the target's name is someone else's: replacing it with a file would
// break whatever reads it.
TEST_F(SaveTool, ATargetThatIsNotARegularFileIsLeftAlone) {
    const fs::path fifo = dir_ / "pipe.yw";
    // Nothing reads this FIFO, so a tool that simply opened it for writing would block instead of
    // failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto r = Tool({"write", Put("in.json", kRecord).string(), fifo.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr(fifo.string() + " is not a regular file"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Writers killed part-way leave their temporary files; a write cleans up after them as the game's own
// save does, and leaves a live writer's file and other names' files alone.
TEST_F(SaveTool, WritingRemovesWhatKilledWritersLeftButNotALiveWritersFile) {
    const fs::path save = dir_ / "slot1.yw";
    const std::string left[] = {".slot1.yw.tmp-0123456789abcdef", ".slot1.yw.tmp-fedcba9876543210",
                                ".slot1.yw.tmp-4242-7"};
    for (const std::string& name : left)
        Put(name, "half a save");
    const fs::path other = Put(".slot2.yw.tmp-0123456789abcdef", "another name's");
    // Stays in scope to the end of the test, so this writer is still live while the tool writes
    // the same target.
    auto live = engine::AtomicFile::Create(save);
    ASSERT_TRUE(live.ok()) << live.message();
    std::vector<fs::path> live_files;
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        // The live file's name is not known in advance, so it is found by elimination: a temporary
        // name for slot1.yw that the test did not plant.
        if (engine::AtomicFile::IsTemporaryName(name, "slot1.yw") &&
            std::find(std::begin(left), std::end(left), name) == std::end(left))
            live_files.push_back(e.path());
    }
    // Fatal, because front() below needs an element.
    ASSERT_EQ(live_files.size(), 1u);

    auto r = Tool({"write", Put("in.json", kRecord).string(), save.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& name : left)
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(live_files.front()));
    EXPECT_EQ(Tool({"check", save.string()}).exit_code, 0);
}

}  // namespace
}  // namespace Yarnwick
