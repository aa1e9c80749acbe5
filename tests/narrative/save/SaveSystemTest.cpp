// Save names, their files in the data folder and the last-save setting.
#include "narrative/save/SaveSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/Settings.h"
#include "narrative/state/NarrativeData.h"
#include "tests/narrative/support/SaveFolderFixture.h"

namespace Yarnwick {
namespace {

using namespace std::string_literals;
using SaveSystemTest = testing::SaveFolderTest;

// A valid name has a character other than white space (U+3000 counts as white space), is UTF-8,
// and has no dot, slash or NUL. The s suffix keeps what follows \0, where a plain literal would
// end.
TEST(SaveSystemNames, FileNameRule) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"player", true},
        {"Slot 2", true},
        {"back\\slash", true},
        {"ünïcödé", true},
        {" padded ", true},
        {"a:b*c?", true},
        {"", false},
        {" ", false},
        {"\t\n", false},
        {"\u3000", false},
        {"a.b", false},
        {".", false},
        {"player.", false},
        {"a/b", false},
        {"/", false},
        {"a\0b"s, false},
        {"\0"s, false},
        // Names are text, and leave room for ".<name>.yw.tmp-<16 digits>" and "<name>.yw.unreadable-<n>"
        // within the file system's 255 bytes.
        {"caf\xC3", false},
        {"\xFF", false},
        {"\xED\xA0\x80", false},
        {std::string(230, 'x'), true},
        {std::string(231, 'x'), false},
    };
    // The limit counts bytes: a dot, 230 bytes, ".yw.tmp-" and 16 digits make 1 + 230 + 8 + 16 =
    // 255, and ".yw.unreadable-" with a ten-digit number also comes to 230 + 15 + 10 = 255.
    EXPECT_EQ(SaveSystem::MaxNameBytes(), 230u);
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(SaveSystem::IsValidFilename(name), valid) << "[" << name << "]";
    }
}

TEST_F(SaveSystemTest, SaveFileLivesDirectlyInTheDataFolder) {
    EXPECT_EQ(SaveSystem::FilePath("player"), engine::DataFolder::Get() / "player.yw");
    EXPECT_EQ(SaveSystem::FilePath("player").parent_path(), engine::DataFolder::Get());
}

TEST_F(SaveSystemTest, LastSaveSettingStoresOnlyValidNames) {
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
    SaveSystem::SetLastSave("first");
    EXPECT_EQ(engine::Settings::GetString("last_save_yw"), "first");
    // A refused name leaves the earlier value in place, so an empty name does not clear the
    // setting.
    for (const std::string bad : {"", "  ", "a.b", "a/b"})
        SaveSystem::SetLastSave(bad);
    // Stands outside the loop because the loop's plain literals would end at the NUL and store the
    // valid name "a".
    SaveSystem::SetLastSave("a\0b"s);
    EXPECT_EQ(SaveSystem::GetLastSave(), "first");
    // Closing the settings in between checks that the name outlives the open settings.
    engine::Settings::Close();
    EXPECT_EQ(SaveSystem::GetLastSave(), "first");
}

// An int under the key reads as no last save; NarrativeData then falls back to its default name.
TEST_F(SaveSystemTest, LastSaveOfAnotherTypeReadsEmpty) {
    engine::Settings::SetInt("last_save_yw", 5);
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
    EXPECT_EQ(NarrativeData::GetLastSave(), "player");
}

TEST_F(SaveSystemTest, FileExistenceAndDeletion) {
    EXPECT_FALSE(SaveSystem::DoesFileExist("slot"));  // not even the folder exists
    PutFile("slot.yw");
    PutFile("a.b.yw");
    // create_directory makes no missing parents, so the folder must already exist from the PutFile
    // calls above.
    ASSERT_TRUE(std::filesystem::create_directory(Folder() / "dir.yw"));

    EXPECT_TRUE(SaveSystem::DoesFileExist("slot"));
    EXPECT_FALSE(SaveSystem::DoesFileExist("Slot"));
    EXPECT_FALSE(SaveSystem::DoesFileExist("a.b"));  // the file is there, the name is invalid
    EXPECT_FALSE(SaveSystem::DoesFileExist("dir"));

    // These three calls must do nothing. The directory is empty, so a plain
    // std::filesystem::remove would delete it; only the check for a regular file protects it.
    SaveSystem::DeleteFile("a.b");
    SaveSystem::DeleteFile("dir");
    SaveSystem::DeleteFile("missing");
    EXPECT_TRUE(Exists("a.b.yw"));
    EXPECT_TRUE(std::filesystem::is_directory(Folder() / "dir.yw"));

    SaveSystem::DeleteFile("slot");
    EXPECT_FALSE(Exists("slot.yw"));
    EXPECT_FALSE(SaveSystem::DoesFileExist("slot"));
}

// Only files that LoadFile can open again under the listed name: "c.d.yw" and ".x.yw" are no save.
TEST_F(SaveSystemTest, AllSavesAreTheYwFilesWithValidNames) {
    // The extension is matched by case and must come last, which rules out "A.YW" and "e.yw.bak";
    // the last name is not UTF-8.
    for (const char* file : {"a.yw", "b.yw", "notes.txt", "c.d.yw", ".x.yw", "A.YW", "e.yw.bak", "\xFF.yw"})
        PutFile(file);
    ASSERT_TRUE(std::filesystem::create_directory(Folder() / "folder.yw"));
    ASSERT_TRUE(std::filesystem::create_directory(Folder() / "sub"));
    // A valid save name one level down shows that the listing does not descend into subfolders.
    std::ofstream(Folder() / "sub" / "deep.yw") << "x";

    std::vector<std::string> names = SaveSystem::GetAllSave();
    // The order is the file system's; what it must hold is fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SaveSystemTest, AllSavesFollowTheFileSystemOrder) {
    for (const char* file : {"one.yw", "two.yw", "three.yw", "four.yw"})
        PutFile(file);
    // The expected list takes the stem of every entry, so this folder may hold nothing but saves.
    // Sorting the result would give four, one, three, two whatever order the file system returns.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        listed.push_back(entry.path().stem().string());
    }
    EXPECT_EQ(SaveSystem::GetAllSave(), listed);
}

TEST_F(SaveSystemTest, MissingFolderHoldsNoSaves) {
    ASSERT_FALSE(std::filesystem::exists(Folder()));
    EXPECT_TRUE(SaveSystem::GetAllSave().empty());
    // Listing must not create the folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(SaveSystemTest, LoadingAnInvalidOrMissingNameIsSilent) {
    engine::LogCapture log;
    // With this file present, the null for "a.b" comes from the name rule and not from a missing
    // file.
    PutFile("a.b.yw");
    for (const std::string name : {"missing", "a.b", "", "  ", "a/b"}) {
        EXPECT_EQ(SaveSystem::LoadFile(name), nullptr) << name;
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SaveSystemTest, SavingUnderAnInvalidNameWritesNothing) {
    const NarrativeData data("x");
    for (const std::string name : {"a.b", "", "  ", "a/b"})
        SaveSystem::SaveFile(name, data);
    // The listing skips invalid names, so it cannot reveal a stray "a.b.yw"; that needs the direct
    // check below. "a.yw" is what replacing the extension of "a.b", instead of appending to it,
    // would produce.
    EXPECT_TRUE(SaveSystem::GetAllSave().empty());
    EXPECT_FALSE(Exists("a.b.yw"));
    EXPECT_FALSE(Exists("a.yw"));
}

}  // namespace
}  // namespace Yarnwick
