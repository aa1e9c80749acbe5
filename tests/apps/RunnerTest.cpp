// The headless runner as an author runs it: the same seed tells the same story, a saved run is played
// on from its save, numbers in text follow the locale given, and bad save names and locales are
// refused before anything runs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "narrative/save/SaveFormat.h"
#include "narrative/state/NarrativeData.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kContent = std::string(YW_TEST_FIXTURES) + "/content";

yw_test::ProgramResult RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), YW_RUN_TOOL);
    return yw_test::RunProgram(std::move(args));
}

/// The lines of `out` that the narrative trace wrote for messages that started.
std::vector<std::string> MessagesStarted(const std::string& out) {
    std::vector<std::string> texts;
    for (std::size_t at = out.find("onDialogueMessageStart"); at != std::string::npos;
         at = out.find("onDialogueMessageStart", at + 1)) {
        const std::size_t open = out.find('"', at);
        texts.push_back(out.substr(open + 1, out.find('"', open + 1) - open - 1));
    }
    return texts;
}

std::vector<std::string> SaveFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".yw") names.push_back(entry.path().filename().string());
    return names;
}

// The Chance scene tosses eight coins (rolled random values, each picked out by a line's condition)
// and moves the player to four random points of a region (which half it lands in picks the line).
TEST(RunnerSeed, TheSameSeedTellsTheSameStoryAndAnotherSeedAnother) {
    yw_test::TempFolder data;
    auto play = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"--content", kContent,     "--scene",
                                      "Chance",    "--seconds",  "3",
                                      "--trace",   "--data-dir", data.path().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = RunTool(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    };
    const std::string first = play({"--seed", "1"});
    EXPECT_EQ(MessagesStarted(first).size(), 12u) << first;
    EXPECT_EQ(play({"--seed", "1"}), first);
    EXPECT_NE(MessagesStarted(play({"--seed", "2"})), MessagesStarted(first));
    // The draws are our own mapping of a standard engine's bits, so seed 1 tells this story with
    // every compiler and standard library.
    EXPECT_EQ(MessagesStarted(first),
              (std::vector<std::string>{"coin 1: heads", "coin 2: heads", "coin 3: heads", "coin 4: heads",
                                        "coin 5: heads", "coin 6: tails", "coin 7: heads", "coin 8: tails",
                                        "jump 1: west", "jump 2: east", "jump 3: west", "jump 4: west"}));
    // Without a seed every run draws its own: five runs that all told the same 12 draws would mean a
    // fixed seed (by chance: once in 2^48).
    std::vector<std::vector<std::string>> unseeded;
    for (int i = 0; i < 5; ++i)
        unseeded.push_back(MessagesStarted(play({})));
    EXPECT_NE(std::count(unseeded.begin(), unseeded.end(), unseeded.front()), 5);
}

TEST(RunnerSeed, ASeedThatIsNotAWholeNumberIsRefused) {
    for (const char* bad : {"-1", "1.5", "x", "18446744073709551616"}) {
        yw_test::TempFolder data;
        auto r = RunTool({"--content", kContent, "--scene", "Chance", "--frames", "1", "--data-dir",
                          data.path().string(), "--seed", bad});
        EXPECT_NE(r.exit_code, 0) << bad;
        EXPECT_THAT(r.err, HasSubstr("--seed")) << bad;
    }
}

