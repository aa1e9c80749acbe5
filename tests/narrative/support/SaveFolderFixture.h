#pragma once
// Each test gets a fresh data folder (so a real settings database and real save files of its own) and
// starts and ends without a current record.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/state/NarrativeData.h"
#include "tests/support/TempFolder.h"

namespace Yarnwick::testing {

inline void ResetCurrentRecord() {
    NarrativeData::Unload();
    NarrativeData::getData = nullptr;
}

class SaveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        engine::DataFolder::SetOverride(root_.path() / "data");
        ResetCurrentRecord();
    }

    void TearDown() override {
        ResetCurrentRecord();
        engine::Settings::Close();
        engine::DataFolder::ClearOverride();
    }

    static std::filesystem::path Folder() { return engine::DataFolder::Get(); }

    /// Puts a file of that name (not a save name: the whole file name) into the data folder.
    static void PutFile(const std::string& file_name, const std::string& content = "x") {
        ASSERT_TRUE(engine::DataFolder::EnsureExists());
        std::ofstream(Folder() / file_name, std::ios::binary) << content;
        ASSERT_TRUE(std::filesystem::exists(Folder() / file_name));
    }

    static bool Exists(const std::string& file_name) { return std::filesystem::exists(Folder() / file_name); }

    yw_test::TempFolder root_{"yw-narrative"};
};

}  // namespace Yarnwick::testing
