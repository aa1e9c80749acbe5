// LoadLast when the settings store lost the last-save name with it: the most recently written save
// that reads whole is taken, and the log says so once; an intact store without one still starts
// "player".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/Settings.h"
#include "narrative/save/SaveSystem.h"
#include "narrative/state/NarrativeData.h"
#include "tests/narrative/support/SaveFolderFixture.h"

namespace Yarnwick {
namespace {

namespace fs = std::filesystem;

class LoadLastAfterLossTest : public testing::SaveFolderTest {
protected:
    /// Saves "older" and then "newer" (the last save), and a newest file that does not read.
    void SaveThree() {
        const auto now = fs::file_time_type::clock::now();
        int age = 3;
        for (const char* name : {"older", "newer"}) {
            auto record = std::make_shared<NarrativeData>(name);
            record->SetCustomInt("which", age);
            ASSERT_TRUE(NarrativeData::Save(name, record));
            fs::last_write_time(SaveSystem::FilePath(name), now - std::chrono::hours(age--));
        }
        PutFile("broken.yw", "not a save");
        fs::last_write_time(SaveSystem::FilePath("broken"), now);
        engine::Settings::Close();
        testing::ResetCurrentRecord();
    }
    fs::path Store() const { return engine::Settings::FilePath(); }
};

struct Loss {
    const char* name;
    void (*lose)(const fs::path& store);
    const char* why;  // what the log line says of the store
};

const Loss kLosses[] = {
    {"damaged",
     [](const fs::path& store) { std::ofstream(store, std::ios::trunc) << std::string(8192, 'z'); },
     "damaged"},
    {"deleted",
     [](const fs::path& store) {
         for (const char* suffix : {"", "-wal", "-shm"})
             fs::remove(store.string() + suffix);
     },
     "missing"},
    {"a folder in its place",
     [](const fs::path& store) {
         fs::remove(store);
         fs::create_directories(store / "inside");
     },
     "damaged"},
};

TEST_F(LoadLastAfterLossTest, TheNewestWholeSaveIsTakenWhenTheStoreLostTheName) {
    for (const Loss& loss : kLosses) {
        SCOPED_TRACE(loss.name);
        fs::remove_all(Folder());
        SaveThree();
        loss.lose(Store());
        engine::LogCapture log;

        NarrativeData* loaded = NarrativeData::LoadLast();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->filename, "newer");
        EXPECT_EQ(loaded->GetCustomInt("which"), 2);
        EXPECT_EQ(NarrativeData::file_loaded, "newer");
        EXPECT_EQ(log.Count("Last save not in the settings store (it was " + std::string(loss.why) +
                            "): loading \"newer\", the most recently written save that reads whole"),
                  1);
        // The name is kept again, so the next start goes on from it without a word.
        engine::Settings::Close();
        testing::ResetCurrentRecord();
        log.Clear();
        EXPECT_EQ(NarrativeData::LoadLast()->filename, "newer");
        EXPECT_FALSE(log.Contains("Last save"));
        testing::ResetCurrentRecord();
        engine::Settings::Close();
    }
}

TEST_F(LoadLastAfterLossTest, AnIntactStoreWithoutALastSaveStillStartsPlayer) {
    SaveThree();
    ASSERT_TRUE(engine::Settings::DeleteKey(SaveSystem::last_save_id));
    engine::Settings::Close();
    engine::LogCapture log;
    EXPECT_EQ(NarrativeData::LoadLast()->filename, "player");
    EXPECT_FALSE(log.Contains("Last save"));
}

TEST_F(LoadLastAfterLossTest, AFirstStartWithNoSavesStartsPlayer) {
    engine::LogCapture log;
    EXPECT_EQ(NarrativeData::LoadLast()->filename, "player");
    EXPECT_EQ(engine::Settings::HowFound(), engine::Settings::Found::kMissing);
    EXPECT_FALSE(log.Contains("Last save"));
}

}  // namespace
}  // namespace Yarnwick
