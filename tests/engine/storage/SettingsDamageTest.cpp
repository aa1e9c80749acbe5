// The settings store when its file is damaged, emptied, read-only, in use or on a full disk: no loss
// without a warning, damaged files kept aside, and a store that works afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// Checks the Settings store against files that were changed underneath it. One template store is
// built through Settings itself, then copied into a fresh data folder for each case. A test alters
// the files with raw bytes, SQLite or file system calls, and the next Settings call opens whatever
// it finds there. The captured log is cleared after the set-up, so that the warnings counted
// belong to the opening under test. Steps that need a process to end abruptly, a private mount or
// dropped privileges run in a forked child, which sends its failures back as text.
constexpr int kKeys = 2000;
constexpr int kLogKeys = 40;
// Offsets of database pages and of -wal frames are computed from this, so it must equal the page
// size the store's files really have.
constexpr std::size_t kPage = 4096;

// The zero padding gives every key the same length, so a byte search for one key cannot hit the
// start of another: unpadded, "key/1" would also be found inside "key/10".
std::string Key(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "key/%04d", i);
    return name;
}
std::string LogKey(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "wal/%02d", i);
    return name;
}

// The three kinds in turn, so that every kind of value goes through a salvage.
bool WriteKey(int i) {
    // For example, key 3 is the int 3 * 7 - 1000 = -979, key 4 the float 4.25 and key 5 the string
    // "value of 5". ReadsBack must use the same formulas.
    switch (i % 3) {
        case 0:
            return Settings::SetInt(Key(i), i * 7 - 1000);
        case 1:
            // A quarter is exact in binary, so ReadsBack can compare floats with == and no
            // tolerance.
            return Settings::SetFloat(Key(i), static_cast<float>(i) + 0.25f);
        default:
            return Settings::SetString(Key(i), "value of " + std::to_string(i));
    }
}
// The fallbacks lie outside the values written, so a missing key cannot pass for a kept one: the
// ints run from -1000 to 12986 and the floats start at 1.25.
bool ReadsBack(int i) {
    switch (i % 3) {
        case 0:
            return Settings::GetInt(Key(i), INT32_MIN) == i * 7 - 1000;
        case 1:
            return Settings::GetFloat(Key(i), -1) == static_cast<float>(i) + 0.25f;
        default:
            return Settings::GetString(Key(i)) == "value of " + std::to_string(i);
    }
}

// A file that cannot be opened gives an empty vector, not an error. The tests use this to compare
// side files that may not exist.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    // Truncates and rewrites the same file instead of replacing it, so a connection that already
    // has it open sees the new bytes. The temporary stream is flushed and closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
Bytes Garbage(std::size_t n, unsigned seed) {
    // The same size and seed give the same bytes on every call, so a test can build the garbage
    // again and compare it with a file that was kept aside.
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}
/// Overwrites [offset, offset + n) of the file with garbage, leaving the rest of it as it is.
void Scribble(const fs::path& path, std::size_t offset, std::size_t n, unsigned seed = 7) {
    Bytes bytes = ReadBytes(path);
    const Bytes garbage = Garbage(n, seed);
    // The range must lie within the file: the copy overwrites bytes in place and does not grow the
    // vector, so the file keeps its size.
    std::copy(garbage.begin(), garbage.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    WriteBytes(path, bytes);
}
std::string Lines(const LogCapture& log) {
    std::string text;
    for (const LogLine& line : log.lines())
        text += line.text + "\n";
    return text;
}
bool Contains(const Bytes& bytes, std::size_t begin, std::size_t end, const std::string& text) {
    // The search stops at `end`, so a text that begins inside the range but runs past it does not
    // count. `end` must not exceed the size of the vector.
    return std::search(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end), text.begin(),
                       text.end()) != bytes.begin() + static_cast<std::ptrdiff_t>(end);
}

/// Runs `body` in a child process and returns what it reports ("" when all went well). The child may
/// change its mount namespace without touching the test process.
std::string InChild(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        // The body runs on a copy of the test process, including the state of Settings and the log
        // capture, so nothing it changes in memory reaches the parent. SQLite connections must not
        // be carried across a fork, which is why callers close the store first.
        const std::string report = body();
        [[maybe_unused]] const ssize_t written = write(pipe_fds[1], report.data(), report.size());
        // Ends without running destructors or exit handlers: the child neither closes the store
        // nor deletes the temporary folders that the parent still uses.
        _exit(0);
    }
    // The parent has to give up its own write end, or the read loop below would never see the end
    // of the pipe.
    close(pipe_fds[1]);
    std::string report;
    char buffer[512];
    // The pipe is drained before waitpid. Waiting first could hang both processes if a report were
    // larger than the pipe's buffer.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Added to the report so that a child which crashed before writing anything is not taken for a
    // success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (the child did not end normally)";
    return report;
}

