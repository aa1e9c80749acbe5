#include "engine/storage/Settings.h"

#include <sqlite3.h>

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
// The connection holds the file in exclusive locking mode: the game is the file's only user, another
// program holding it is reported as "in use" rather than read half-way or mistaken for damage, and the
// log's index lives in the process's memory, so no -shm file is needed. secure_delete overwrites what a
// delete frees, so that a salvage reading pages one by one cannot bring back deleted keys or old values.
// The page cache is kept small: the whole store is a few dozen pages.
constexpr const char* kPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; PRAGMA cache_size=-512";

constexpr const char* kSelect = "SELECT type, value FROM settings WHERE key = ?1";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

// ---- The open store -----------------------------------------------------------------------------------

enum class Outcome { kOpen, kDamaged, kReadOnly, kBusy, kFailed };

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

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* remove_all = nullptr;
    fs::path path;
    bool persistent = false;  // backed by its file, which it can write
    bool warned = false;      // an operation's failure was logged in this opening
    bool write_lost = false;  // a write of this opening did not reach the file
    std::string last_error;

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
        // Before the first read, so that the lock is taken at once and no -shm is used.
        if ((rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr)) != SQLITE_OK)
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
        // The lock is held, so nothing writes the log while it is read.
        if (std::string wal = ScanWal(WalPath(path)).damage; !wal.empty()) return damaged(wal);
        if ((rc = sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
        if (unmarked) {
            const std::string mark = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                     "; PRAGMA user_version=" + std::to_string(kSchemaVersion);
            sqlite3_exec(db, mark.c_str(), nullptr, nullptr, nullptr);  // retried at the next opening
        }
        if (!Prepare()) return fail(sqlite3_errcode(db));
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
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
};

Store& GetStore() {
    static Store store;
    return store;
}

std::string Count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " setting" : " settings");
}

/// Keeps the damaged file and its side files aside under the first free "settings.sqlite.damaged-N".
bool MoveAside(const fs::path& path, fs::path& aside, std::string& error) {
    for (int n = 1;; ++n) {
        aside = WithSuffix(path, (".damaged-" + std::to_string(n)).c_str());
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

/// Replaces the damaged file with a new one holding what can still be read of it, and opens that.
void Mend(Store& store, const std::string& what) {
    store.CloseDb(false);
    const fs::path& path = store.path;
    const Recovered found = Recover(path, what);
    const std::string damaged = "Settings: " + path.string() + " is damaged (" + what + ")";
    const fs::path fresh = PendingPath(path);
    std::string error;
    fs::path aside;
    if (BuildStoreFile(fresh, found.rows, error)) {
        if (!MoveAside(path, aside, error)) {
            RemoveFile(fresh);
        } else if (Rename(fresh, path, error)) {
            SyncFolder(path.parent_path());
            const Attempt reopened = store.OpenFile();
            if (reopened.outcome == Outcome::kOpen) {
                Log::Warning(damaged + "; it is kept as " + aside.filename().string() + ", and the " +
                             Count(found.rows.size()) + " that could still be read are kept in a new file");
                return;
            }
            error = reopened.what;
        }
        // A new file that could not be renamed stays beside the missing one: the next opening adopts it.
    }
    Log::Warning(damaged + "; " + Count(found.rows.size()) +
                 " could still be read, but no new file can be made (" + error +
                 "): settings are kept in memory only and will not be saved");
    store.OpenInMemory(found.rows);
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

/// Finds the file as the last session left it, making a new store when there is none.
Attempt Probe(Store& store) {
    const fs::path& path = store.path;
    const fs::path pending = PendingPath(path);
    if (Exists(path)) {
        // Left by a mend that did not get as far as moving the damaged file.
        for (const char* suffix : {"", "-journal"})
            RemoveFile(WithSuffix(pending, suffix));
        if (SizeOf(path) == 0) return {Outcome::kDamaged, "the file is empty"};
        return store.OpenFile();
    }
    std::string error;
    if (SizeOf(WalPath(path)) > 0)
        return {Outcome::kDamaged, "the file is missing, but its log (-wal) is not"};
    // A mend that stopped between moving the damaged file aside and renaming its new file into place.
    const bool interrupted = Exists(pending);
    if (!interrupted && !BuildStoreFile(pending, {}, error))
        return {Outcome::kFailed, "cannot create it: " + error};
    if (!Rename(pending, path, error)) return {Outcome::kFailed, error};
    SyncFolder(path.parent_path());
    const Attempt attempt = store.OpenFile();
    if (interrupted && attempt.outcome == Outcome::kOpen) {
        Log::Warning("Settings: " + path.string() +
                     " was being mended from a damaged file when the game stopped; the settings recovered "
                     "then are used, and the damaged file is kept beside it");
    }
    return attempt;
}

/// The open store, opening it (or its in-memory stand-in) first; nullptr only if SQLite cannot even
/// open a memory database.
Store* Open() {
    Store& store = GetStore();
    if (store.db) return &store;
    store.path = Settings::FilePath();
    const Attempt attempt =
        DataFolder::EnsureExists() ? Probe(store) : Attempt{Outcome::kFailed, "cannot create the folder"};
    const std::string where = store.path.string();
    switch (attempt.outcome) {
        case Outcome::kOpen:
            break;
        case Outcome::kDamaged:
            Mend(store, attempt.what);
            break;
        case Outcome::kReadOnly:
            OpenReadOnly(store, attempt.what);
            break;
        case Outcome::kBusy:
            Log::Warning("Settings: " + where + " is in use by another program (" + attempt.what +
                         "); settings are kept in memory only until the store is opened again");
            store.OpenInMemory({});
            break;
        case Outcome::kFailed:
            Log::Warning("Settings: cannot open " + where + " (" + attempt.what +
                         "); settings are kept in memory only and will not be saved");
            store.OpenInMemory({});
            break;
    }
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
int Run(Op op, Store*& used) {
    used = Open();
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
        store);
    return Done(store, rc, "write a setting");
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
        store);
    return Done(store, rc, "delete a setting");
}

bool Settings::DeleteAll() {
    Store* store = nullptr;
    const int rc = Run(
        [&](Store& s) {
            Use use(s.remove_all);
            return Step(s, use.get());
        },
        store);
    return Done(store, rc, "delete the settings");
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
    GetStore().CloseDb(true);
}

bool Settings::IsPersistent() {
    Store* store = Open();
    return store && store->persistent;
}

std::filesystem::path Settings::FilePath() {
    return DataFolder::Get() / kFileName;
}

}  // namespace engine