#include "engine/storage/Settings.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/SettingsFile.h"
#include "engine/storage/SettingsSalvage.h"

namespace engine {
namespace {

using namespace settings_detail;

// Journal mode: WAL with synchronous=FULL. A setting is written rarely (a checkpoint reached, a photo
// picked, the name of the last save) and must never be lost once its Set has returned true, through a
// crash or a power loss alike. With FULL, a commit is one append to the log and one fsync of it; the
// database file itself is written only at checkpoints. Measured on the development machine (ext4, a
// store of 2,000 keys), one Set has a median of about 0.25 ms this way, against 0.04 ms with
// synchronous=NORMAL (whose last commits a power loss can take) and 0.35-0.55 ms with a rollback journal
// and FULL (which syncs the journal and the database on every commit). A frame absorbs 0.25 ms for a
// write that happens a few times a session; nothing makes up for a lost save name.
//
// The connection uses SQLite's ordinary locking, with the log's index in the -shm file: two instances of
// the game may share a data folder, and each must keep what it writes (a busy timeout waits for the
// other's write). secure_delete overwrites what a delete frees, so that a salvage reading pages one by
// one cannot bring back deleted keys or old values. The page cache is kept small: the whole store is a
// few dozen pages.
constexpr const char* kPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; PRAGMA cache_size=-512";

constexpr const char* kSelect = "SELECT type, value FROM settings WHERE key = ?1";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

// ---- The open store -----------------------------------------------------------------------------------

// Inserts the rows a mend salvaged into a store that another process made in the meantime, without
// replacing what that process has written since.
constexpr const char* kInsertIfMissing =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) ON CONFLICT (key) DO NOTHING";

enum class Outcome { kOpen, kDamaged, kRefused, kReadOnly, kUnreadable, kBusy, kFailed };

struct Attempt {
    Outcome outcome;
    std::string what;
};

Attempt Classify(int rc, std::string what) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return {Outcome::kDamaged, std::move(what)};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Outcome::kBusy, std::move(what)};
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return {Outcome::kReadOnly, std::move(what)};
        default:
            return {Outcome::kFailed, std::move(what)};
    }
}