/// Failures seen in a child, reported back to the test as text.
struct Checks {
    std::string failures;
    // Failures add up instead of stopping the body, for example "[one warning] [Save fails] ". A
    // gtest expectation would be recorded in the child's memory only and lost with it.
    void That(bool ok, const std::string& what) {
        if (!ok) failures += "[" + what + "] ";
    }
};

/// A private mount namespace where `path` (a folder or a file) is mounted again read-only.
bool MountReadOnly(const fs::path& path) {
    // The order matters. The process first gets its own mount namespace, then makes all mounts in
    // it private so that nothing spreads back. The path is bound onto itself to become a mount of
    // its own, and only a remount then applies the read-only flag to that bind. The namespace
    // stays changed afterwards, so call this in a child only.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Tries the real sequence in a child, because whether it is permitted depends on the privileges of
// the process. The test process keeps its mounts, and only an empty "probe" folder is left behind.
bool CanMountPrivately(const fs::path& folder) {
    fs::create_directories(folder / "probe");
    return InChild([&] { return MountReadOnly(folder / "probe") ? "" : "no"; }).empty();
}

// Returns -1 when the file cannot be opened or queried. SQLite reports 0 for a database in which
// no id was ever set.
int ApplicationId(const fs::path& path) {
    sqlite3* db = nullptr;
    int id = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            id = sqlite3_column_int(stmt, 0);
        // The statement has to go before the connection, since sqlite3_close refuses to close
        // while one is outstanding.
        sqlite3_finalize(stmt);
    }
    // Runs after a failed open too, because SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return id;
}

// Each test gets its own copy of the template at data/settings.sqlite in a temporary folder, with
// the data folder override pointing there. Settings is shared by the whole process, so every test
// has to leave it closed and without an override for the next one.
class SettingsDamageTest : public ::testing::Test {
protected:
    // One store of kKeys keys, made once through the store itself and copied for each case.
    static void SetUpTestSuite() {
        template_ = std::make_unique<yw_test::TempFolder>();
        DataFolder::SetOverride(template_->path());
        for (int i = 0; i < kKeys; ++i)
            ASSERT_TRUE(WriteKey(i));
        ASSERT_TRUE(Settings::SetString("last_save_yw", "slot 3"));
        // Closing moves what is still in the -wal into the main file. SetUp copies settings.sqlite
        // alone, so the keys have to be in there by then.
        Settings::Close();
        DataFolder::ClearOverride();
    }
    static void TearDownTestSuite() { template_.reset(); }

    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        fs::create_directories(Dir());
        fs::copy_file(template_->path() / "settings.sqlite", File());
        DataFolder::SetOverride(Dir());
    }
    void TearDown() override {
        // Closed while the override and the temporary folder still exist: temp_ is only destroyed
        // after TearDown.
        Settings::Close();
        DataFolder::ClearOverride();
    }

    fs::path Dir() const { return temp_.path() / "data"; }
    fs::path File() const { return Dir() / "settings.sqlite"; }
    // Appends to the file name itself, so "-wal" gives data/settings.sqlite-wal. The path operator
    // / would make it an entry below the file.
    fs::path Side(const char* suffix) const { return fs::path(File().string() + suffix); }

    /// Writes kLogKeys keys (and a new last save) in a process that ends without closing the store,
    /// so that they are committed to the -wal but not yet in the main file.
    void WriteKeysLeftInTheLog() {
        // The parent must hold no connection of its own when it forks or while the child writes.
        Settings::Close();
        // The child leaves through _exit in InChild. A regular close would copy the log into the
        // main file and delete it, and there would be nothing left to test.
        EXPECT_EQ(InChild([] {
                      for (int i = 0; i < kLogKeys; ++i)
                          if (!Settings::SetInt(LogKey(i), i)) return "write failed";
                      return Settings::SetString("last_save_yw", "slot 4") ? "" : "write failed";
                  }),
                  "");
        // Proves the set-up: without a filled log, the cases that depend on it would pass without
        // testing anything.
        ASSERT_GT(fs::file_size(Side("-wal")), 0u);
    }

    static inline std::unique_ptr<yw_test::TempFolder> template_;
    yw_test::TempFolder temp_;
    LogCapture log_;
};

