#pragma once
// The settings store's file: its format, the helpers that handle it and its side files, and building a
// new one. Shared by the open store (Settings.cpp) and the salvage of damaged files (SettingsSalvage.cpp).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine::settings_detail {

namespace fs = std::filesystem;

inline constexpr const char* kFileName = "settings.sqlite";

// Written into the header of every file the store creates. Together with creating the file whole under
// another name and renaming it into place, it lets an opening tell a store that lost its content (an
// emptied file, a first page overwritten) from one that never had any: the store's file is never empty
// and never lacks this mark, so an empty or unmarked file is damage, not a first start.
inline constexpr std::int32_t kApplicationId = 0x59575354;
inline constexpr int kSchemaVersion = 1;
// The page size the store creates its files with; a salvage falls back on it when the header that
// records it is unreadable.
inline constexpr std::uint32_t kPageSize = 4096;
// No settings file comes near this; a larger file is not read whole into memory to salvage it.
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
inline constexpr int kBusyTimeoutMs = 1000;

// STRICT keeps a value exactly as bound (no affinity turning "12" into 12), and the type column says
// which Get may read it; the CHECK keeps hand edits of the file from adding a fourth kind.
inline constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value ANY NOT NULL"
    ") STRICT, WITHOUT ROWID";

inline constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

inline constexpr const char* kTypeInt = "int";
inline constexpr const char* kTypeFloat = "float";
inline constexpr const char* kTypeString = "string";

inline constexpr const char* kHasTable =
    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings'";

using Value = std::variant<std::int64_t, double, std::string>;
using Rows = std::map<std::string, Value>;

const char* TypeOf(const Value& value);

fs::path WithSuffix(const fs::path& path, const char* suffix);
fs::path WalPath(const fs::path& path);
fs::path ShmPath(const fs::path& path);
// Where a new store file is built before it is renamed into place.
fs::path PendingPath(const fs::path& path);
bool Exists(const fs::path& path);
std::uint64_t SizeOf(const fs::path& path);
void RemoveFile(const fs::path& path);
// A rename is durable only once the folder that holds the names is synced.
void SyncFolder(const fs::path& folder);
bool Rename(const fs::path& from, const fs::path& to, std::string& error);
bool IsDamage(int rc);

/// The first line of the integrity check, "ok" when nothing is wrong; SQLite's error when it cannot run.
int IntegrityCheck(sqlite3* db, std::string& result);
/// The integrity check's first finding as one line of a warning.
std::string Finding(std::string check);
int QueryInt(sqlite3* db, const char* sql, std::int64_t& value);

bool BindText(sqlite3_stmt* stmt, int index, std::string_view text);
bool BindValue(sqlite3_stmt* stmt, const Value& value);
/// Inserts `rows` through an upsert statement; false at the first that fails.
bool InsertRows(sqlite3_stmt* upsert, const Rows& rows);
/// Writes a complete store holding `rows` into `file`, an empty file made for it (see PendingStore).
/// The file is renamed into place by the caller, so the store's file is never seen empty or half made.
bool BuildStoreFile(const fs::path& file, const Rows& rows, std::string& error);

enum class Placed { kPlaced, kTaken, kFailed };

/// Gives `from` the name `to` unless a file already has that name (kTaken), in which case nothing
/// changes: a store another process has just put in place is never replaced.
Placed PlaceFile(const fs::path& from, const fs::path& to, std::string& error);

/// A new store file, built beside the store's own under a name unique to it
/// ("settings.sqlite.new-<16 hex digits>", or ".mend-" for one that replaces a damaged store),
/// created exclusively and locked (flock) until it is placed or dropped, so that another process
/// never shares it, nor takes it for a leftover while it is being built.
class PendingStore {
public:
    enum class Kind { kNew, kMend };

    PendingStore(const fs::path& store, Kind kind);
    ~PendingStore();
    PendingStore(const PendingStore&) = delete;
    PendingStore& operator=(const PendingStore&) = delete;

    /// Builds it holding `rows`; false with the reason when the file cannot be made or written.
    bool Build(const Rows& rows, std::string& error);
    /// Puts the built file in the store's place unless another file is there already (then the
    /// built file is removed). The lock is given up either way: SQLite may open the store next, and
    /// closing another descriptor of its file would drop SQLite's own locks on it.
    Placed Place(std::string& error);

private:
    void Drop();

    fs::path store_, file_;
    Kind kind_;
    int fd_ = -1;
};

/// Removes the build files beside `store` that no live process holds: those of new stores always,
/// and those of mends unless `keep_mends` (when the store's file is missing, a mend's file is the
/// store that the mend had made).
void RemoveStaleBuilds(const fs::path& store, bool keep_mends);

/// The file a mend had built when its process stopped before putting it in place (the store's file
/// is missing then): a mend file that no live process holds, or the one name older versions used.
std::optional<fs::path> StoppedMend(const fs::path& store);

}  // namespace engine::settings_detail
