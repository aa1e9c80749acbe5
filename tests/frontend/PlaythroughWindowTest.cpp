// The game's playthrough in a real window under Xvfb: with the headless runner's scripted ads, the
// window prints the very transcript the headless run prints, byte for byte, so one script and one
// reviewed transcript serve both front ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ReadFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Runs the player once under a virtual display with scripted input and ads, captures its output,
// then compares that with the transcript file and checks the file left in the data folder.
TEST(PlaythroughWindow, TheWindowWithScriptedAdsPrintsTheReviewedTranscript) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    const fs::path content = YW_CONTENT_DIR;
    const std::string reviewed = yw_test::ReadFile(content / "scripts" / "playthrough.transcript");
    // An empty transcript would match a window that printed nothing, so the comparison further
    // down means something only once this holds.
    ASSERT_FALSE(reviewed.empty());
    yw_test::TempFolder data("yw-playthrough-window");
    // The env command takes the NAME=value words that follow it as settings for the child alone;
    // this test's own environment stays as it was.
    std::vector<std::string> words{"env"};
    if (*YW_CHILD_LSAN_OPTIONS) words.push_back(std::string("LSAN_OPTIONS=") + YW_CHILD_LSAN_OPTIONS);
    if (*YW_CHILD_PRELOAD) words.push_back(std::string("LD_PRELOAD=") + YW_CHILD_PRELOAD);
    // Seed, locale and frame time are pinned, since the output is compared byte for byte. The -a
    // lets xvfb-run pick a free display number, so runs side by side do not collide.
    words.insert(words.end(), {"xvfb-run",
                               "-a",
                               "-s",
                               "-screen 0 1280x720x24",
                               YW_PLAY_TOOL,
                               "--ads",
                               "scripted",
                               "--uncapped",
                               "--script",
                               (content / "scripts" / "playthrough.input").string(),
                               "--seconds",
                               "40",
                               "--trace",
                               "--seed",
                               "1",
                               "--locale",
                               "en-US",
                               "--frame-time",
                               "0.0166667",
                               "--data-dir",
                               data.path().string()});
    const yw_test::ProgramResult window = yw_test::RunProgram(words);
    ASSERT_EQ(window.exit_code, 0) << window.err;
    // Both front ends print the same transcript, so the output could not tell them apart; the
    // error text must not speak of a headless run.
    EXPECT_EQ(window.err.find("headless"), std::string::npos) << window.err;
    EXPECT_TRUE(window.out == reviewed) << window.out;
    // The data folder is this test's own temporary one, so the file found here comes from this
    // run.
    EXPECT_TRUE(fs::exists(data.path() / "player.yw"));
}

}  // namespace