struct DamageCase {
    const char* name;
    bool log_pending;  // the last writes are still in the -wal when the damage happens
    // Damages the files and returns the keys that may be lost with it (the rest must still read).
    std::set<int> (*damage)(const fs::path& file);
    const char* found;  // what the warning must say was found (nullptr when nothing may be lost)
    bool all_lost;      // nothing of the content can survive this one
};

std::set<int> AllKeys() {
    std::set<int> all;
    // The bound is inclusive on purpose: the extra number kKeys stands for "last_save_yw", which
    // makes 2001 entries.
    for (int i = 0; i <= kKeys; ++i)
        all.insert(i);
    return all;
}

/// The keys whose text lies in [begin, end) of the file: those are the ones a page there carried.
/// (kKeys stands for "last_save_yw".)
std::set<int> KeysIn(const Bytes& bytes, std::size_t begin, std::size_t end) {
    // Must be given the bytes from before the damage, since afterwards the keys can no longer be
    // found in them.
    std::set<int> keys;
    for (int i = 0; i < kKeys; ++i)
        if (Contains(bytes, begin, end, Key(i))) keys.insert(i);
    if (Contains(bytes, begin, end, "last_save_yw")) keys.insert(kKeys);
    return keys;
}

// Overwrites the page in the middle of the file with garbage: the keys it held are lost.
std::set<int> ScribbleMiddlePage(const fs::path& file) {
    const Bytes bytes = ReadBytes(file);
    // Integer division picks a whole page: a file of 81920 bytes has 20 pages, so page 10 is
    // overwritten, starting at offset 40960.
    const std::size_t page = bytes.size() / kPage / 2;
    Scribble(file, page * kPage, kPage);
    return KeysIn(bytes, page * kPage, (page + 1) * kPage);
}

const DamageCase kDamageCases[] = {
    {"an emptied (zero-length) file", false,
     [](const fs::path& file) {
         // SQLite accepts a zero-length file as a valid new database, so it raises no error of its
         // own here. The store has to notice the loss by itself.
         fs::resize_file(file, 0);
         return AllKeys();
     },
     "the file is empty", true},
    {"garbage bytes instead of a database", false,
     [](const fs::path& file) {
         // The file keeps its old size, so only its content gives the damage away. The size is
         // read before WriteBytes truncates the file.
         WriteBytes(file, Garbage(fs::file_size(file), 11));
         return AllKeys();
     },
     "not a database", true},
    {"the header overwritten", false,
     [](const fs::path& file) {
         // These 100 bytes are SQLite's database header. Every page after the first stays intact,
         // so each setting is still expected to be recovered.
         Scribble(file, 0, 100);
         return std::set<int>{};  // the first page holds no setting
     },
     "not a database", false},
    {"one page in the middle overwritten", false, ScribbleMiddlePage, "integrity check", false},
    {"truncated to half", false,
     [](const fs::path& file) {
         const Bytes bytes = ReadBytes(file);
         fs::resize_file(file, bytes.size() / 2);
         // Rounds down to whole pages, so the page that the cut goes through counts as lost. With
         // 21 pages (86016 bytes) the cut is at 43008, and only the 10 pages up to 40960 are
         // whole.
         const std::size_t whole_pages = bytes.size() / 2 / kPage * kPage;
         return KeysIn(bytes, whole_pages, bytes.size());
     },
     "", false},
    {"a damaged main file with writes still in the -wal", true, ScribbleMiddlePage, "integrity check", false},
    {"a damaged frame in the middle of the -wal", true,
     [](const fs::path& file) {
         const fs::path wal = file.string() + "-wal";
         // A -wal starts with a 32-byte header, followed by frames that each hold a 24-byte header
         // and one page.
         const std::size_t frames = (fs::file_size(wal) - 32) / (24 + kPage);
         // Hits exactly one frame: with 43 frames it is number 21, at 32 + 21 * 4120 = 86552.
         // SQLite's own recovery stops at the first frame whose checksum fails, yet the test still
         // expects all the log keys and "slot 4", so the frames behind the damaged one have to be
         // used as well.
         Scribble(wal, 32 + frames / 2 * (24 + kPage), 24 + kPage);
         return std::set<int>{};
     },
     "-wal", false},
    {"the main file gone while its -wal holds writes", true,
     [](const fs::path& file) {
         fs::remove(file);
         return AllKeys();  // only the pages in the log are left
     },
     "missing", false},
    {"a -shm of garbage", true,
     [](const fs::path& file) {
         WriteBytes(file.string() + "-shm", Garbage(32768, 5));
         return std::set<int>{};  // the index is rebuilt from the log: nothing can be lost
     },
     nullptr, false},
};

