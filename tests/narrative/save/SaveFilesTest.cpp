#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <span>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/storage/FileIO.h"
#include "engine/storage/Settings.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveSystem.h"
#include "tests/narrative/support/SaveFolderFixture.h"
#include "tests/support/ReadFile.h"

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
    EXPECT_EQ(yw_test::ReadFile(Folder() / "player.yw.unreadable"), "");
    EXPECT_EQ(yw_test::ReadFile(Folder() / "player.yw.unreadable-2"), "garbage!");
    EXPECT_EQ(SaveSystem::GetAllSave(), std::vector<std::string>{"player"});
}

TEST_F(SaveFiles, UnreadableFileNeverLoadedIsKeptToo) {
    PutFile("other.yw", "not a save");
    SaveSystem::SaveFile("other", Sample("other", 1));
    EXPECT_EQ(yw_test::ReadFile(Folder() / "other.yw.unreadable"), "not a save");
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

// A save that fails (here: the disk is full) leaves the last save naming the good one, so the next
// start loads it instead of beginning a new game.
TEST_F(SaveFiles, FailedSaveNeverBecomesTheLastSave) {
    NarrativeData::Save("good", std::make_shared<NarrativeData>(Sample("good", 3)));
    ASSERT_EQ(SaveSystem::GetLastSave(), "good");
    const NarrativeData big = Sample("big", 60000);
    ASSERT_GT(SaveFormat::Write(big).size(), std::size_t{2} << 20);
    {
        engine::LogCapture log;
        FileSizeLimit limit(std::size_t{1} << 20);  // room for the settings, not for the save
        NarrativeData::Save("big", std::make_shared<NarrativeData>(big));
        ASSERT_FALSE(log.lines().empty());
        EXPECT_THAT(log.lines()[0].text, StartsWith("Error Saving Data "));
    }
    EXPECT_FALSE(Exists("big.yw"));
    EXPECT_EQ(SaveSystem::GetLastSave(), "good");
    NarrativeData::Unload();
    NarrativeData* next_start = NarrativeData::LoadLast();
    ASSERT_NE(next_start, nullptr);
    EXPECT_EQ(next_start->dialogue_history->size(), 3u);

    // A save that works still moves the last save on.
    NarrativeData::Save("big", std::make_shared<NarrativeData>(big));
    EXPECT_EQ(SaveSystem::GetLastSave(), "big");
}

// Temporary files left by writers that died (of this version: random names; of earlier ones:
// "<pid>-<n>", the names this process would have tried next) never make a save fail, and the next
// save of the name or the listing removes them; a live writer's file is left alone.
TEST_F(SaveFiles, LeftoverTemporaryFilesAreSweptAndNeverCollide) {
    ASSERT_TRUE(engine::DataFolder::EnsureExists());
    const std::string pid = std::to_string(getpid());
    for (int n = 1; n <= 64; ++n)
        PutFile(".slot.yw.tmp-" + pid + "-" + std::to_string(n), "left");
    PutFile(".slot.yw.tmp-0123456789abcdef", "left");
    PutFile(".other.yw.tmp-fedcba9876543210", "left");
    PutFile(".slot.yw.tmp-notours", "kept");  // not a name any writer makes
    std::string live_name;
    {
        auto live = engine::AtomicFile::Create(Folder() / "slot.yw");
        ASSERT_TRUE(live.ok());
        ASSERT_TRUE(SaveSystem::SaveFile("slot", Sample("slot", 2)));
        EXPECT_NE(SaveSystem::LoadFile("slot"), nullptr);
        std::vector<std::string> files = FilesIn(Folder());
        std::erase_if(files, [](const std::string& f) { return f.starts_with("settings"); });
        // Another name's leftover is left to its own save; the live writer's file stays.
        for (const char* kept : {".other.yw.tmp-fedcba9876543210", ".slot.yw.tmp-notours", "slot.yw"})
            std::erase(files, kept);
        ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
        live_name = files[0];
        EXPECT_TRUE(engine::AtomicFile::IsTemporaryName(live_name, "slot.yw"));
        EXPECT_TRUE(Exists(".other.yw.tmp-fedcba9876543210"));

        EXPECT_EQ(SaveSystem::GetAllSave(), std::vector<std::string>{"slot"});
        EXPECT_FALSE(Exists(".other.yw.tmp-fedcba9876543210"));
        EXPECT_TRUE(Exists(live_name));
    }
    EXPECT_FALSE(Exists(live_name));  // an abandoned write takes its file with it
}

// Only regular files are read: a FIFO under a save's name would block the reader for ever.
TEST_F(SaveFiles, ASaveThatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_TRUE(engine::DataFolder::EnsureExists());
    ASSERT_EQ(mkfifo((Folder() / "pipe.yw").c_str(), 0644), 0);
    alarm(20);  // a reader that blocks fails the test instead of hanging it
    engine::LogCapture log;
    EXPECT_EQ(SaveSystem::LoadFile("pipe"), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0].text, StartsWith("Error Loading Data "));
    EXPECT_THAT(log.lines()[0].text, HasSubstr("not a regular file"));
    // The next save keeps the FIFO aside and writes a real file.
    EXPECT_TRUE(SaveSystem::SaveFile("pipe", Sample("pipe", 1)));
    EXPECT_NE(SaveSystem::LoadFile("pipe"), nullptr);
    alarm(0);
}

