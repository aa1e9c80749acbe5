/*
 * Exercises a process-wide key-value store that keeps ints, floats and strings in settings.sqlite
 * inside the current data folder. Each test points DataFolder at its own temporary folder and
 * calls the static Settings functions. Many then close the store or switch the folder, so that the
 * next read has to come from a file. Log lines are captured alongside, which lets a test demand
 * silence while the file works and a single warning when it can't be used.
 */
#include "engine/storage/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running. With an empty path the override
        // would become the relative folder "data" under the working directory.
        ASSERT_FALSE(temp_.path().empty());
        DataFolder::SetOverride(temp_.path() / "data");
    }
    void TearDown() override {
        // The store is static and outlives the fixture, so it is closed here, while the override
        // still stands and before temp_ is destroyed.
        Settings::Close();
        DataFolder::ClearOverride();
    }

    /// Makes the store open its file again, as a restarted game would.
    static void Reopen() { Settings::Close(); }

    yw_test::TempFolder temp_;
    LogCapture log_;
};

// Keys that would break a store that pasted them into SQL, or that cut them at a NUL byte.
const std::vector<std::string> kAwkwardKeys = {
    "plain", "it's \"quoted\"", "'); DELETE FROM settings; --", "Grüße ключ 鍵 🎲", "", "nul\0inside"s, "nul",
};

// Writes everything first and reads only after a reopen, so the values must come from the file.
// The index varies the values: the seven keys store the ints -3 to 3, which covers negative
// numbers and zero.
TEST_F(SettingsTest, ValuesOfEachTypeSurviveReopeningTheFile) {
    for (std::size_t i = 0; i < kAwkwardKeys.size(); ++i) {
        EXPECT_TRUE(Settings::SetInt(kAwkwardKeys[i] + "/int", static_cast<int>(i) - 3));
        EXPECT_TRUE(Settings::SetFloat(kAwkwardKeys[i] + "/float", 0.1f * static_cast<float>(i)));
        // Each key is used with three suffixes. If keys were cut at a NUL, the three built from
        // "nul\0inside" would become one, the string written last would win, and the int read
        // below would give 99.
        EXPECT_TRUE(Settings::SetString(kAwkwardKeys[i] + "/string", "v:" + kAwkwardKeys[i]));
    }
    EXPECT_TRUE(Settings::SetInt("min", INT_MIN));
    EXPECT_TRUE(Settings::SetInt("max", INT_MAX));
    EXPECT_TRUE(Settings::SetFloat("negative zero", -0.0f));
    // 1e-38f lies below the smallest normal float, so it also shows that subnormal values are not
    // flushed to zero.
    EXPECT_TRUE(Settings::SetFloat("tiny", 1e-38f));
    // The sv suffix carries the length. A plain literal would end at the NUL and the test would
    // store just "a".
    EXPECT_TRUE(Settings::SetString("text with nul", "a\0b"sv));
    EXPECT_TRUE(Settings::SetString("empty", ""));
    EXPECT_TRUE(Settings::IsPersistent());
    Reopen();

    EXPECT_TRUE(std::filesystem::is_regular_file(temp_.path() / "data" / "settings.sqlite"));
    for (std::size_t i = 0; i < kAwkwardKeys.size(); ++i) {
        SCOPED_TRACE(kAwkwardKeys[i]);
        EXPECT_EQ(Settings::GetInt(kAwkwardKeys[i] + "/int", 99), static_cast<int>(i) - 3);
        // Exact comparison is intended: the same expression gives the same float, and storing it
        // must not round it. The default 99 lies outside the written values, so a lost key can't
        // pass.
        EXPECT_EQ(Settings::GetFloat(kAwkwardKeys[i] + "/float", 99), 0.1f * static_cast<float>(i));
        EXPECT_EQ(Settings::GetString(kAwkwardKeys[i] + "/string"), "v:" + kAwkwardKeys[i]);
    }
    EXPECT_EQ(Settings::GetInt("min"), INT_MIN);
    EXPECT_EQ(Settings::GetInt("max"), INT_MAX);
    // -0.0f compares equal to 0.0f, so only the sign bit shows whether the sign survived. The
    // default 1 is positive and would fail too.
    EXPECT_TRUE(std::signbit(Settings::GetFloat("negative zero", 1)));
    EXPECT_EQ(Settings::GetFloat("tiny"), 1e-38f);
    EXPECT_EQ(Settings::GetString("text with nul"), "a\0b"s);
    // A stored empty string is a value, not a missing key; otherwise the next read would give
    // "default".
    EXPECT_TRUE(Settings::HasKey("empty"));
    EXPECT_EQ(Settings::GetString("empty", "default"), "");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsTest, MissingKeysReadAsTheDefault) {
    EXPECT_FALSE(Settings::HasKey("Level1Checkpoint"));
    EXPECT_EQ(Settings::GetInt("Level1Checkpoint", -1), -1);
    EXPECT_EQ(Settings::GetInt("Level1Checkpoint"), 0);
    EXPECT_EQ(Settings::GetFloat("volume", 0.75f), 0.75f);
    EXPECT_EQ(Settings::GetString("ProfileName"), "");
    EXPECT_EQ(Settings::GetString("ProfileName", "nobody"), "nobody");
}