// The Numbers scene shows a float and an integer through text codes: the float follows the locale the
// runner is given, the integer never does; a name that is no locale is refused before anything runs.
TEST(RunnerLocale, NumbersInTextFollowTheLocaleGiven) {
    const struct {
        const char* locale;
        const char* shown;
    } cases[] = {{"en-US", "Depth 12.5, -3 fathoms."},
                 {"de-DE", "Depth 12,5, -3 fathoms."},
                 {"de_DE.UTF-8", "Depth 12,5, -3 fathoms."}};
    for (const auto& c : cases) {
        yw_test::TempFolder data;
        auto r = RunTool({"--content", kContent, "--scene", "Numbers", "--seconds", "0.5", "--trace",
                          "--data-dir", data.path().string(), "--locale", c.locale});
        EXPECT_EQ(r.exit_code, 0) << c.locale << ": " << r.err;
        EXPECT_EQ(MessagesStarted(r.out), std::vector<std::string>{c.shown}) << c.locale << ": " << r.out;
    }
    yw_test::TempFolder data;
    auto r = RunTool({"--content", kContent, "--scene", "Numbers", "--frames", "1", "--data-dir",
                      data.path().string(), "--locale", "not a locale!"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_THAT(r.err, HasSubstr("--locale"));
    EXPECT_THAT(r.out, Not(HasSubstr("onDialogueMessageStart")));
}

// The Visits scene adds 1 to the custom value "visits" at the start and says "First visit." when it is
// 1, "Back again." when it is more.
TEST(RunnerSave, ASavedRunIsPlayedOnFromItsSave) {
    yw_test::TempFolder data;
    auto play = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"--content", kContent, "--scene",    "Visits",
                                      "--seconds", "1",      "--data-dir", data.path().string(),
                                      "--trace"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args);
    };
    auto first = play({"--save", "slot"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(MessagesStarted(first.out), std::vector<std::string>{"First visit."});
    EXPECT_THAT(first.out, HasSubstr("saved \"slot\""));
    const fs::path file = data.path() / "slot.yw";
    auto saved = Yarnwick::SaveFormat::ReadFile(file);
    ASSERT_TRUE(saved.ok()) << saved.message();
    EXPECT_EQ((*saved)->GetCustomInt("visits"), 1);
    EXPECT_EQ((*saved)->filename, "slot");

    // The manager loads the last save as it wakes: a run without --save goes on from it but keeps
    // nothing.
    const auto written = fs::last_write_time(file);
    auto second = play({});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(MessagesStarted(second.out), std::vector<std::string>{"Back again."});
    EXPECT_THAT(second.out, Not(HasSubstr("saved")));
    EXPECT_EQ(fs::last_write_time(file), written);

    auto third = play({"--save", "slot"});
    ASSERT_EQ(third.exit_code, 0) << third.err;
    EXPECT_EQ(MessagesStarted(third.out), std::vector<std::string>{"Back again."});
    saved = Yarnwick::SaveFormat::ReadFile(file);
    ASSERT_TRUE(saved.ok()) << saved.message();
    EXPECT_EQ((*saved)->GetCustomInt("visits"), 2);
    // Play time and history run on from the first run's (the second kept nothing).
    EXPECT_NEAR((*saved)->time, 2.0f, 0.05f);
    ASSERT_TRUE((*saved)->dialogue_history);
    std::vector<std::string> history;
    for (const auto& line : *(*saved)->dialogue_history)
        history.push_back(line.text.value_or(""));
    EXPECT_EQ(history, (std::vector<std::string>{"First visit.", "Back again."}));

    // Another name is another save, and becomes the one the next run goes on from.
    ASSERT_EQ(play({"--save", "other"}).exit_code, 0);
    auto fourth = play({});
    EXPECT_EQ(MessagesStarted(fourth.out), std::vector<std::string>{"Back again."});
    saved = Yarnwick::SaveFormat::ReadFile(data.path() / "other.yw");
    ASSERT_TRUE(saved.ok()) << saved.message();
    EXPECT_EQ((*saved)->GetCustomInt("visits"), 3);

    // A fresh data folder starts the story anew.
    yw_test::TempFolder fresh;
    auto anew = RunTool({"--content", kContent, "--scene", "Visits", "--seconds", "1", "--data-dir",
                         fresh.path().string(), "--trace"});
    EXPECT_EQ(MessagesStarted(anew.out), std::vector<std::string>{"First visit."});
}

TEST(RunnerSave, AnInvalidNameIsRefusedBeforeAnythingRuns) {
    yw_test::TempFolder data;
    for (const std::string& bad :
         std::vector<std::string>{"", "   ", "a/b", "with.dot", std::string(300, 'x'), "\xff"}) {
        auto r = RunTool({"--content", kContent, "--scene", "Visits", "--frames", "2", "--data-dir",
                          data.path().string(), "--save", bad});
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_THAT(r.err, HasSubstr("is not a valid save name")) << bad;
        EXPECT_EQ(r.out, "") << bad;
    }
    EXPECT_TRUE(SaveFiles(data.path()).empty());
}

TEST(RunnerSave, NothingToSaveOrAFailedWriteIsAFailure) {
    yw_test::TempFolder data;
    // A scene without a manager keeps no record: nothing is written, least of all an empty record over
    // a real save of that name.
    auto none =
        RunTool({"--scene", "Demo", "--frames", "2", "--data-dir", data.path().string(), "--save", "slot"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_THAT(none.err, HasSubstr("keeps no story record"));
    EXPECT_TRUE(SaveFiles(data.path()).empty());

    // A data folder that cannot be made (a file stands in its place): the save fails and says so.
    const fs::path blocked = data.path() / "file";
    std::ofstream(blocked) << "x";
    auto failed = RunTool({"--content", kContent, "--scene", "Visits", "--frames", "2", "--data-dir",
                           (blocked / "data").string(), "--save", "slot"});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_THAT(failed.out, HasSubstr("Error Saving Data"));
    EXPECT_THAT(failed.err, HasSubstr("could not be written"));
}

}  // namespace