TEST_F(SaveFiles, RewritingASaveKeepsItsPermissions) {
    ASSERT_TRUE(SaveSystem::SaveFile("slot", Sample("slot", 1)));
    ASSERT_EQ(chmod((Folder() / "slot.yw").c_str(), 0600), 0);
    ASSERT_TRUE(SaveSystem::SaveFile("slot", Sample("slot", 2)));
    struct stat st {};
    ASSERT_EQ(stat((Folder() / "slot.yw").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Every name IsValidFilename takes can be saved, kept aside when unreadable, and listed again.
TEST_F(SaveFiles, LongestValidNameCanBeSavedAndKeptAside) {
    const std::string longest(SaveSystem::MaxNameBytes(), 'n');
    ASSERT_TRUE(SaveSystem::IsValidFilename(longest));
    EXPECT_FALSE(SaveSystem::IsValidFilename(longest + "n"));
    PutFile(longest + ".yw", "not a save");
    ASSERT_TRUE(SaveSystem::SaveFile(longest, Sample(longest, 1)));
    EXPECT_TRUE(Exists(longest + ".yw.unreadable"));
    PutFile(longest + ".yw.unreadable-2147483647", "taken");
    EXPECT_EQ(SaveSystem::GetAllSave(), std::vector<std::string>{longest});
    EXPECT_NE(SaveSystem::LoadFile(longest), nullptr);
}

// Text that is not UTF-8 (a custom effect can put any bytes into the record) is written as U+FFFD,
// so the save still loads; keys that meet once repaired keep one entry, the one that needed no repair.
TEST_F(SaveFiles, TextThatIsNotUtf8IsSavedAsReplacementCharacters) {
    NarrativeData record = Sample("slot", 2);
    (*record.dialogue_history)[1].text = "caf\xC3 ok \xF0\x9F\x98";  // cut sequences
    (*record.custom_values_str)["bad\xFF"] = "v\xED\xA0\x80";        // a key, a surrogate value
    (*record.custom_values_int)["k\xFE"] = 1;
    (*record.custom_values_int)["k\xEF\xBF\xBD"] = 2;  // already what the first one becomes
    (*record.custom_values_int)["k\xC0"] = 3;
    record.version = std::string("1.\x80");
    ASSERT_TRUE(SaveSystem::SaveFile("slot", record));
    auto loaded = SaveSystem::LoadFile("slot");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ((*loaded->dialogue_history)[1].text, "caf\uFFFD ok \uFFFD");
    EXPECT_EQ(loaded->custom_values_str->at("bad\uFFFD"), "v\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(*loaded->custom_values_int, (RecordMap<int>{{"k\uFFFD", 2}}));
    EXPECT_EQ(loaded->version, "1.\uFFFD");
    EXPECT_EQ((*loaded->dialogue_history)[0], (*record.dialogue_history)[0]);

    // Every writer makes the same bytes: in memory, and a piece at a time without a rewind (the keys
    // are looked at first) as well as with one (the file's: it starts again at the first bad key).
    const std::vector<std::uint8_t> whole = SaveFormat::Write(record);
    const std::string file = yw_test::ReadFile(Folder() / "slot.yw");
    std::vector<std::uint8_t> pieces;
    ASSERT_TRUE(SaveFormat::Write(record, [&](std::span<const std::uint8_t> piece) {
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        return true;
    }));
    EXPECT_TRUE(pieces == whole);
    EXPECT_TRUE(std::string(whole.begin(), whole.end()) == file);
}

}  // namespace
}  // namespace Yarnwick::testing