// Reads never convert between types: 1.5 is not truncated to 1, the string "12" is not parsed, and
// even the int 12 is not widened to a float. HasKey ignores the type and stays true.
TEST_F(SettingsTest, AKeyStoredWithAnotherTypeReadsAsTheDefault) {
    Settings::SetFloat("f", 1.5f);
    Settings::SetInt("i", 12);
    Settings::SetString("s", "12");

    EXPECT_EQ(Settings::GetInt("f", -7), -7);
    EXPECT_EQ(Settings::GetString("f", "d"), "d");
    EXPECT_EQ(Settings::GetFloat("f"), 1.5f);

    EXPECT_EQ(Settings::GetFloat("i", -7), -7);
    EXPECT_EQ(Settings::GetString("i", "d"), "d");

    EXPECT_EQ(Settings::GetInt("s", -7), -7);
    EXPECT_EQ(Settings::GetFloat("s", -7), -7);

    for (const char* key : {"f", "i", "s"})
        EXPECT_TRUE(Settings::HasKey(key)) << key;

    // Setting a key with another type replaces the value and its type, also after a reopen.
    Settings::SetString("f", "now text");
    // The reopen shows that the new type reached the file as well as the value.
    Reopen();
    EXPECT_EQ(Settings::GetFloat("f", -7), -7);
    EXPECT_EQ(Settings::GetString("f"), "now text");
}

TEST_F(SettingsTest, DeleteKeyRemovesOneKeyAndDeleteAllRemovesEverything) {
    Settings::SetInt("CharacterScreen", 1);
    Settings::SetString("ProfileName", "Ada");
    Settings::SetInt("ProfilePhoto", 3);

    EXPECT_TRUE(Settings::DeleteKey("CharacterScreen"));
    // Deleting a key that was never stored counts as success, so the result doesn't tell whether
    // anything was removed.
    EXPECT_TRUE(Settings::DeleteKey("never stored"));
    Reopen();
    EXPECT_FALSE(Settings::HasKey("CharacterScreen"));
    EXPECT_EQ(Settings::GetInt("CharacterScreen", -1), -1);
    EXPECT_EQ(Settings::GetString("ProfileName"), "Ada");

    EXPECT_TRUE(Settings::DeleteAll());
    Reopen();
    EXPECT_FALSE(Settings::HasKey("ProfileName"));
    EXPECT_FALSE(Settings::HasKey("ProfilePhoto"));

    // The store is still usable after being emptied.
    Settings::SetInt("ProfilePhoto", 2);
    EXPECT_EQ(Settings::GetInt("ProfilePhoto"), 2);
}