TEST_F(SettingsDamageTest, NoDamageLosesKeysWithoutAWarningAndTheStoreWorksAfterwards) {
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        // No connection may be open while the folder is deleted and filled again.
        Settings::Close();
        fs::remove_all(Dir());
        fs::create_directories(Dir());
        fs::copy_file(template_->path() / "settings.sqlite", File());
        if (c.log_pending) WriteKeysLeftInTheLog();
        // The damage comes before the two snapshots, since the files kept aside are compared with
        // the damaged state and not with the original one.
        const std::set<int> may_be_lost = c.damage(File());
        const Bytes damaged = ReadBytes(File());
        const Bytes damaged_log = ReadBytes(Side("-wal"));
        log_.Clear();

        // This first read opens the store and so sets off the check and the mending. All that
        // follows looks at the result.
        const std::string last_save = Settings::GetString("last_save_yw");
        const bool is_damage = c.found != nullptr;
        if (is_damage) {
            // An assertion, not an expectation, because the next lines index the first log line.
            ASSERT_EQ(log_.lines().size(), 1u) << Lines(log_);
            const std::string& warning = log_.lines()[0].text;
            EXPECT_EQ(log_.lines()[0].level, LogLevel::Warning);
            EXPECT_NE(warning.find(File().string()), std::string::npos) << warning;
            EXPECT_NE(warning.find("damaged"), std::string::npos) << warning;
            EXPECT_NE(warning.find(c.found), std::string::npos) << warning;
            EXPECT_NE(warning.find("settings.sqlite.damaged-1"), std::string::npos) << warning;
            // Kept aside exactly as found, with its log.
            EXPECT_EQ(ReadBytes(Side(".damaged-1")), damaged);
            // In a case without a log both reads come back empty, which also shows that no log was
            // invented.
            EXPECT_EQ(ReadBytes(Side(".damaged-1-wal")), damaged_log);
        } else {
            EXPECT_TRUE(log_.lines().empty()) << Lines(log_);
            EXPECT_FALSE(fs::exists(Side(".damaged-1")));
        }

        int lost = 0;
        for (int i = 0; i < kKeys; ++i) {
            if (ReadsBack(i)) continue;
            ++lost;
            // Keys in the set may be lost but need not be: a salvage that recovers more than
            // expected also passes.
            if (!may_be_lost.count(i)) ADD_FAILURE() << Key(i) << " sat on an intact page but was lost";
        }
        if (c.all_lost) {
            EXPECT_EQ(lost, kKeys);
        }
        if (c.log_pending) {
            for (int i = 0; i < kLogKeys; ++i)
                EXPECT_EQ(Settings::GetInt(LogKey(i), -1), i) << LogKey(i) << " was committed to the log";
            // The log holds the newer value, so "slot 4" must win even where the main file was
            // damaged.
            EXPECT_EQ(last_save, "slot 4");
        } else if (!may_be_lost.count(kKeys)) {
            EXPECT_EQ(last_save, "slot 3");
        }
        EXPECT_LE(static_cast<std::size_t>(lost), may_be_lost.size());

        // The store keeps working, in its file: new writes survive a reopening, with no further warning.
        EXPECT_TRUE(Settings::IsPersistent());
        EXPECT_TRUE(Settings::SetString("after", "kept"));
        EXPECT_TRUE(Settings::Save());
        Settings::Close();
        log_.Clear();
        EXPECT_EQ(Settings::GetString("after"), "kept");
        // Reopening must give the same answer as the first read. If the last save was lost then,
        // the key has to be absent now, and the fallback "gone" comes back.
        EXPECT_EQ(Settings::GetString("last_save_yw", "gone"), last_save.empty() ? "gone" : last_save);
        EXPECT_TRUE(log_.lines().empty()) << Lines(log_);
        EXPECT_FALSE(fs::exists(Side(".damaged-2")));
        Settings::Close();
        // Read after the close. The file that took the damaged one's place must carry the same
        // mark as a store made normally.
        EXPECT_EQ(ApplicationId(File()), ApplicationId(template_->path() / "settings.sqlite"));
    }
}

