#include "engine/storage/Settings.h"

#include <sqlite3.h>

#include <climits>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"

namespace engine {
namespace {

constexpr const char* kFileName = "settings.sqlite";

// STRICT keeps a value exactly as bound (no affinity turning "12" into 12), and the type column says
// which Get may read it; the CHECK keeps hand edits of the file from adding a fourth kind.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value ANY NOT NULL"
    ") STRICT, WITHOUT ROWID";

// Journal mode: WAL with synchronous=NORMAL. A setting is written at moments of play (a checkpoint
// reached, a photo picked), often inside a frame, and every write must still survive the process being
// killed right after. In WAL mode a commit is one append to the log with no fsync, and a committed
// transaction in the log survives any end of the process; only a power loss can take the last commits,
// and Save() (a checkpoint, which syncs) closes that gap at the moments the game chooses. A rollback
// journal would need an fsync of the journal and of the database on every commit to be as safe, which on
// phone storage stalls a frame for milliseconds. The cost of WAL, the -wal and -shm files beside the
// database while it is open, does not matter for a private local folder; closing removes them.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL";

constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelect = "SELECT type, value FROM settings WHERE key = ?1";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeString = "string";

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* remove_all = nullptr;
    bool persistent = false;
    bool write_warned = false;

    void Finalize() {
        for (sqlite3_stmt** stmt : {&upsert, &select, &remove, &remove_all}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
    }

    void CloseDb() {
        Finalize();
        if (db) sqlite3_close(db);
        db = nullptr;
        persistent = false;
        write_warned = false;
    }

    /// Opens `name` and prepares everything; on failure leaves nothing open and sets `error`.
    bool OpenAt(const std::string& name, bool from_file, std::string& error) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        const auto fail = [&](const char* what) {
            error = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            CloseDb();
            return false;
        };
        if (rc != SQLITE_OK) return fail("open");
        // A write-protected file opens read-only without an error; every Set would then fail later.
        if (sqlite3_db_readonly(db, "main") == 1) return fail("read-only");
        sqlite3_busy_timeout(db, 1000);
        if (from_file && sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return fail("journal");
        }
        if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return fail("schema");
        for (auto [sql, stmt] : {std::pair{kUpsert, &upsert}, std::pair{kSelect, &select},
                                 std::pair{kDelete, &remove}, std::pair{kDeleteAll, &remove_all}}) {
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) {
                return fail("prepare");
            }
        }
        persistent = from_file;
        return true;
    }
};

Store& GetStore() {
    static Store store;
    return store;
}

/// The open store, opening it (or its in-memory stand-in) first; nullptr only if SQLite cannot even
/// open a memory database.
Store* Open() {
    Store& store = GetStore();
    if (store.db) return &store;
    const std::filesystem::path path = Settings::FilePath();
    std::string error = "cannot create the folder";
    if (DataFolder::EnsureExists() && store.OpenAt(path.string(), true, error)) return &store;
    Log::Warning("Settings: cannot open " + path.string() + " (" + error +
                 "); settings are kept in memory only and will not be saved");
    std::string memory_error;
    return store.OpenAt(":memory:", false, memory_error) ? &store : nullptr;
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

bool BindKey(sqlite3_stmt* stmt, std::string_view key) {
    if (key.size() > static_cast<std::size_t>(INT_MAX)) return false;
    // The text is used only until the statement is reset, inside the same call: no copy needed.
    const char* text = key.data() ? key.data() : "";
    return sqlite3_bind_text(stmt, 1, text, static_cast<int>(key.size()), SQLITE_STATIC) == SQLITE_OK;
}

void Finish(Store& store, sqlite3_stmt* stmt, std::string_view what) {
    if (sqlite3_step(stmt) == SQLITE_DONE) return;
    if (store.write_warned) return;
    // One warning per opening: a full disk would otherwise repeat it on every write.
    store.write_warned = true;
    Log::Warning("Settings: cannot " + std::string(what) + " (" + sqlite3_errmsg(store.db) + ")");
}

template <typename BindValue>
void Write(std::string_view key, const char* type, BindValue bind_value) {
    Store* store = Open();
    if (!store) return;
    Use use(store->upsert);
    if (!BindKey(use.get(), key)) return;
    sqlite3_bind_text(use.get(), 2, type, -1, SQLITE_STATIC);
    bind_value(use.get());
    Finish(*store, use.get(), "write a setting");
}

/// Calls `read` on the value column when `key` holds a value of `type` with the expected storage class.
template <typename Read>
bool ReadValue(std::string_view key, const char* type, int storage_class, Read read) {
    Store* store = Open();
    if (!store) return false;
    Use use(store->select);
    if (!BindKey(use.get(), key) || sqlite3_step(use.get()) != SQLITE_ROW) return false;
    const auto* stored_type = reinterpret_cast<const char*>(sqlite3_column_text(use.get(), 0));
    if (!stored_type || std::string_view(stored_type) != type) return false;
    if (sqlite3_column_type(use.get(), 1) != storage_class) return false;
    read(use.get());
    return true;
}

}  // namespace

void Settings::SetInt(std::string_view key, int value) {
    Write(key, kTypeInt, [value](sqlite3_stmt* stmt) { sqlite3_bind_int64(stmt, 3, value); });
}

int Settings::GetInt(std::string_view key, int default_value) {
    int result = default_value;
    ReadValue(key, kTypeInt, SQLITE_INTEGER,
              [&](sqlite3_stmt* stmt) { result = static_cast<int>(sqlite3_column_int64(stmt, 1)); });
    return result;
}

void Settings::SetFloat(std::string_view key, float value) {
    // A float widens to a double exactly, so it reads back bit for bit (NaN and infinities included).
    Write(key, kTypeFloat,
          [value](sqlite3_stmt* stmt) { sqlite3_bind_double(stmt, 3, static_cast<double>(value)); });
}

float Settings::GetFloat(std::string_view key, float default_value) {
    float result = default_value;
    ReadValue(key, kTypeFloat, SQLITE_FLOAT,
              [&](sqlite3_stmt* stmt) { result = static_cast<float>(sqlite3_column_double(stmt, 1)); });
    return result;
}

void Settings::SetString(std::string_view key, std::string_view value) {
    if (value.size() > static_cast<std::size_t>(INT_MAX)) return;
    Write(key, kTypeString, [value](sqlite3_stmt* stmt) {
        sqlite3_bind_text(stmt, 3, value.data() ? value.data() : "", static_cast<int>(value.size()),
                          SQLITE_STATIC);
    });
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
    Store* store = Open();
    if (!store) return false;
    Use use(store->select);
    return BindKey(use.get(), key) && sqlite3_step(use.get()) == SQLITE_ROW;
}

void Settings::DeleteKey(std::string_view key) {
    Store* store = Open();
    if (!store) return;
    Use use(store->remove);
    if (!BindKey(use.get(), key)) return;
    Finish(*store, use.get(), "delete a setting");
}

void Settings::DeleteAll() {
    Store* store = Open();
    if (!store) return;
    Use use(store->remove_all);
    Finish(*store, use.get(), "delete the settings");
}

bool Settings::Save() {
    Store* store = Open();
    if (!store || !store->persistent) return false;
    // TRUNCATE also empties the log, so a long session does not leave a growing -wal file behind.
    return sqlite3_wal_checkpoint_v2(store->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
           SQLITE_OK;
}

void Settings::Close() {
    GetStore().CloseDb();
}

bool Settings::IsPersistent() {
    Store* store = Open();
    return store && store->persistent;
}

std::filesystem::path Settings::FilePath() {
    return DataFolder::Get() / kFileName;
}

}  // namespace engine
