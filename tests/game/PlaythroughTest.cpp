// The shipped game played from its first screen by the headless runner, as scripts/play plays it: the
// transcript is the reviewed one and the same on every fresh data folder, the save it leaves is one the
// save tool accepts, and the next start goes on from it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/ReadFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kContent = YW_CONTENT_DIR;

/// yw-run with the playthrough's fixed options on `data`.
yw_test::ProgramResult Play(const std::string& script, const char* seconds, const fs::path& data) {
    return yw_test::RunProgram({YW_RUN_TOOL, "--script", (kContent / "scripts" / script).string(),
                                "--seconds", seconds, "--trace", "--seed", "1", "--locale", "en-US",
                                "--frame-time", "0.0166667", "--data-dir", data.string()});
}

yw_test::ProgramResult Playthrough(const fs::path& data) {
    return Play("playthrough.input", "40", data);
}

/// `diff -u` of the two texts, for a failure message a reviewer can read.
std::string UnifiedDiff(const std::string& expected, const std::string& actual) {
    yw_test::TempFolder dir("yw-playthrough-diff");
    const fs::path a = dir.path() / "reviewed";
    const fs::path b = dir.path() / "played";
    std::ofstream(a, std::ios::binary) << expected;
    std::ofstream(b, std::ios::binary) << actual;
    return yw_test::RunProgram({"diff", "-u", a.string(), b.string()}).out;
}

TEST(Playthrough, TracesAsReviewedAndAlikeOnTwoFreshDataFoldersAndLeavesAValidSave) {
    const std::string reviewed = yw_test::ReadFile(kContent / "scripts" / "playthrough.transcript");
    ASSERT_FALSE(reviewed.empty());
    yw_test::TempFolder first("yw-playthrough-a");
    yw_test::TempFolder second("yw-playthrough-b");
    const yw_test::ProgramResult one = Playthrough(first.path());
    const yw_test::ProgramResult two = Playthrough(second.path());
    ASSERT_EQ(one.exit_code, 0) << one.err;
    ASSERT_EQ(two.exit_code, 0) << two.err;
    EXPECT_EQ(one.err, "");
    EXPECT_TRUE(one.out == two.out) << "two fresh data folders:\n" << UnifiedDiff(one.out, two.out);
    EXPECT_TRUE(one.out == reviewed) << "the reviewed transcript against this run:\n"
                                     << UnifiedDiff(reviewed, one.out);

    const fs::path save = first.path() / "player.yw";
    ASSERT_TRUE(fs::exists(save));
    const yw_test::ProgramResult check = yw_test::RunProgram({YW_SAVE_TOOL, "check", save.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_THAT(check.out, HasSubstr("a valid save of \"player\""));
}

TEST(Playthrough, TheNextStartKeepsTheProfileAndGoesOnFromTheSavedStory) {
    yw_test::TempFolder data("yw-playthrough-resume");
    const yw_test::ProgramResult first = Playthrough(data.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const yw_test::ProgramResult next = Play("resume.input", "17", data.path());
    ASSERT_EQ(next.exit_code, 0) << next.err;
    const std::string& out = next.out;
    // The menu goes straight to the profile display, with the name and photo chosen the first time.
    EXPECT_THAT(out, HasSubstr("characterScreen /Canvas/CharacterScreen gone"));
    EXPECT_THAT(out, Not(HasSubstr("characterScreen /Canvas/CharacterScreen shown")));
    EXPECT_THAT(out, HasSubstr("3Profil Photo Value\nt=3.033 profile /Canvas/Profile \"Rosa\""));
    EXPECT_THAT(out, HasSubstr("scene Farm:"));
    // What ran in the first start, or changed the story there, does not run again: not the opening, and
    // not Bram's hint or the eggs when she walks past him and through the barn again (which would
    // count his relation and the eggs twice). No quest starts over.
    EXPECT_THAT(out, HasSubstr("checkpoint /CheckpointA reached"));
    for (const char* event : {"Arrival", "Welcome", "Hello", "EggA", "EggB", "EggC", "Basket"})
        EXPECT_THAT(out, Not(HasSubstr(std::string("onEventStart /Events/") + event)));
    EXPECT_THAT(out, Not(HasSubstr("onQuestStart")));
    EXPECT_THAT(out,
                HasSubstr("journal /UI/Journal filter=None: \"Go to farm area\" [completed]; \"Three eggs\" "
                          "[completed]; \"Eggs for the mill\" [completed]"));
    EXPECT_THAT(out, HasSubstr("storySave quit \"player\" player.yw"));
}

}  // namespace
