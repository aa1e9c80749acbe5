// The headless runner's end is the game's quit: a scene with a StorySaver leaves its save behind, and
// the next run of the program goes on from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/save/SaveSystem.h"
#include "narrative/state/NarrativeData.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(StorySaverRun, TheRunnersEndSavesAndTheNextRunGoesOn) {
    yw_test::TempFolder root("yw-saving-run");
    ASSERT_FALSE(root.path().empty());
    const fs::path data = root.path() / "data";
    const std::string content = (fs::path(YW_TEST_FIXTURES) / "saving").string();
    const auto run = [&](const std::string& scene) {
        return yw_test::RunProgram({YW_RUN_TOOL, "--content", content, "--scene", scene, "--frames", "8",
                                    "--data-dir", data.string()});
    };
    const yw_test::ProgramResult level = run("Level");
    ASSERT_EQ(level.exit_code, 0) << level.err;
    const yw_test::ProgramResult next = run("Next");
    ASSERT_EQ(next.exit_code, 0) << next.err;

    engine::Settings::Close();
    engine::DataFolder::SetOverride(data);
    EXPECT_EQ(Yarnwick::SaveSystem::GetLastSave(), "player");
    const std::shared_ptr<Yarnwick::NarrativeData> saved = Yarnwick::SaveSystem::LoadFile("player");
    engine::DataFolder::ClearOverride();
    ASSERT_NE(saved, nullptr);
    // Started in the first run, whose save the second run went on from, and completed there.
    EXPECT_EQ(saved->GetQuestStatus("lamp"), 2);
    EXPECT_EQ(saved->GetTriggerCount("arrive"), 1);
    EXPECT_EQ(saved->GetTriggerCount("begin"), 1);
}

}  // namespace
