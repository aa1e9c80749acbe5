#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../data/SaveFolderFixture.h"
#include "engine/core/Log.h"
#include "narrative/SaveFormat.h"
#include "narrative/SaveSystem.h"

namespace Yarnwick::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

NarrativeData Sample(const std::string& name, int entries) {
    NarrativeData d(name);
    d.time = 12.25f;
    for (int i = 0; i < entries; ++i)
        d.dialogue_history->emplace_back("npc" + std::to_string(i % 3), "Title",
                                         "Line number " + std::to_string(i));
    (*d.trigger_counts)["intro"] = 2;
    (*d.custom_values_str)["name"] = "Wren";
    (*d.custom_values_str)["nothing"] = std::nullopt;
    (*d.custom_values_float)["speed"] = 0.75f;
    return d;
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Limits the size of files this process may write (a write past it fails as on a full disk).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit now = old_;
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_;
};

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveFiles : public SaveFolderTest {};

TEST_F(SaveFiles, SavedRecordLoadsBackWhole) {
    const NarrativeData original = Sample("slot", 40);
    SaveSystem::SaveFile("slot", original);
    EXPECT_TRUE(Exists("slot.yw"));
    auto loaded = SaveSystem::LoadFile("slot");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(*loaded == original);

    // Through the record's life cycle as well.
    NarrativeData::Save("slot", std::make_shared<NarrativeData>(Sample("x", 3)));
    NarrativeData::Unload();
    NarrativeData* current = NarrativeData::Load("slot");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->dialogue_history->size(), 3u);
    EXPECT_EQ(current->filename, "slot");
    EXPECT_EQ(SaveSystem::GetLastSave(), "slot");
}

TEST_F(SaveFiles, UnreadableFilesAreReportedAndNeverDestroyed) {
    struct Case {
        const char* content;
        const char* why;
    } cases[] = {{"", "byte 0"}, {"garbage!", "byte 0"}};
    for (const auto& c : cases) {
        PutFile("player.yw", c.content);
        engine::LogCapture log;
        EXPECT_EQ(SaveSystem::LoadFile("player"), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_THAT(log.lines()[0].text, StartsWith("Error Loading Data "));
        EXPECT_THAT(log.lines()[0].text, HasSubstr(c.why));

        // The next save keeps the unreadable file beside the new one.
        SaveSystem::SaveFile("player", Sample("player", 2));
        ASSERT_NE(SaveSystem::LoadFile("player"), nullptr);
    }
    EXPECT_EQ(ReadAll(Folder() / "player.yw.unreadable"), "");
    EXPECT_EQ(ReadAll(Folder() / "player.yw.unreadable-2"), "garbage!");
    EXPECT_EQ(SaveSystem::GetAllSave(), std::vector<std::string>{"player"});
}

TEST_F(SaveFiles, UnreadableFileNeverLoadedIsKeptToo) {
    PutFile("other.yw", "not a save");
    SaveSystem::SaveFile("other", Sample("other", 1));
    EXPECT_EQ(ReadAll(Folder() / "other.yw.unreadable"), "not a save");
    EXPECT_NE(SaveSystem::LoadFile("other"), nullptr);
}

// Saves `new_record` over a save of `old_record` with the file cut at each of `cuts` bytes: each
// fails with "Error Saving Data " and leaves the old record loadable and no half-written file behind;
// uncut, the new record is saved.
void ExpectCutSavesKeepTheOldFile(const NarrativeData& old_record, const NarrativeData& new_record,
                                  const std::vector<std::size_t>& cuts, const std::filesystem::path& folder) {
    SaveSystem::SaveFile("slot", old_record);
    for (const std::size_t cut : cuts) {
        engine::LogCapture log;
        {
            FileSizeLimit limit(cut);
            SaveSystem::SaveFile("slot", new_record);
        }
        ASSERT_EQ(log.lines().size(), 1u) << cut;
        EXPECT_THAT(log.lines()[0].text, StartsWith("Error Saving Data ")) << cut;
        auto loaded = SaveSystem::LoadFile("slot");
        ASSERT_NE(loaded, nullptr) << "cut at byte " << cut;
        ASSERT_TRUE(*loaded == old_record) << "cut at byte " << cut;
        for (const std::string& name : FilesIn(folder))
            ASSERT_EQ(name.find("tmp"), std::string::npos) << name;
    }
    SaveSystem::SaveFile("slot", new_record);
    auto loaded = SaveSystem::LoadFile("slot");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(*loaded == new_record);
}

TEST_F(SaveFiles, SaveInterruptedAtAnyByteLeavesTheOldFileWhole) {
    const NarrativeData new_record = Sample("slot", 60);
    const std::size_t size = SaveFormat::Write(new_record).size();
    ASSERT_GT(size, 2000u);
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < size; cut += 37)
        cuts.push_back(cut);
    ExpectCutSavesKeepTheOldFile(Sample("slot", 5), new_record, cuts, Folder());
}

// A large record is written a piece at a time: a cut in a later piece leaves the old file too.
TEST_F(SaveFiles, LargeSaveInterruptedInAnyPieceLeavesTheOldFileWhole) {
    const NarrativeData new_record = Sample("slot", 60000);
    const std::size_t size = SaveFormat::Write(new_record).size();
    ASSERT_GT(size, std::size_t{3} << 20);
    ExpectCutSavesKeepTheOldFile(Sample("slot", 5), new_record,
                                 {std::size_t{1} << 20, (std::size_t{1} << 20) + 1, size / 2, size - 1},
                                 Folder());
}

TEST_F(SaveFiles, WrittenInPiecesTheBytesAreTheSame) {
    const NarrativeData record = Sample("slot", 40000);
    const std::vector<std::uint8_t> whole = SaveFormat::Write(record);
    std::vector<std::uint8_t> joined;
    int pieces = 0;
    EXPECT_TRUE(SaveFormat::Write(record, [&](std::span<const std::uint8_t> piece) {
        joined.insert(joined.end(), piece.begin(), piece.end());
        return ++pieces > 0;
    }));
    EXPECT_GT(pieces, 1);
    EXPECT_TRUE(joined == whole);
    // A sink that stops the writing is not handed another piece.
    int after_stop = 0;
    EXPECT_FALSE(SaveFormat::Write(record, [&](std::span<const std::uint8_t>) { return ++after_stop > 1; }));
    EXPECT_EQ(after_stop, 1);
}

}  // namespace
}  // namespace Yarnwick::testing