TEST_F(SettingsDamageTest, EachDamageIsKeptUnderANameOfItsOwn) {
    for (int round = 1; round <= 2; ++round) {
        Settings::Close();
        WriteBytes(File(), Garbage(8192, static_cast<unsigned>(round)));
        // Any read opens the store. It finds the garbage, sets it aside and starts a new file,
        // which the second round then overwrites.
        EXPECT_FALSE(Settings::HasKey(Key(0)));
        EXPECT_TRUE(fs::exists(Side((".damaged-" + std::to_string(round)).c_str())));
    }
    // The first copy must still hold the garbage of seed 1, so the second round did not write over
    // it.
    EXPECT_EQ(ReadBytes(Side(".damaged-1")), Garbage(8192, 1));
    EXPECT_EQ(log_.lines().size(), 2u);
}

TEST_F(SettingsDamageTest, AMendCutShortBeforeItsNewFileWasInPlaceIsFinishedWithAWarning) {
    // Stages a complete settings.sqlite.new with nothing at settings.sqlite. The store must take
    // the .new file over with its keys instead of starting an empty one.
    fs::rename(File(), Side(".new"));
    EXPECT_TRUE(ReadsBack(0));
    EXPECT_EQ(Settings::GetString("last_save_yw"), "slot 3");
    EXPECT_FALSE(fs::exists(Side(".new")));
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_TRUE(log_.Contains("was being mended"));
}

TEST_F(SettingsDamageTest, ANewStoreIsNeverAnEmptyFile) {
    // The mark is what tells an emptied store from a new one: it must be there before the first write.
    fs::remove(File());
    // Asking is enough to open the store and create its file; no setting is written in this test.
    EXPECT_TRUE(Settings::IsPersistent());
    Settings::Close();
    EXPECT_GT(fs::file_size(File()), 0u);
    EXPECT_EQ(ApplicationId(File()), ApplicationId(template_->path() / "settings.sqlite"));
    // Zero is what SQLite reports for an unmarked database, so equal ids alone would not prove
    // that there is a mark.
    EXPECT_NE(ApplicationId(File()), 0);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsDamageTest, AStoreMadeBeforeTheMarkIsAdoptedNotSetAside) {
    fs::remove(File());
    sqlite3* db = nullptr;
    // Made with SQLite directly and without setting an application_id, so the file starts out with
    // id 0. The check at the end shows that opening it added the mark.
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL,"
                           " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
                           " value ANY NOT NULL) STRICT, WITHOUT ROWID;"
                           "INSERT INTO settings VALUES ('last_save_yw', 'string', 'old slot');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(Settings::GetString("last_save_yw"), "old slot");
    EXPECT_TRUE(Settings::IsPersistent());
    EXPECT_TRUE(log_.lines().empty());
    Settings::Close();
    EXPECT_FALSE(fs::exists(Side(".damaged-1")));
    EXPECT_EQ(ApplicationId(File()), ApplicationId(template_->path() / "settings.sqlite"));
}

