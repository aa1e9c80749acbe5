/*
 * Builds a settings store as a complete SQLite file under a temporary name beside the real one,
 * then moves it into place without overwriting what stands there. PendingStore drives this: Build
 * creates and locks a randomly named file and has BuildStoreFile fill it with rows, then Place
 * renames it, and destruction removes a build that was not placed. The flock held on the file
 * marks the build as live, so the clean-up functions at the end take only files whose lock they
 * can get. The helpers before them query an open database and sort damage codes from other
 * failures.
 */
#include "engine/storage/SettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace engine::settings_detail {

// The type is told by position in the variant, as int64, double, then string, so reordering the
// alternatives of Value would label stored rows wrongly.
const char* TypeOf(const Value& value) {
    switch (value.index()) {
        case 0:
            return kTypeInt;
        case 1:
            return kTypeFloat;
        default:
            return kTypeString;
    }
}

fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}
fs::path WalPath(const fs::path& path) {
    return WithSuffix(path, "-wal");
}
fs::path ShmPath(const fs::path& path) {
    return WithSuffix(path, "-shm");
}
fs::path PendingPath(const fs::path& path) {
    return WithSuffix(path, ".new");
}

// The link itself is examined, not its target, so a dangling symbolic link still counts as
// existing.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A missing or unreadable file gives 0, the same as an empty one.
std::uint64_t SizeOf(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

void RemoveFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// A rename survives a power loss only once the folder entry is on disk. This is best effort: a
// failure is not reported.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Rename(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) error = "cannot rename " + from.filename().string() + ": " + ec.message();
    return !ec;
}

// SQLite keeps the primary code in the low byte of an extended one: SQLITE_CORRUPT_VTAB is 267,
// and 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// ---- Asking SQLite about a file ------------------------------------------------------------------------

int IntegrityCheck(sqlite3* db, std::string& result) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            result = text ? text : "";
            rc = SQLITE_OK;
        }
    }
    // The message is read before the finalize, which may change it. SQLITE_OK means only that the
    // check gave a row: the caller must still look at the text, which is "ok" for a sound
    // database.
    if (rc != SQLITE_OK) result = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc;
}

std::string Finding(std::string check) {
    constexpr std::string_view kPrefix = "*** in database main ***";
    if (check.starts_with(kPrefix)) check.erase(0, kPrefix.size());
    for (char& c : check)
        if (c == '\n' || c == '\r') c = ' ';
    // If nothing but spaces is left, find_first_not_of gives npos and the erase empties the text.
    check.erase(0, check.find_first_not_of(' '));
    return "the integrity check found: " + check;
}

// When the query yields no row, the result is SQLITE_DONE and `value` keeps what the caller put
// there.
int QueryInt(sqlite3* db, const char* sql, std::int64_t& value) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

// ---- Building a store file ----------------------------------------------------------------------------

bool BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLite takes the length as an int, so a longer text would not survive the cast. An empty
    // view may have a null pointer, which SQLite would bind as NULL instead of as empty text,
    // hence the "" below.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
    // The text is used only until the statement is reset, inside the same call: no copy needed.
    return sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                             SQLITE_STATIC) == SQLITE_OK;
}

bool BindValue(sqlite3_stmt* stmt, const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return sqlite3_bind_int64(stmt, 3, *i) == SQLITE_OK;
    if (const auto* d = std::get_if<double>(&value)) return sqlite3_bind_double(stmt, 3, *d) == SQLITE_OK;
    return BindText(stmt, 3, std::get<std::string>(value));
}

bool InsertRows(sqlite3_stmt* upsert, const Rows& rows) {
    for (const auto& [key, value] : rows) {
        const bool bound =
            BindText(upsert, 1, key) && BindText(upsert, 2, TypeOf(value)) && BindValue(upsert, value);
        // A failed bind gets an error code instead of an early return, so that the statement is
        // still reset and lets go of its pointers into `rows`.
        const int rc = bound ? sqlite3_step(upsert) : SQLITE_MISUSE;
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

bool BuildStoreFile(const fs::path& file, const Rows& rows, std::string& error) {
    // SQLite would apply a leftover journal or log of this name to the new database, so they go
    // before it is opened.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        RemoveFile(WithSuffix(file, suffix));
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The page size has to be set before the first page is written, and the journal and
    // synchronous modes before BEGIN. Schema and rows then share one transaction.
    const std::string setup =
        "PRAGMA page_size=" + std::to_string(kPageSize) +
        "; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;"
        " BEGIN; PRAGMA application_id=" +
        std::to_string(kApplicationId) + "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; " +
        kSchema;
    bool ok = rc == SQLITE_OK && sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr) == SQLITE_OK && InsertRows(upsert, rows);
    // The statement must be gone before the journal mode changes, and sqlite3_close refuses while
    // one is left.
    sqlite3_finalize(upsert);
    // The log mode is written into the header now, so that opening the store later writes nothing.
    ok = ok && sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        ok = false;
        error = "cannot close the new file";
    }
    // Closing the last connection normally folds the log into the database and deletes it. Only
    // the main file is renamed later, so content still in a -wal would be left behind.
    if (ok && (Exists(WalPath(file)) || SizeOf(file) == 0)) {
        ok = false;
        error = "the new file was not completed";
    }
    if (!ok) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            RemoveFile(WithSuffix(file, suffix));
    }
    return ok;
}

// ---- Putting a new store file in place -----------------------------------------------------------------