/// The file's identity, to notice that another process has put a mended file in its place.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* remove_all = nullptr;
    fs::path path;
    FileId id;
    bool persistent = false;  // backed by its file, which it can write
    bool warned = false;      // an operation's failure was logged in this opening
    bool write_lost = false;  // a write of this opening did not reach the file
    std::string last_error;
    Settings::Found found = Settings::Found::kIntact;
    // Set when the file could not be opened for a reason that may pass (in use, unreadable, no folder):
    // each write tries it again, and the changes kept in memory until then go into it.
    bool retry = false;
    std::map<std::string, std::optional<Value>> unsaved;  // none: deleted
    bool unsaved_clear = false;                           // DeleteAll came first

    void Finalize() {
        for (sqlite3_stmt** stmt : {&upsert, &select, &remove, &remove_all}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
    }

    /// `fold_log` false leaves the log as it is (a file under suspicion is not written to).
    void CloseDb(bool fold_log) {
        Finalize();
        if (db) {
            if (!fold_log) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close(db);
        }
        db = nullptr;
        persistent = false;
        warned = false;
        write_lost = false;
        last_error.clear();
    }

    /// Forgets everything of the session: what the next opening finds is the file alone.
    void Reset() {
        CloseDb(true);
        found = Settings::Found::kIntact;
        retry = false;
        unsaved.clear();
        unsaved_clear = false;
    }

    bool Prepare() {
        for (auto [sql, stmt] : {std::pair{kUpsert, &upsert}, std::pair{kSelect, &select},
                                 std::pair{kDelete, &remove}, std::pair{kDeleteAll, &remove_all}}) {
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK)
                return false;
        }
        return true;
    }

    /// Opens the store's file and checks it whole. Leaves nothing open unless the outcome is kOpen.
    Attempt OpenFile() {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const auto fail = [&](int code) {
            Attempt attempt = Classify(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
            CloseDb(false);
            // SQLite says only that it cannot open the file; a file it cannot even read is no
            // read-only store.
            if (attempt.outcome == Outcome::kReadOnly) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
                if (fd < 0) return Attempt{Outcome::kUnreadable, std::strerror(errno)};
                ::close(fd);
            }
            return attempt;
        };
        const auto damaged = [&](std::string what) {
            CloseDb(false);
            return Attempt{Outcome::kDamaged, std::move(what)};
        };
        if (rc != SQLITE_OK) return fail(rc);
        // Until the file has passed its checks, closing must neither fold the log into it nor delete the log.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A write-protected file opens read-only without an error.
        if (sqlite3_db_readonly(db, "main") == 1) {
            CloseDb(false);
            return {Outcome::kReadOnly, "the file is read-only"};
        }
        // The checks run holding the write lock: another game process may share the file, and nothing
        // may append to the log while it is read.
        if ((rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc);
        std::int64_t app_id = 0, tables = 0;
        if ((rc = QueryInt(db, "PRAGMA application_id", app_id)) != SQLITE_OK) return fail(rc);
        // integrity_check rather than quick_check: for this one table without secondary indexes the two
        // read the same pages and cost the same, and the full check leaves nothing out.
        std::string check;
        if ((rc = IntegrityCheck(db, check)) != SQLITE_OK) return fail(rc);
        if (check != "ok") return damaged(Finding(check));
        if ((rc = QueryInt(db, kHasTable, tables)) != SQLITE_OK) return fail(rc);
        // Stores made before the mark existed have the table and no mark; they are adopted.
        const bool unmarked = app_id == 0 && tables != 0;
        if (app_id != kApplicationId && !unmarked) return damaged("it is not a settings store");
        if (tables == 0) return damaged("its settings table is missing");
        if (std::string wal = ScanWal(WalPath(path)).damage; !wal.empty()) return damaged(wal);
        if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
        if ((rc = sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
        if (unmarked) {
            const std::string mark = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                     "; PRAGMA user_version=" + std::to_string(kSchemaVersion);
            sqlite3_exec(db, mark.c_str(), nullptr, nullptr, nullptr);  // retried at the next opening
        }
        if (!Prepare()) return fail(sqlite3_errcode(db));
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        id = IdOf(path).value_or(FileId{});
        persistent = true;
        return {Outcome::kOpen, ""};
    }

    /// A store in memory holding `rows`: what the game sets is kept for the session only.
    void OpenInMemory(const Rows& rows) {
        CloseDb(false);
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !Prepare()) {
            CloseDb(false);
            return;
        }
        InsertRows(upsert, rows);
    }

    /// Writes the changes kept in memory into the file just opened, in one transaction.
    bool WriteUnsaved() {
        if (unsaved.empty() && !unsaved_clear) return true;
        bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok && unsaved_clear) ok = sqlite3_step(remove_all) == SQLITE_DONE;
        sqlite3_reset(remove_all);
        for (auto it = unsaved.begin(); ok && it != unsaved.end(); ++it) {
            if (it->second) {
                ok = InsertRows(upsert, Rows{{it->first, *it->second}});
            } else {
                ok = BindText(remove, 1, it->first) && sqlite3_step(remove) == SQLITE_DONE;
                sqlite3_reset(remove);
                sqlite3_clear_bindings(remove);
            }
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }
};

Store& GetStore() {
    static Store store;
    return store;
}

std::string Count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " setting" : " settings");
}

/// Keeps the file at `path` and its side files aside under the first free "<path><label>N".
bool MoveAside(const fs::path& path, const char* label, fs::path& aside, std::string& error) {
    for (int n = 1;; ++n) {
        aside = WithSuffix(path, (label + std::to_string(n)).c_str());
        if (!Exists(aside) && !Exists(WalPath(aside)) && !Exists(ShmPath(aside))) break;
    }
    const bool had_file = Exists(path);
    if (had_file && !Rename(path, aside, error)) return false;
    // A log left beside the new file would be read into it: unless both side files move, everything
    // goes back, and the damaged file stays where it is.
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (const auto& [from, to] :
         {std::pair{WalPath(path), WalPath(aside)}, std::pair{ShmPath(path), ShmPath(aside)}}) {
        if (!Exists(from)) continue;
        if (!Rename(from, to, error)) {
            std::string ignored;
            for (const auto& [back_to, back_from] : moved)
                Rename(back_from, back_to, ignored);
            if (had_file) Rename(aside, path, ignored);
            return false;
        }
        moved.emplace_back(from, to);
    }
    return true;
}