TEST_F(SettingsDamageTest, DamageFoundWhileOpenIsMendedAtOnceAndTheWriteGoesThrough) {
    // A store larger than the connection's page cache, so that its first pages are read from the disk
    // again after the opening's check.
    fs::remove(File());
    // Lets the store create its own file and table, which the raw connection then fills.
    ASSERT_TRUE(Settings::IsPersistent());
    Settings::Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    // One transaction for all the inserts, so that SQLite does not sync to disk 2000 times.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kKeys; ++i) {
        const std::string sql =
            "INSERT INTO settings VALUES ('" + Key(i) + "', 'string', '" + std::string(400, 'v') + "')";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Opens the store while the file is still intact and keeps it open. Asking for the last key
    // means the first key's page is not the one just read.
    ASSERT_TRUE(Settings::HasKey(Key(kKeys - 1)));
    ASSERT_TRUE(log_.lines().empty());
    // The page that holds the first key, damaged behind the open connection's back.
    const Bytes bytes = ReadBytes(File());
    std::size_t page = 0;
    // In SQLite's format 0x0a as the first byte marks a leaf page of an index tree, the kind a
    // WITHOUT ROWID table uses. The test is needed because the text of the key may also stand in
    // other pages. The size is compared first, so the loop cannot read past the end.
    while (page * kPage < bytes.size() &&
           (bytes[page * kPage] != 0x0a || !Contains(bytes, page * kPage, (page + 1) * kPage, Key(0))))
        ++page;
    ASSERT_LT(page * kPage, bytes.size()) << "no leaf holds the first key";
    const std::set<int> on_page = KeysIn(bytes, page * kPage, (page + 1) * kPage);
    Scribble(File(), page * kPage, kPage);

    // The write needs the damaged page, so the damage only shows up in the middle of this call. It
    // must still return true: the store is mended and the value stored within the one call.
    EXPECT_TRUE(Settings::SetString(Key(0), "mended"));
    ASSERT_EQ(log_.lines().size(), 1u) << Lines(log_);
    EXPECT_NE(log_.lines()[0].text.find("damaged"), std::string::npos) << Lines(log_);
    EXPECT_TRUE(fs::exists(Side(".damaged-1")));
    EXPECT_TRUE(Settings::IsPersistent());
    EXPECT_TRUE(Settings::Save());
    EXPECT_EQ(Settings::GetString(Key(0)), "mended");
    for (int i = 1; i < kKeys; ++i) {
        // Only keys from other pages are required to survive. Key 0 is left out because it was
        // just written again.
        if (!on_page.count(i)) {
            EXPECT_TRUE(Settings::HasKey(Key(i))) << Key(i);
        }
    }
    Settings::Close();
    EXPECT_EQ(Settings::GetString(Key(0)), "mended");
    // Still the one warning after the reopening, so the mended file was found intact.
    EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(SettingsDamageTest, AFileInUseByAnotherProgramIsReportedButNeverSetAside) {
    const Bytes before = ReadBytes(File());
    // Two pipes, one for each direction: the child reports on `ready` that it holds the lock, and
    // the parent tells it on `release` to let go.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(File().c_str(), &db);
        const int rc =
            sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        const char state = rc == SQLITE_OK ? 'y' : 'n';
        [[maybe_unused]] ssize_t io = write(ready[1], &state, 1);
        char go;
        // Blocks until the parent writes a byte. The lock is held all this time and dropped when
        // the process exits.
        io = read(release[0], &go, 1);
        _exit(0);
    }
    char state = 0;
    // Waits for the child's answer, so the store is not opened before the lock is in place.
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');

    // Three calls meet the busy file, and together they may log only one warning.
    EXPECT_FALSE(Settings::HasKey(Key(0)));
    EXPECT_FALSE(Settings::IsPersistent());
    EXPECT_FALSE(Settings::SetInt("while busy", 1));
    ASSERT_EQ(log_.lines().size(), 1u) << Lines(log_);
    EXPECT_NE(log_.lines()[0].text.find("in use"), std::string::npos) << Lines(log_);

    ASSERT_EQ(write(release[1], "x", 1), 1);
    // Once the child has been reaped its locks are gone, so the reopening below cannot run into
    // them.
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(fs::exists(Side(".damaged-1")));
    EXPECT_EQ(ReadBytes(File()), before);
    // Makes the next read open the file afresh, now that it is free.
    Settings::Close();
    EXPECT_TRUE(ReadsBack(0));
    EXPECT_TRUE(Settings::IsPersistent());
    EXPECT_EQ(log_.lines().size(), 1u);
}

// With the whole folder read-only, no side file can be created next to the store either. With only
// the file read-only, the folder still accepts them.
struct ReadOnlyCase {
    const char* name;
    bool whole_folder;  // else only the file is read-only
    bool log_pending;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"a read-only folder", true, false},
    {"a read-only folder, with writes still in the -wal and no -shm", true, true},
    {"a read-only file", false, false},
    {"a read-only file, with writes still in the -wal", false, true},
};