TEST_F(SettingsTest, WritesSurviveAProcessThatEndsWithoutSaveOrClose) {
    Reopen();  // The child must not share the parent's connection.
    // The statement runs in a child process, and _Exit skips destructors and exit handlers, so no
    // cleanup can write late. The parent closed its store beforehand and opens the file again at
    // the first read below.
    EXPECT_EXIT(
        {
            Settings::SetInt("Level1Checkpoint", 4);
            Settings::SetString("last_save_yw", "slot 2");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Settings::GetInt("Level1Checkpoint", -1), 4);
    EXPECT_EQ(Settings::GetString("last_save_yw"), "slot 2");
}

TEST_F(SettingsTest, SaveMovesCommittedWritesIntoTheDatabaseFileItself) {
    Settings::SetString("ProfileName", "Grace");
    ASSERT_TRUE(Settings::Save());

    // Copy only the main file, as if the side files were lost: it alone must hold the value.
    const std::filesystem::path copy = temp_.path() / "copy";
    std::filesystem::create_directories(copy);
    // The store is still open here, so the value must have reached the main file through Save and
    // not through closing.
    std::filesystem::copy_file(Settings::FilePath(), copy / "settings.sqlite");
    DataFolder::SetOverride(copy);
    EXPECT_EQ(Settings::GetString("ProfileName"), "Grace");
}

// No Close is called between the switches: the store itself must notice the changed folder. The
// values 1 and 2 under one key show that the two files stay separate.
TEST_F(SettingsTest, TheStoreFollowsTheDataFolderAfterAChange) {
    Settings::SetInt("where", 1);
    DataFolder::SetOverride(temp_.path() / "other");
    EXPECT_FALSE(Settings::HasKey("where"));
    Settings::SetInt("where", 2);

    DataFolder::SetOverride(temp_.path() / "data");
    EXPECT_EQ(Settings::GetInt("where"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(temp_.path() / "other" / "settings.sqlite"));
}

struct BrokenFolder {
    const char* name;
    // Prepares a data folder that cannot hold the store and returns it.
    std::filesystem::path (*make)(const std::filesystem::path& temp);
    bool needs_permissions;  // root ignores permissions, so such a case cannot be built as root
};

const BrokenFolder kBrokenFolders[] = {
    {"a file where a folder should be",
     [](const std::filesystem::path& temp) {
         std::ofstream(temp / "plain-file") << "x";
         // The parent of this path is a regular file, so no user, root included, can create the
         // folder.
         return temp / "plain-file" / "data";
     },
     false},
    {"a read-only folder",
     [](const std::filesystem::path& temp) {
         std::filesystem::create_directories(temp / "read-only");
         // Mode 0500 lets the owner list and enter the folder but not create settings.sqlite in
         // it.
         chmod((temp / "read-only").c_str(), 0500);
         return temp / "read-only";
     },
     true},
};

TEST_F(SettingsTest, AnUnusableFolderFallsBackToMemoryWithOneWarning) {
    for (const BrokenFolder& broken : kBrokenFolders) {
        SCOPED_TRACE(broken.name);
        if (broken.needs_permissions && geteuid() == 0) continue;
        DataFolder::SetOverride(broken.make(temp_.path()));
        // Cleared for each case, so that the counts of one and two below start from zero.
        log_.Clear();

        // Kept for the session, but reported as not written.
        EXPECT_FALSE(Settings::SetInt("count", 5));
        EXPECT_FALSE(Settings::SetString("name", "kept in memory"));
        EXPECT_EQ(Settings::GetInt("count"), 5);
        EXPECT_EQ(Settings::GetString("name"), "kept in memory");
        EXPECT_FALSE(Settings::IsPersistent());
        EXPECT_FALSE(Settings::Save());
        // Several calls have failed to persist by now, yet there is one line: the warning belongs
        // to the attempt to open, not to each write. The check is fatal because the next line
        // indexes the first entry.
        ASSERT_EQ(log_.lines().size(), 1u);
        EXPECT_EQ(log_.lines()[0].level, LogLevel::Warning);
        EXPECT_TRUE(log_.Contains("settings.sqlite"));

        // Each reopening tries the file again; the memory store's values are gone.
        Settings::Close();
        EXPECT_FALSE(Settings::HasKey("count"));
        EXPECT_EQ(log_.lines().size(), 2u);
    }
    DataFolder::SetOverride(temp_.path() / "data");
    // Asked straight after the switch, with no read or write between, so IsPersistent must answer
    // for the new folder and not for the memory store.
    EXPECT_TRUE(Settings::IsPersistent());
}

}  // namespace
}  // namespace engine