/// Opens the store that another process put in place while this one was making its own, and adds
/// the rows this one had salvaged that it lacks.
Attempt JoinPlacedStore(Store& store, const Rows& rows) {
    Attempt attempt = store.OpenFile();
    if (attempt.outcome != Outcome::kOpen || rows.empty()) return attempt;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(store.db, kInsertIfMissing, -1, &insert, nullptr) == SQLITE_OK &&
        sqlite3_exec(store.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        const bool ok = InsertRows(insert, rows);
        sqlite3_exec(store.db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    return attempt;
}

/// Replaces the file at the store's path with a new one holding `rows`, keeping what was there aside
/// as "<path><label>N", and opens it.
Attempt Replace(Store& store, const Rows& rows, const char* label, fs::path& aside) {
    const fs::path& path = store.path;
    PendingStore fresh(path, PendingStore::Kind::kMend);
    std::string error;
    if (!fresh.Build(rows, error) || !MoveAside(path, label, aside, error)) return {Outcome::kFailed, error};
    switch (fresh.Place(error)) {
        case Placed::kPlaced:
            return store.OpenFile();
        case Placed::kTaken:
            return JoinPlacedStore(store, rows);
        case Placed::kFailed:
            break;
    }
    return {Outcome::kFailed, error};
}

/// Replaces the damaged file with a new one holding what can still be read of it, and opens that.
void Mend(Store& store, const std::string& what) {
    store.CloseDb(false);
    store.found = Settings::Found::kDamaged;
    const fs::path& path = store.path;
    const Recovered found = Recover(path, what);
    const std::string damaged = "Settings: " + path.string() + " is damaged (" + what + ")";
    fs::path aside;
    const Attempt reopened = Replace(store, found.rows, ".damaged-", aside);
    if (reopened.outcome == Outcome::kOpen) {
        Log::Warning(damaged + "; it is kept as " + aside.filename().string() + ", and the " +
                     Count(found.rows.size()) + " that could still be read are kept in a new file");
        return;
    }
    Log::Warning(damaged + "; " + Count(found.rows.size()) +
                 " could still be read, but no new file can be made (" + reopened.what +
                 "): settings are kept in memory only and will not be saved");
    store.OpenInMemory(found.rows);
}

/// Something other than a file stands at the store's path (a folder, a symbolic link, a device): it is
/// neither followed nor read, but kept aside, and a new store takes its place.
void SetAside(Store& store, const std::string& what) {
    store.CloseDb(false);
    store.found = Settings::Found::kDamaged;
    fs::path aside;
    const Attempt opened = Replace(store, {}, ".refused-", aside);
    const std::string text = "Settings: " + store.path.string() + " " + what;
    if (opened.outcome == Outcome::kOpen) {
        Log::Warning(text + "; it is kept as " + aside.filename().string() +
                     ", and a new store is made in its place");
        return;
    }
    Log::Warning(text + "; no new store can be made in its place (" + opened.what +
                 "): settings are kept in memory only and will not be saved");
    store.OpenInMemory({});
}

/// The file cannot be written: its settings are read into memory, where changes are kept for the session.
void OpenReadOnly(Store& store, const std::string& why) {
    store.CloseDb(false);
    const Recovered found = Recover(store.path, "");
    std::string text = "Settings: " + store.path.string() + " cannot be written (" + why + "); its " +
                       Count(found.rows.size()) +
                       " are read, but changes are kept only until the store closes";
    if (!found.damage.empty()) {
        text += "; the file is damaged (" + found.damage + ") and only what could still be read is there";
    }
    Log::Warning(text);
    store.OpenInMemory(found.rows);
}

/// What stands at the store's path when it is not a file the store may open, as a warning says it.
std::string NotAFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_regular_file(status)) return "";
    if (fs::is_symlink(status)) {
        const fs::path target = fs::read_symlink(path, ec);
        return "is a symbolic link" + (ec ? std::string() : " to " + target.string()) +
               ", which the store does not follow";
    }
    if (fs::is_directory(status)) return "is a folder, not a settings file";
    return "is not a regular file";
}