namespace {

constexpr const char* kNewMark = ".new-";
constexpr const char* kMendMark = ".mend-";

std::string RandomHex() {
    std::uint64_t value = 0;
    // Without kernel randomness, process id, counter and stack address make a clash unlikely;
    // O_EXCL in PendingStore::Build catches one that happens.
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        static std::uint64_t counter = 0;
        value = (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter ^
                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&value));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits(16, '0');
    // The lowest four bits come first: 0x1A gives "a1" followed by fourteen zeros.
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = kHex[(value >> (4 * i)) & 0xF];
    return digits;
}

/// Build files beside `store` whose name carries `mark`, side files (the build's -journal) excluded.
std::vector<fs::path> BuildFiles(const fs::path& store, const char* mark) {
    std::vector<fs::path> found;
    const std::string prefix = store.filename().string() + mark;
    std::error_code ec;
    for (fs::directory_iterator it(store.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For "settings.sqlite" and ".new-" the prefix has 20 characters, so only names of exactly
        // 36 match; a "-journal" ending makes 44.
        if (name.size() == prefix.size() + 16 && name.starts_with(prefix)) found.push_back(it->path());
    }
    return found;
}

/// Opens `file` and takes its lock when no live process holds it; -1 otherwise.
int TakeIfStale(const fs::path& file) {
    // O_NONBLOCK keeps the open from hanging on a pipe of this name, and O_NOFOLLOW refuses a
    // symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Removes `file` and its -journal while holding its lock, so that a builder never meets it half gone.
void RemoveBuild(const fs::path& file, int fd) {
    RemoveFile(WithSuffix(file, "-journal"));
    ::unlink(file.c_str());
    // Closing releases the lock, so it comes after the unlink: a builder that gets the lock next
    // sees a link count of 0 and tries another name.
    if (fd >= 0) ::close(fd);
}

}  // namespace

// `error` is set only for kFailed; kTaken leaves it alone, and `from` stays where it was in both
// cases.
Placed PlaceFile(const fs::path& from, const fs::path& to, std::string& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Placed::kPlaced;
    int err = errno;
    if (err == EEXIST) return Placed::kTaken;
    // File systems without the flag: a hard link is made only where no name is, too.
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // If the process ends between link and unlink, both names lead to the same finished file.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return Placed::kPlaced;
        }
        err = errno;
        if (err == EEXIST) return Placed::kTaken;
    }
    error = "cannot rename " + from.filename().string() + ": " + std::strerror(err);
    return Placed::kFailed;
}

PendingStore::PendingStore(const fs::path& store, Kind kind) : store_(store), kind_(kind) {}

PendingStore::~PendingStore() {
    Drop();
}

// An open fd_ means that this object owns file_. The files are removed while the lock is still
// held, and a second call does nothing.
void PendingStore::Drop() {
    if (fd_ < 0) return;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        RemoveFile(WithSuffix(file_, suffix));
    ::close(fd_);
    fd_ = -1;
}

bool PendingStore::Build(const Rows& rows, std::string& error) {
    // Starting from EEXIST gives the message a reason even when each attempt was lost at the lock,
    // which does not set `err`.
    int err = EEXIST;
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        file_ = WithSuffix(store_,
                           (std::string(kind_ == Kind::kMend ? kMendMark : kNewMark) + RandomHex()).c_str());
        const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            err = errno;
            if (err == EEXIST || err == EINTR) continue;
            break;
        }
        // Between the open and the lock, another process may have taken the new file for a leftover:
        // then the lock is refused, or the file has no name any more.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
    }
    if (fd_ < 0) {
        error = "cannot create " + file_.filename().string() + ": " + std::strerror(err);
        return false;
    }
    // SQLite accepts the empty file just created as a new database. If this fails, fd_ stays open
    // until Drop.
    return BuildStoreFile(file_, rows, error);
}

// Call only after Build has returned true. Once placed, fd_ is -1, so the destructor leaves the
// store alone; with any other result the build is deleted.
Placed PendingStore::Place(std::string& error) {
    const Placed placed = PlaceFile(file_, store_, error);
    if (placed == Placed::kPlaced) {
        SyncFolder(store_.parent_path());
        ::close(fd_);
        fd_ = -1;
    } else {
        Drop();
    }
    return placed;
}

// With `keep_mends`, unfinished mends and the file under the pending name stay for StoppedMend to
// find. Builds locked by a live process are skipped either way.
void RemoveStaleBuilds(const fs::path& store, bool keep_mends) {
    std::vector<fs::path> stale = BuildFiles(store, kNewMark);
    if (!keep_mends) {
        for (fs::path& mend : BuildFiles(store, kMendMark))
            stale.push_back(std::move(mend));
        // The one name older versions built every new file under.
        if (Exists(PendingPath(store))) stale.push_back(PendingPath(store));
    }
    for (const fs::path& file : stale) {
        if (const int fd = TakeIfStale(file); fd >= 0) RemoveBuild(file, fd);
    }
}

// The lock is released before returning, so the result says only that nobody held the file at that
// moment. The pending name is the last resort and is returned without a lock test.
std::optional<fs::path> StoppedMend(const fs::path& store) {
    for (const fs::path& mend : BuildFiles(store, kMendMark)) {
        if (const int fd = TakeIfStale(mend); fd >= 0) {
            ::close(fd);
            return mend;
        }
    }
    if (Exists(PendingPath(store))) return PendingPath(store);
    return std::nullopt;
}

}  // namespace engine::settings_detail
