// Two runners on one data folder, as two instances of the game: both keep their saves and their
// settings; and a save whose file is written is reported as saved even when its name cannot be kept
// as the last save.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/save/SaveFormat.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kContent = std::string(YW_TEST_FIXTURES) + "/content";

std::vector<std::string> SaveRun(const fs::path& data, const std::string& name) {
    return {YW_RUN_TOOL, "--content",  kContent,      "--scene", "Visits", "--frames",
            "2",         "--data-dir", data.string(), "--save",  name};
}

/// YW_SHARING_ROUNDS asks for more rounds than the suite's few (20 for a run by hand).
int Rounds() {
    const char* rounds = std::getenv("YW_SHARING_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 3;
}

TEST(RunnerSharing, TwoRunnersStartedTogetherOnAFreshFolderKeepBothSaves) {
    int kept = 0;
    for (int round = 0; round < Rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        yw_test::TempFolder data;
        const fs::path folder = data.path() / "data";  // made by the runners themselves
        yw_test::ProgramResult a, b;
        std::thread first([&] { a = yw_test::RunProgram(SaveRun(folder, "a")); });
        std::thread second([&] { b = yw_test::RunProgram(SaveRun(folder, "b")); });
        first.join();
        second.join();
        bool round_kept = true;
        for (const auto& [name, run] : {std::pair{"a", &a}, std::pair{"b", &b}}) {
            EXPECT_EQ(run->exit_code, 0) << name << ": " << run->out << run->err;
            EXPECT_THAT(run->out, HasSubstr("saved \"" + std::string(name) + "\"")) << name;
            EXPECT_THAT(run->out, Not(HasSubstr("warning"))) << name << ": " << run->out;
            EXPECT_TRUE(Yarnwick::SaveFormat::ReadFile(folder / (std::string(name) + ".yw")).ok()) << name;
            round_kept = round_kept && run->exit_code == 0 && run->out.find("warning") == std::string::npos;
        }
        // Both wrote the one last-save key: the later writer's name is kept.
        engine::DataFolder::SetOverride(folder);
        const std::string last = engine::Settings::GetString("last_save_yw");
        EXPECT_TRUE(last == "a" || last == "b") << last;
        EXPECT_EQ(engine::Settings::HowFound(), engine::Settings::Found::kIntact);
        engine::DataFolder::ClearOverride();
        kept += round_kept ? 1 : 0;
    }
    std::printf("both runners kept their saves and settings in %d of %d rounds\n", kept, Rounds());
}

TEST(RunnerSharing, ASaveWrittenIsReportedAsSavedWhenItsNameCannotBeKept) {
    yw_test::TempFolder data;
    // Another program holds the settings store for the whole run.
    engine::DataFolder::SetOverride(data.path());
    ASSERT_TRUE(engine::Settings::IsPersistent());
    engine::Settings::Close();
    engine::DataFolder::ClearOverride();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((data.path() / "settings.sqlite").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
        SQLITE_OK);

    const yw_test::ProgramResult run = yw_test::RunProgram(SaveRun(data.path(), "slot"));
    sqlite3_close(holder);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.out, HasSubstr("saved \"slot\""));
    EXPECT_THAT(run.err, Not(HasSubstr("could not be written")));
    EXPECT_THAT(run.err, HasSubstr("could not be kept as the last save"));
    EXPECT_TRUE(Yarnwick::SaveFormat::ReadFile(data.path() / "slot.yw").ok());
}

}  // namespace