/// Finds the file as the last session left it, making a new store when there is none.
Attempt Probe(Store& store) {
    const fs::path& path = store.path;
    if (Exists(path)) {
        // Left by mends that did not get as far as moving the damaged file, and by processes that
        // stopped while they built a new store; never a file another process is still building.
        RemoveStaleBuilds(path, false);
        for (const fs::path& file : {path, WalPath(path), ShmPath(path)}) {
            if (std::string what = NotAFile(file); !what.empty()) {
                return {Outcome::kRefused, file == path ? what : "has a side file that " + what};
            }
        }
        if (SizeOf(path) == 0) return {Outcome::kDamaged, "the file is empty"};
        return store.OpenFile();
    }
    store.found = Settings::Found::kMissing;
    if (SizeOf(WalPath(path)) > 0) {
        RemoveStaleBuilds(path, false);
        return {Outcome::kDamaged, "the file is missing, but its log (-wal) is not"};
    }
    RemoveStaleBuilds(path, true);
    std::string error;
    // A mend that stopped between moving the damaged file aside and putting its new file in place.
    if (const std::optional<fs::path> mended = StoppedMend(path)) {
        if (PlaceFile(*mended, path, error) == Placed::kPlaced) {
            SyncFolder(path.parent_path());
            store.found = Settings::Found::kDamaged;
            const Attempt attempt = store.OpenFile();
            if (attempt.outcome == Outcome::kOpen) {
                Log::Warning("Settings: " + path.string() +
                             " was being mended from a damaged file when the game stopped; the settings "
                             "recovered then are used, and the damaged file is kept beside it");
            }
            return attempt;
        }
    }
    // Two processes may get here at once: each builds its own file, and the first to put it in place
    // makes the store that both then use.
    PendingStore fresh(path, PendingStore::Kind::kNew);
    if (!fresh.Build({}, error)) return {Outcome::kFailed, "cannot create it: " + error};
    if (fresh.Place(error) == Placed::kFailed) return {Outcome::kFailed, error};
    return store.OpenFile();
}

/// Opens the store's file, or its in-memory stand-in, logging what went wrong. A retry (`quiet`)
/// leaves nothing open, and logs nothing, when the file still cannot be opened or written.
void OpenStore(Store& store, bool quiet) {
    store.path = Settings::FilePath();
    store.found = Settings::Found::kIntact;
    const Attempt attempt =
        DataFolder::EnsureExists() ? Probe(store) : Attempt{Outcome::kFailed, "cannot create the folder"};
    const std::string where = store.path.string();
    const bool may_pass = attempt.outcome == Outcome::kUnreadable || attempt.outcome == Outcome::kBusy ||
                          attempt.outcome == Outcome::kFailed;
    if (quiet && attempt.outcome != Outcome::kOpen && attempt.outcome != Outcome::kDamaged &&
        attempt.outcome != Outcome::kRefused)
        return;
    if (may_pass && store.found == Settings::Found::kIntact) store.found = Settings::Found::kUnread;
    store.retry = may_pass;
    switch (attempt.outcome) {
        case Outcome::kOpen:
            break;
        case Outcome::kDamaged:
            Mend(store, attempt.what);
            break;
        case Outcome::kRefused:
            SetAside(store, attempt.what);
            break;
        case Outcome::kReadOnly:
            OpenReadOnly(store, attempt.what);
            break;
        case Outcome::kUnreadable:
            Log::Warning("Settings: " + where + " cannot be read (" + attempt.what +
                         "); settings are kept in memory only, and each change tries the file again");
            store.OpenInMemory({});
            break;
        case Outcome::kBusy:
            Log::Warning("Settings: " + where + " is in use by another program (" + attempt.what +
                         "); settings are kept in memory only, and each change tries the file again");
            store.OpenInMemory({});
            break;
        case Outcome::kFailed:
            Log::Warning("Settings: cannot open " + where + " (" + attempt.what +
                         "); settings are kept in memory only, and each change tries the file again");
            store.OpenInMemory({});
            break;
    }
}