TEST_F(SettingsDamageTest, AReadOnlyStoreIsReadAndSaysThatNothingNewIsKept) {
    if (!CanMountPrivately(temp_.path())) GTEST_SKIP() << "cannot make a private mount namespace here";
    for (const ReadOnlyCase& c : kReadOnlyCases) {
        SCOPED_TRACE(c.name);
        Settings::Close();
        fs::remove_all(Dir());
        fs::create_directories(Dir());
        fs::copy_file(template_->path() / "settings.sqlite", File());
        // Has to come before the mount, since it writes to the store.
        if (c.log_pending) WriteKeysLeftInTheLog();
        const Bytes before = ReadBytes(File());

        EXPECT_EQ(InChild([&] {
                      Checks check;
                      // The mount lives in the child's namespace and ends with it, so the parent
                      // finds the folder writable again without unmounting anything.
                      if (!MountReadOnly(c.whole_folder ? Dir() : File())) return std::string("mount failed");
                      log_.Clear();
                      int unread = 0;
                      for (int i = 0; i < kKeys; ++i)
                          unread += ReadsBack(i) ? 0 : 1;
                      check.That(unread == 0, std::to_string(unread) + " keys not read");
                      if (c.log_pending) {
                          for (int i = 0; i < kLogKeys; ++i)
                              check.That(Settings::GetInt(LogKey(i), -1) == i, LogKey(i) + " not read");
                      }
                      check.That(log_.lines().size() == 1, "one warning");
                      check.That(log_.Contains("cannot be written"), "the warning says why");
                      check.That(!log_.Contains("damaged"), "not damage");
                      check.That(!Settings::IsPersistent(), "not persistent");
                      // The write returns false and yet the value can be read back: it lives in
                      // memory until Close and is gone at the next opening.
                      check.That(!Settings::SetInt("new", 5), "a write reports that it is not kept");
                      check.That(Settings::GetInt("new") == 5, "kept for the session");
                      check.That(!Settings::Save(), "Save fails");
                      Settings::Close();
                      check.That(Settings::GetInt("new", -1) == -1, "gone after Close");
                      check.That(ReadsBack(0), "read again");
                      // The read after Close opened the store a second time, which adds the second
                      // warning.
                      check.That(log_.lines().size() == 2, "one warning per opening");
                      return check.failures;
                  }),
                  "");
        EXPECT_EQ(ReadBytes(File()), before);
        EXPECT_FALSE(fs::exists(Side(".damaged-1")));
        // Writable again, the same file is used as it was.
        log_.Clear();
        EXPECT_TRUE(Settings::SetInt("new", 6));
        EXPECT_TRUE(ReadsBack(kKeys - 1));
        if (c.log_pending) {
            EXPECT_EQ(Settings::GetInt(LogKey(0), -1), 0);
        }
        EXPECT_TRUE(log_.lines().empty());
    }
}

TEST_F(SettingsDamageTest, AFullDiskFailsWritesWithOneWarningAndKeepsWhatIsStored) {
    if (!CanMountPrivately(temp_.path())) GTEST_SKIP() << "cannot make a private mount namespace here";
    Settings::Close();
    EXPECT_EQ(
        InChild([&] {
            Checks check;
            const fs::path disk = temp_.path() / "small-disk";
            fs::create_directories(disk);
            // Gives the child a small file system of its own that can really be filled. The mounts
            // are made private first so that it does not show up outside.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
                return std::string("mount failed");
            // Changes the override in the child's copy only; the parent's still points to its data
            // folder.
            DataFolder::SetOverride(disk);
            check.That(Settings::SetString("last_save_yw", "slot 1"), "written before the disk is full");
            check.That(Settings::SetInt("volume", 8), "written before the disk is full");
            {
                std::ofstream filler(disk / "filler", std::ios::binary);
                const Bytes block(4096, 'f');
                // Flushes after every block, so that a full disk shows up as a stream error at
                // once and ends the loop.
                while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
                       filler.flush()) {
                }
            }
            log_.Clear();
            for (int i = 0; i < 5; ++i)
                check.That(!Settings::SetInt("volume", 9 + i), "a write to a full disk reports failure");
            check.That(!Settings::SetString("last_save_yw", "slot 2"),
                       "a write to a full disk reports failure");
            // Six writes have failed by now, and they must share a single warning.
            check.That(log_.lines().size() == 1,
                       "one warning, not one per write: " + std::to_string(log_.lines().size()));
            check.That(!Settings::Save(), "Save says a write was lost");
            fs::remove(disk / "filler");
            // Closed before the checks, so that the values come from the disk and not from what
            // the session held in memory.
            Settings::Close();
            check.That(Settings::GetString("last_save_yw") == "slot 1", "the stored value still reads");
            check.That(Settings::GetInt("volume") == 8, "the stored value still reads");
            check.That(Settings::SetInt("volume", 10), "writes work again once there is room");
            check.That(Settings::Save(), "Save works again");
            return check.failures;
        }),
        "");
}

// `outside` lies in the temporary folder but not in the data folder. Only the link case puts a
// file there.
struct NotAFileCase {
    const char* name;
    // Puts something other than a store file at `file`; returns what the warning must say.
    std::string (*make)(const fs::path& file, const fs::path& outside);
};

