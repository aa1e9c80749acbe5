// scripts/play as a player runs it, on the programs of this build (YW_PLAY_BUILD_DIR): the playthrough
// it plays headless, and what it hands the runner and the window program, with and without a content
// folder of its own.
#include <stdlib.h>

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

const fs::path kPlay = fs::path(YW_SOURCE_DIR) / "scripts" / "play";

yw_test::ProgramResult Play(const fs::path& build, std::vector<std::string> args) {
    setenv("YW_PLAY_BUILD_DIR", build.c_str(), 1);
    args.insert(args.begin(), kPlay.string());
    yw_test::ProgramResult r = yw_test::RunProgram(std::move(args));
    unsetenv("YW_PLAY_BUILD_DIR");
    return r;
}

TEST(PlayScript, HeadlessPlaysThePlaythroughByDefaultOrTheFirstSceneOfAnotherContentFolder) {
    const fs::path build = fs::path(YW_RUN_TOOL).parent_path().parent_path();
    // The playthrough's fresh data folder is made under TMPDIR, and stays there with the save.
    yw_test::TempFolder tmp;
    yw_test::TempFolder data;
    setenv("YW_DATA_DIR", data.path().c_str(), 1);
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const auto bare = Play(build, {"--headless"});
    unsetenv("TMPDIR");
    EXPECT_EQ(bare.exit_code, 0) << bare.err;
    const std::string reviewed =
        yw_test::ReadFile(fs::path(YW_CONTENT_DIR) / "scripts" / "playthrough.transcript");
    ASSERT_FALSE(reviewed.empty());
    EXPECT_TRUE(bare.out == reviewed) << bare.out;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    const fs::path save = folders.front() / "player.yw";
    EXPECT_TRUE(fs::exists(save));
    EXPECT_THAT(bare.err, HasSubstr("the story was saved to " + save.string()));

    const auto flow = Play(build, {"--headless", "--content", "tests/game/fixtures/flow", "--frames", "2"});
    EXPECT_EQ(flow.exit_code, 0) << flow.err;
    EXPECT_THAT(flow.out, HasSubstr("scene FlowSplash:"));
    unsetenv("YW_DATA_DIR");
}

// The window program is a stand-in that prints its arguments: a test has no display to open.
TEST(PlayScript, TheWindowOpensTheGameAtItsSplashOrTheSceneOrContentFolderNamed) {
    yw_test::TempFolder build;
    fs::create_directories(build.path() / "apps");
    const fs::path player = build.path() / "apps" / "yw-play";
    std::ofstream(player) << "#!/bin/sh\necho \"$@\"\n";
    fs::permissions(player, fs::perms::owner_all);
    struct Case {
        std::vector<std::string> args;
        const char* given;
    };
    const Case cases[] = {
        {{"--window"}, "--content content\n"},
        {{"--window", "--scene", "Menu"}, "--content content --scene Menu\n"},
        {{"--window", "--content", "tests/game/fixtures/flow"}, "--content tests/game/fixtures/flow\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = Play(build.path(), c.args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, c.given);
    }
}

}  // namespace