/// The open store, opening it (or its in-memory stand-in) first; nullptr only if SQLite cannot even
/// open a memory database. A change (`for_change`) first tries again a file that could not be opened.
Store* Open(bool for_change = false) {
    Store& store = GetStore();
    if (store.db && store.persistent && IdOf(store.path) != std::optional<FileId>(store.id)) {
        // Another process mended the file and put a new one in its place: this connection still
        // writes to the old one, kept aside.
        store.CloseDb(false);
    }
    if (store.db && store.retry && for_change) {
        // A store of its own, so that the in-memory one goes on as it was when the file still cannot
        // be had.
        Store again;
        OpenStore(again, true);
        if (again.persistent) {
            again.unsaved = std::move(store.unsaved);
            again.unsaved_clear = store.unsaved_clear;
            if (again.WriteUnsaved()) {
                again.unsaved.clear();
                again.unsaved_clear = false;
                store.CloseDb(false);
                store = std::move(again);
                return &store;
            }
            store.unsaved = std::move(again.unsaved);
        }
        again.CloseDb(false);
        return &store;
    }
    if (store.db) return &store;
    OpenStore(store, false);
    return store.db ? &store : nullptr;
}

/// Resets the statement when the scope ends, so the next use starts clean and no read lock is held.
class Use {
public:
    explicit Use(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Use() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

int Step(Store& store, sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) store.last_error = sqlite3_errmsg(store.db);
    return rc;
}

/// Runs `op` on the open store. When the file turns out damaged while open, it is mended at once (as an
/// opening would) and `op` runs again on the mended store, so the game's write is not lost with it.
template <typename Op>
int Run(Op op, Store*& used, bool for_change = false) {
    used = Open(for_change);
    if (!used) return SQLITE_ERROR;
    int rc = op(*used);
    if (used->persistent && IsDamage(rc)) {
        Mend(*used, used->last_error + " while it was open");
        used = used->db ? used : nullptr;
        rc = used ? op(*used) : SQLITE_ERROR;
    }
    return rc;
}

/// True when the operation is committed to the file. Failures are logged once per opening: a full disk
/// would otherwise repeat the warning on every write.
bool Done(Store* store, int rc, const char* what) {
    if (!store) return false;
    if (rc == SQLITE_DONE) return store->persistent;
    if (store->persistent) store->write_lost = true;
    if (!store->warned) {
        store->warned = true;
        Log::Warning("Settings: cannot " + std::string(what) + " in " + store->path.string() + " (" +
                     store->last_error + ")");
    }
    return false;
}

/// A change kept only in memory while the file may come back: what the key holds now in memory
/// (none when it was deleted) is written to the file once it can be opened.
void Remember(Store* store, std::string_view key) {
    if (!store || store->persistent || !store->retry) return;
    std::optional<Value> value;
    Use use(store->select);
    if (BindText(use.get(), 1, key) && sqlite3_step(use.get()) == SQLITE_ROW) {
        sqlite3_stmt* stmt = use.get();
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string_view t = type ? type : "";
        if (t == kTypeInt) {
            value = static_cast<std::int64_t>(sqlite3_column_int64(stmt, 1));
        } else if (t == kTypeFloat) {
            value = sqlite3_column_double(stmt, 1);
        } else {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            value = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
        }
    }
    store->unsaved[std::string(key)] = std::move(value);
}

template <typename BindValueFn>
bool Write(std::string_view key, const char* type, BindValueFn bind_value) {
    Store* store = nullptr;
    const int rc = Run(
        [&](Store& s) {
            Use use(s.upsert);
            if (!BindText(use.get(), 1, key) || !BindText(use.get(), 2, type) || !bind_value(use.get())) {
                s.last_error = "the value is too large";
                return SQLITE_TOOBIG;
            }
            return Step(s, use.get());
        },
        store, true);
    const bool done = Done(store, rc, "write a setting");
    if (rc == SQLITE_DONE) Remember(store, key);
    return done;
}

/// Calls `read` on the value column when `key` holds a value of `type` with the expected storage class.
template <typename Read>
bool ReadValue(std::string_view key, const char* type, int storage_class, Read read) {
    bool found = false;
    Store* store = nullptr;
    const int rc = Run(
        [&](Store& s) {
            Use use(s.select);
            if (!BindText(use.get(), 1, key)) return SQLITE_DONE;
            const int step = Step(s, use.get());
            if (step != SQLITE_ROW) return step;
            const auto* stored_type = reinterpret_cast<const char*>(sqlite3_column_text(use.get(), 0));
            if (stored_type && std::string_view(stored_type) == type &&
                sqlite3_column_type(use.get(), 1) == storage_class) {
                read(use.get());
                found = true;
            }
            return SQLITE_ROW;
        },
        store);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Done(store, rc, "read a setting");
    return found;
}

}  // namespace