const NotAFileCase kNotAFileCases[] = {
    {"a symbolic link to a store outside the data folder",
     [](const fs::path& file, const fs::path& outside) {
         // The target is a valid store with real settings, so following the link would show: the
         // test would read "slot 3" instead of "none".
         fs::rename(file, outside);
         fs::create_symlink(outside, file);
         return "is a symbolic link to " + outside.string() + ", which the store does not follow";
     }},
    {"a folder",
     [](const fs::path& file, const fs::path&) {
         fs::remove(file);
         // The inner folder makes it non-empty, so it can be neither removed as an empty folder
         // nor replaced by a rename.
         fs::create_directories(file / "inside");
         return std::string("is a folder, not a settings file");
     }},
};

TEST_F(SettingsDamageTest, WhatIsNoFileIsNeitherFollowedNorReadButKeptAsideForANewStore) {
    for (const NotAFileCase& c : kNotAFileCases) {
        SCOPED_TRACE(c.name);
        Settings::Close();
        fs::remove_all(Dir());
        fs::create_directories(Dir());
        fs::copy_file(template_->path() / "settings.sqlite", File());
        const fs::path outside = temp_.path() / "outside.sqlite";
        // The previous case may have left this file, and clearing the data folder does not reach
        // it.
        fs::remove(outside);
        const std::string says = c.make(File(), outside);
        // Empty in the folder case, where no such file exists; the later comparison then shows
        // that none was created.
        const Bytes outside_before = ReadBytes(outside);
        log_.Clear();

        EXPECT_EQ(Settings::GetString("last_save_yw", "none"), "none");
        ASSERT_EQ(log_.lines().size(), 1u) << Lines(log_);
        const std::string& warning = log_.lines()[0].text;
        EXPECT_NE(warning.find(File().string() + " " + says), std::string::npos) << warning;
        EXPECT_NE(warning.find("kept as settings.sqlite.refused-1"), std::string::npos) << warning;
        EXPECT_EQ(warning.find("empty"), std::string::npos) << warning;
        EXPECT_EQ(Settings::HowFound(), Settings::Found::kDamaged);
        // A new store of its own takes the place; what stood there is kept as it was.
        EXPECT_TRUE(Settings::SetInt("new", 1));
        EXPECT_TRUE(Settings::Save());
        Settings::Close();
        // symlink_status looks at the entry itself. Plain status would follow a link and accept a
        // regular file behind it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
        EXPECT_EQ(Settings::GetInt("new"), 1);
        EXPECT_EQ(ReadBytes(outside), outside_before);
        EXPECT_TRUE(fs::exists(fs::symlink_status(Side(".refused-1"))));
    }
}

TEST_F(SettingsDamageTest, AFileThatCannotBeReadIsSaidToBeUnreadableAndTriedAgain) {
    Settings::Close();
    const Bytes before = ReadBytes(File());
    // Root reads any file: the store is opened by a child that is no longer root.
    fs::permissions(temp_.path(), fs::perms::all);
    // Both folders are opened to everyone, so that the child without root rights can reach the
    // file and is stopped only by the file's own permissions.
    fs::permissions(Dir(), fs::perms::all);
    fs::permissions(File(), fs::perms::none);
    EXPECT_EQ(InChild([&] {
                  // The group has to change first: once the user is no longer root, setgid would
                  // be refused.
                  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                      return std::string("setuid");
                  Checks check;
                  log_.Clear();
                  check.That(!ReadsBack(0), "nothing is read");
                  check.That(Settings::HowFound() == Settings::Found::kUnread, "the values are unknown");
                  check.That(log_.lines().size() == 1, "one warning");
                  check.That(log_.Contains("cannot be read (Permission denied)"),
                             "the warning says why: " + Lines(log_));
                  check.That(!log_.Contains("cannot be written") && !log_.Contains("are read"),
                             "not a read-only store: " + Lines(log_));
                  check.That(!Settings::SetInt("while unreadable", 1), "a write is not kept");
                  // The write above tried the file again, and that second failure must stay
                  // silent.
                  check.That(log_.lines().size() == 1, "no warning for the retry");
                  return check.failures;
              }),
              "");
    // The parent gives itself access again before it compares the bytes and reads a key, which
    // shows that the file became usable without being replaced.
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_FALSE(fs::exists(Side(".damaged-1")));
    EXPECT_TRUE(ReadsBack(0));
}

}  // namespace
}  // namespace engine
