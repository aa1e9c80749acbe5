// The save-file tool as a user runs it: dump, write and check, and clear refusals of bad input.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MonoPeer.h"
#include "narrative/save/SaveJson.h"
#include "tests/support/TempFolder.h"

namespace Yarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::RunProgram;

// Fixture that gives each test a temporary folder and runs the real tool as a separate process, so
// exit codes and printed text are judged as a user would see them.
class SaveTool : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no file is written relative to an empty path.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    fs::path Put(const std::string& name, const std::string& content) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to the tool.
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return dir_ / name;
    }
    static testing::PeerResult Tool(std::vector<std::string> args) {
        // The program path goes in front, so callers list just the tool's own arguments.
        args.insert(args.begin(), YW_SAVE_TOOL);
        return RunProgram(std::move(args));
    }
    yw_test::TempFolder temp_{"yw-save-tool"};
    // Initialised from temp_, so it must stay declared after it.
    const fs::path dir_ = temp_.path();
};

// Holds values that are easy to lose in a round trip: a null map beside empty ones, null strings,
// an escaped letter and an infinity written as text.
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
    // Both sides are parsed first, so spacing, key order and escaping may differ while a changed
    // value still fails.
    EXPECT_EQ(nlohmann::json::parse(dump.out), nlohmann::json::parse(kRecord));
    auto check = Tool({"check", save.string()});
    EXPECT_EQ(check.exit_code, 0);
    // The three map entries are t1, x and k; the null map and the empty ones add nothing.
    EXPECT_THAT(check.out, HasSubstr("a valid save of \"slot1\" (1 history entries, 3 map entries)"));
}

TEST_F(SaveTool, BadInputIsRefusedWithAReasonNeverACrash) {
    const fs::path good = dir_ / "good.yw";
    ASSERT_EQ(Tool({"write", Put("in.json", kRecord).string(), good.string()}).exit_code, 0);
    std::ifstream in(good, std::ios::binary);
    // The whole valid save, kept so that a case below can cut it in half.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});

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
        {{"frobnicate"}, ""},
    };
    for (const auto& c : cases) {
        auto r = Tool(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args[0] << ": " << r.err;
        // Both streams are joined, so the test does not fix which one carries the message.
        EXPECT_THAT(r.out + r.err, HasSubstr(c.message)) << c.args[0];
    }
    // Both refused write cases name this same target, so one look after the loop covers them.
    EXPECT_FALSE(fs::exists(dir_ / "x.yw"));  // a refused write writes nothing
}

}  // namespace
}  // namespace Yarnwick