bool Settings::SetInt(std::string_view key, int value) {
    return Write(key, kTypeInt,
                 [value](sqlite3_stmt* stmt) { return sqlite3_bind_int64(stmt, 3, value) == SQLITE_OK; });
}

int Settings::GetInt(std::string_view key, int default_value) {
    int result = default_value;
    ReadValue(key, kTypeInt, SQLITE_INTEGER,
              [&](sqlite3_stmt* stmt) { result = static_cast<int>(sqlite3_column_int64(stmt, 1)); });
    return result;
}

bool Settings::SetFloat(std::string_view key, float value) {
    // A float widens to a double exactly, so it reads back bit for bit (NaN and infinities included).
    return Write(key, kTypeFloat, [value](sqlite3_stmt* stmt) {
        return sqlite3_bind_double(stmt, 3, static_cast<double>(value)) == SQLITE_OK;
    });
}

float Settings::GetFloat(std::string_view key, float default_value) {
    float result = default_value;
    ReadValue(key, kTypeFloat, SQLITE_FLOAT,
              [&](sqlite3_stmt* stmt) { result = static_cast<float>(sqlite3_column_double(stmt, 1)); });
    return result;
}

bool Settings::SetString(std::string_view key, std::string_view value) {
    return Write(key, kTypeString, [value](sqlite3_stmt* stmt) { return BindText(stmt, 3, value); });
}

std::string Settings::GetString(std::string_view key, std::string default_value) {
    std::string result = std::move(default_value);
    ReadValue(key, kTypeString, SQLITE_TEXT, [&](sqlite3_stmt* stmt) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        result.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
    });
    return result;
}

bool Settings::HasKey(std::string_view key) {
    Store* store = nullptr;
    const int rc = Run(
        [&](Store& s) {
            Use use(s.select);
            return BindText(use.get(), 1, key) ? Step(s, use.get()) : SQLITE_DONE;
        },
        store);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Done(store, rc, "read a setting");
    return rc == SQLITE_ROW;
}

bool Settings::DeleteKey(std::string_view key) {
    Store* store = nullptr;
    const int rc = Run(
        [&](Store& s) {
            Use use(s.remove);
            return BindText(use.get(), 1, key) ? Step(s, use.get()) : SQLITE_DONE;
        },
        store, true);
    const bool done = Done(store, rc, "delete a setting");
    if (rc == SQLITE_DONE) Remember(store, key);
    return done;
}

bool Settings::DeleteAll() {
    Store* store = nullptr;
    const int rc = Run(
        [&](Store& s) {
            Use use(s.remove_all);
            return Step(s, use.get());
        },
        store, true);
    const bool done = Done(store, rc, "delete the settings");
    if (rc == SQLITE_DONE && store && !store->persistent && store->retry) {
        store->unsaved.clear();
        store->unsaved_clear = true;
    }
    return done;
}

bool Settings::Save() {
    Store* store = Open();
    if (!store || !store->persistent) return false;
    // TRUNCATE also empties the log, so a long session does not leave a growing -wal file behind.
    const int rc =
        sqlite3_wal_checkpoint_v2(store->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return rc == SQLITE_OK && !store->write_lost;
}

void Settings::Close() {
    GetStore().Reset();
}

Settings::Found Settings::HowFound() {
    Store* store = Open();
    return store ? store->found : Found::kUnread;
}

bool Settings::IsPersistent() {
    Store* store = Open();
    return store && store->persistent;
}

std::filesystem::path Settings::FilePath() {
    return DataFolder::Get() / kFileName;
}

}  // namespace engine