#include "engine/storage/Settings.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/FileIO.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "settings.sqlite";

// Written into the header of every file the store creates. Together with creating the file whole under
// another name and renaming it into place, it lets an opening tell a store that lost its content (an
// emptied file, a first page overwritten) from one that never had any: the store's file is never empty
// and never lacks this mark, so an empty or unmarked file is damage, not a first start.
constexpr std::int32_t kApplicationId = 0x59575354;
constexpr int kSchemaVersion = 1;
// The page size the store creates its files with; a salvage falls back on it when the header that
// records it is unreadable.
constexpr std::uint32_t kPageSize = 4096;
// No settings file comes near this; a larger file is not read whole into memory to salvage it.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
constexpr int kBusyTimeoutMs = 1000;

// STRICT keeps a value exactly as bound (no affinity turning "12" into 12), and the type column says
// which Get may read it; the CHECK keeps hand edits of the file from adding a fourth kind.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value ANY NOT NULL"
    ") STRICT, WITHOUT ROWID";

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

constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelect = "SELECT type, value FROM settings WHERE key = ?1";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeString = "string";

using Value = std::variant<std::int64_t, double, std::string>;
using Rows = std::map<std::string, Value>;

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
// Where a new store file is built before it is renamed into place.
fs::path PendingPath(const fs::path& path) {
    return WithSuffix(path, ".new");
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::uint64_t SizeOf(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

void RemoveFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// A rename is durable only once the folder that holds the names is synced.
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

bool IsDamage(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// ---- Reading the file's pages without SQLite ----------------------------------------------------------
// SQLite stops at the first unreadable page of a b-tree and at the first damaged frame of its log, while
// the rows on the pages behind them are usually intact. A salvage therefore also reads the pages itself,
// in the documented file format: the log's committed frames over the main file, and every row of the
// settings table on every page that still parses.

std::uint32_t Be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Le32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

bool IsPageSize(std::uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

/// A variable-length integer: up to nine bytes, seven bits each, and all eight bits of the ninth.
/// Returns the bytes it took, or 0 when it runs past `end`.
std::size_t GetVarint(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& value) {
    value = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        if (p + i >= end) return 0;
        if (i == 8) {
            value = (value << 8) | p[i];
            return 9;
        }
        value = (value << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) return i + 1;
    }
    return 0;
}

constexpr std::size_t kWalHeader = 32;
constexpr std::size_t kWalFrameHeader = 24;

void WalChecksum(bool big_endian, const std::uint8_t* p, std::size_t n, std::uint32_t& s0,
                 std::uint32_t& s1) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint32_t a = big_endian ? Be32(p + i) : Le32(p + i);
        const std::uint32_t b = big_endian ? Be32(p + i + 4) : Le32(p + i + 4);
        s0 += a + s1;
        s1 += b + s0;
    }
}

struct WalScan {
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    bool has_frames = false;
    std::uint32_t page_size = 0;  // 0 when the header is unreadable
    /// The newest committed, readable version of each page it holds.
    std::map<std::uint32_t, const std::uint8_t*> pages;
    /// The database's size in pages after the newest readable commit; 0 when there is none.
    std::uint32_t db_pages = 0;
    /// Set when SQLite would skip committed frames: it reads a log only up to its first bad frame.
    std::string damage;
};

WalScan ScanWal(const fs::path& path) {
    WalScan scan;
    auto read = ReadFileBytes(path, kMaxFileBytes);
    if (!read.ok()) return scan;
    scan.bytes = std::move(read).value();
    const std::vector<std::uint8_t>& b = *scan.bytes;
    if (b.size() < kWalHeader) return scan;  // no frame was ever written after this
    const std::uint32_t magic = Be32(&b[0]);
    const bool big_endian = (magic & 1) != 0;
    const std::uint32_t page_size = Be32(&b[8]);
    std::uint32_t s0 = 0, s1 = 0;
    bool header_ok = (magic & ~1u) == 0x377f0682u && Be32(&b[4]) == 3007000 && IsPageSize(page_size);
    if (header_ok) {
        WalChecksum(big_endian, b.data(), 24, s0, s1);
        header_ok = s0 == Be32(&b[24]) && s1 == Be32(&b[28]);
    }
    if (!header_ok) {
        // SQLite reads a log with a bad header as empty, so every frame behind it would be lost.
        if (b.size() >= kWalHeader + kWalFrameHeader + 512) {
            scan.has_frames = true;
            scan.damage = "its log (-wal) has an unreadable header";
        }
        return scan;
    }
    scan.page_size = page_size;
    const std::uint32_t salt1 = Be32(&b[16]), salt2 = Be32(&b[20]);
    const std::size_t frame_size = kWalFrameHeader + page_size;
    bool chain_intact = true;
    bool hides_commits = false;
    std::size_t first_bad = 0;
    std::vector<std::pair<std::uint32_t, const std::uint8_t*>> pending;
    std::uint32_t prev0 = s0, prev1 = s1;
    for (std::size_t offset = kWalHeader, index = 0; offset + frame_size <= b.size();
         offset += frame_size, ++index) {
        scan.has_frames = true;
        const std::uint8_t* h = &b[offset];
        const std::uint32_t page = Be32(h), commit = Be32(h + 4);
        // Frames with other salts are left from before the log was last restarted: not part of it.
        const bool this_log = Be32(h + 8) == salt1 && Be32(h + 12) == salt2;
        std::uint32_t c0 = prev0, c1 = prev1;
        WalChecksum(big_endian, h, 8, c0, c1);
        WalChecksum(big_endian, h + kWalFrameHeader, page_size, c0, c1);
        const bool readable = this_log && page != 0 && c0 == Be32(h + 16) && c1 == Be32(h + 20);
        // Each frame is checked against the sums its predecessor stored rather than against a chain that
        // broke, so one damaged frame does not hide the ones after it.
        prev0 = Be32(h + 16);
        prev1 = Be32(h + 20);
        if (!readable) {
            if (chain_intact) first_bad = index;
            chain_intact = false;
            if (this_log && commit != 0) hides_commits = true;
            continue;
        }
        if (!chain_intact && commit != 0) hides_commits = true;
        pending.emplace_back(page, h + kWalFrameHeader);
        if (commit != 0) {
            for (const auto& [number, data] : pending)
                scan.pages[number] = data;
            pending.clear();
            scan.db_pages = commit;
        }
    }
    if (hides_commits) {
        scan.damage = "its log (-wal) is damaged at frame " + std::to_string(first_bad + 1) +
                      ", which hides the writes committed after it";
    }
    return scan;
}

/// The database as its pages: the main file's, replaced by the log's newer committed ones.
class PageSource {
public:
    PageSource(const std::vector<std::uint8_t>& main, const WalScan& wal) : main_(main), wal_(wal) {
        // The header is in the first 100 bytes: of the log's newest page 1 (at least 512 bytes), else of
        // the file.
        const std::uint8_t* first = nullptr;
        if (auto it = wal_.pages.find(1); it != wal_.pages.end())
            first = it->second;
        else if (main_.size() >= 100)
            first = main_.data();
        header_ok_ = first && std::memcmp(first, "SQLite format 3", 16) == 0;
        std::uint32_t size = header_ok_ ? Be16(first + 16) : 0;
        if (size == 1) size = 65536;
        if (!header_ok_ || !IsPageSize(size)) size = IsPageSize(wal_.page_size) ? wal_.page_size : kPageSize;
        page_size_ = size;
        // A log of another page size is no log of this file (one of the two headers is wrong): its pages
        // would be read past their end.
        use_wal_ = wal_.page_size == page_size_;
        const std::uint32_t reserved = header_ok_ ? first[20] : 0;
        usable_ = page_size_ - std::min(reserved, page_size_ - 480);
        main_pages_ =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(main_.size() / page_size_, UINT32_MAX));
        // No more pages than the file and the log hold, whatever a damaged header or frame claims.
        std::uint64_t held = main_pages_;
        if (use_wal_ && !wal_.pages.empty()) held = std::max<std::uint64_t>(held, wal_.pages.rbegin()->first);
        if (use_wal_ && wal_.db_pages != 0) {
            db_pages_ = wal_.db_pages;
        } else if (header_ok_ && Be32(first + 28) != 0 && Be32(first + 24) == Be32(first + 92)) {
            db_pages_ = Be32(first + 28);
        } else {
            db_pages_ = UINT32_MAX;
        }
        db_pages_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(db_pages_, held));
        if (header_ok_) header_ = first;
    }

    const std::uint8_t* Page(std::uint32_t number) const {
        if (number == 0 || number > db_pages_) return nullptr;
        return RawPage(number, page_size_);
    }
    std::uint32_t db_pages() const { return db_pages_; }

    /// Calls `f` with the number of every page that the file or the log holds, in order. (A damaged
    /// frame may name a page far beyond the file: the numbers between are not tried one by one.)
    template <class F>
    void ForEachPage(F&& f) const {
        const std::uint32_t in_file = std::min(main_pages_, db_pages_);
        for (std::uint32_t number = 1; number <= in_file; ++number)
            f(number);
        if (!use_wal_) return;
        for (auto it = wal_.pages.upper_bound(in_file); it != wal_.pages.end() && it->first <= db_pages_;
             ++it)
            f(it->first);
    }
    std::uint32_t usable() const { return usable_; }

    /// The pages on the free list, whose old content is no part of the table.
    std::set<std::uint32_t> FreePages() const {
        std::set<std::uint32_t> free;
        if (!header_) return free;
        std::uint32_t trunk = Be32(header_ + 32);
        while (trunk != 0 && trunk <= db_pages_ && free.insert(trunk).second) {
            const std::uint8_t* page = Page(trunk);
            if (!page) break;
            const std::uint32_t leaves = Be32(page + 4);
            if (leaves > usable_ / 4 - 2) break;
            for (std::uint32_t i = 0; i < leaves; ++i)
                free.insert(Be32(page + 8 + 4 * i));
            trunk = Be32(page);
        }
        return free;
    }

private:
    const std::uint8_t* RawPage(std::uint32_t number, std::uint32_t page_size) const {
        if (auto it = wal_.pages.find(number); use_wal_ && it != wal_.pages.end()) return it->second;
        const std::uint64_t offset = std::uint64_t{number - 1} * page_size;
        if (offset + page_size > main_.size()) return nullptr;
        return main_.data() + offset;
    }

    const std::vector<std::uint8_t>& main_;
    const WalScan& wal_;
    const std::uint8_t* header_ = nullptr;
    bool header_ok_ = false;
    bool use_wal_ = false;
    std::uint32_t page_size_ = kPageSize;
    std::uint32_t usable_ = kPageSize;
    std::uint32_t db_pages_ = 0;
    std::uint32_t main_pages_ = 0;
};

/// Decodes one record of the settings table (key, type, value) and keeps it unless the key is known.
void DecodeRow(const std::string& record, Rows& rows) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(record.data());
    const std::uint8_t* end = begin + record.size();
    std::uint64_t header_size = 0;
    const std::size_t used = GetVarint(begin, end, header_size);
    if (!used || header_size < used || header_size > record.size()) return;
    const std::uint8_t* header = begin + used;
    const std::uint8_t* header_end = begin + header_size;
    std::uint64_t types[3];
    for (std::uint64_t& type : types) {
        const std::size_t n = header < header_end ? GetVarint(header, header_end, type) : 0;
        if (!n) return;
        header += n;
    }
    if (header != header_end) return;  // the table has exactly three columns
    const std::uint8_t* body = header_end;
    const auto text = [&](std::uint64_t serial, std::string_view& out) {
        if (serial < 13 || serial % 2 == 0) return false;
        const std::uint64_t length = (serial - 13) / 2;
        if (static_cast<std::uint64_t>(end - body) < length) return false;
        out = std::string_view(reinterpret_cast<const char*>(body), length);
        body += length;
        return true;
    };
    std::string_view key, type;
    if (!text(types[0], key) || !text(types[1], type)) return;
    Value value;
    if (type == kTypeString) {
        std::string_view s;
        if (!text(types[2], s)) return;
        value = std::string(s);
    } else if (type == kTypeInt) {
        static constexpr int kBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (types[2] == 8 || types[2] == 9) {
            value = static_cast<std::int64_t>(types[2] - 8);
        } else if (types[2] >= 1 && types[2] <= 6) {
            const int n = kBytes[types[2]];
            if (end - body < n) return;
            std::uint64_t bits = (body[0] & 0x80) ? ~std::uint64_t{0} : 0;  // sign-extended
            for (int i = 0; i < n; ++i)
                bits = (bits << 8) | body[i];
            body += n;
            value = static_cast<std::int64_t>(bits);
        } else {
            return;
        }
    } else if (type == kTypeFloat) {
        if (types[2] != 7 || end - body < 8) return;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | body[i];
        body += 8;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        value = d;
    } else {
        return;
    }
    if (body != end) return;
    rows.emplace(std::string(key), std::move(value));
}

/// Appends `remaining` bytes of a payload that continues on overflow pages, from page `next` on.
bool ReadOverflow(const PageSource& source, std::uint32_t next, std::uint64_t remaining, std::string& out) {
    std::uint32_t pages = 0;
    while (remaining > 0) {
        const std::uint8_t* page = next != 0 && ++pages <= source.db_pages() ? source.Page(next) : nullptr;
        if (!page) return false;
        const std::uint64_t take = std::min<std::uint64_t>(remaining, source.usable() - 4);
        out.append(reinterpret_cast<const char*>(page + 4), take);
        remaining -= take;
        next = Be32(page);
    }
    return true;
}

/// Reads the rows in the cells of one page. A WITHOUT ROWID table is an index b-tree, which keeps whole
/// rows in its interior pages as well as in its leaves.
void ReadCells(const PageSource& source, std::uint32_t number, Rows& rows) {
    const std::uint8_t* page = source.Page(number);
    if (!page) return;
    const std::uint32_t usable = source.usable();
    const std::uint32_t start = number == 1 ? 100 : 0;
    const std::uint8_t kind = page[start];
    if (kind != 0x02 && kind != 0x0a) return;
    const std::uint32_t cells = Be16(page + start + 3);
    const std::uint32_t pointers = start + (kind == 0x02 ? 12 : 8);
    if (pointers + 2 * cells > usable) return;
    const std::uint32_t max_local = (usable - 12) * 64 / 255 - 23;
    const std::uint32_t min_local = (usable - 12) * 32 / 255 - 23;
    const std::uint8_t* end = page + usable;
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t offset = Be16(page + pointers + 2 * i);
        if (offset < pointers + 2 * cells || offset + (kind == 0x02 ? 5 : 1) > usable) continue;
        const std::uint8_t* p = page + offset + (kind == 0x02 ? 4 : 0);
        std::uint64_t payload = 0;
        const std::size_t used = GetVarint(p, end, payload);
        if (!used || payload > kMaxFileBytes) continue;
        p += used;
        std::uint64_t local = payload;
        if (payload > max_local) {
            const std::uint64_t k = min_local + (payload - min_local) % (usable - 4);
            local = k <= max_local ? k : min_local;
        }
        const std::uint64_t room = static_cast<std::uint64_t>(end - p);
        if (local > room || (local < payload && local + 4 > room)) continue;
        std::string record(reinterpret_cast<const char*>(p), local);
        if (local < payload && !ReadOverflow(source, Be32(p + local), payload - local, record)) continue;
        DecodeRow(record, rows);
    }
}

Rows ReadPages(const fs::path& path, const WalScan& wal) {
    static const std::vector<std::uint8_t> kNone;
    auto read = ReadFileBytes(path, kMaxFileBytes);
    const std::vector<std::uint8_t>& main = read.ok() ? *read.value() : kNone;
    const PageSource source(main, wal);
    const std::set<std::uint32_t> free = source.FreePages();
    Rows rows;
    source.ForEachPage([&](std::uint32_t number) {
        if (!free.count(number)) ReadCells(source, number, rows);
    });
    return rows;
}

// ---- Reading through SQLite --------------------------------------------------------------------------

std::string ReadOnlyUri(const fs::path& path, bool immutable) {
    std::string uri = "file:";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + (immutable ? "?immutable=1" : "?mode=ro");
}

/// The first line of the integrity check, "ok" when nothing is wrong; SQLite's error when it cannot run.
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
    if (rc != SQLITE_OK) result = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc;
}

/// The integrity check's first finding as one line of a warning.
std::string Finding(std::string check) {
    constexpr std::string_view kPrefix = "*** in database main ***";
    if (check.starts_with(kPrefix)) check.erase(0, kPrefix.size());
    for (char& c : check)
        if (c == '\n' || c == '\r') c = ' ';
    check.erase(0, check.find_first_not_of(' '));
    return "the integrity check found: " + check;
}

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

constexpr const char* kHasTable =
    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings'";

/// The row at the statement's cursor (key, type, value), when it is a well-formed one.
bool TakeRow(sqlite3_stmt* stmt, Rows& rows, std::string* key_out) {
    const auto* key = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
    const std::string k(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const std::string_view t = type ? type : "";
    const int storage = sqlite3_column_type(stmt, 2);
    if (key_out) *key_out = k;
    if (t == kTypeInt && storage == SQLITE_INTEGER) {
        rows.emplace(k, static_cast<std::int64_t>(sqlite3_column_int64(stmt, 2)));
    } else if (t == kTypeFloat && storage == SQLITE_FLOAT) {
        rows.emplace(k, sqlite3_column_double(stmt, 2));
    } else if (t == kTypeString && storage == SQLITE_TEXT) {
        const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        rows.emplace(k, std::string(s ? s : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2))));
    } else {
        return false;
    }
    return true;
}

struct SqlRead {
    Rows rows;
    bool complete = false;     // the table was read from its first row to its last
    bool cannot_open = false;  // SQLite could not open the file at all (for example, no -shm can be made)
    std::string damage;
};

/// Reads every row SQLite can reach through a read-only connection: forward up to the first page that
/// cannot be read, then backward from the last row to it.
SqlRead ReadWithSqlite(const std::string& uri) {
    SqlRead out;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::string check;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = IntegrityCheck(db, check);
    }
    if (rc != SQLITE_OK) {
        if (IsDamage(rc)) {
            out.damage = check;
        } else {
            out.cannot_open = true;
        }
        sqlite3_close(db);
        return out;
    }
    if (check != "ok") out.damage = Finding(check);
    std::int64_t app_id = 0, tables = 0;
    if (QueryInt(db, "PRAGMA application_id", app_id) == SQLITE_OK &&
        QueryInt(db, kHasTable, tables) == SQLITE_OK && out.damage.empty()) {
        if (app_id != kApplicationId && (app_id != 0 || tables == 0))
            out.damage = "it is not a settings store";
        else if (tables == 0)
            out.damage = "its settings table is missing";
    }
    std::string last_forward;
    bool any_forward = false;
    for (const bool backward : {false, true}) {
        sqlite3_stmt* stmt = nullptr;
        const char* sql = backward ? "SELECT key, type, value FROM settings ORDER BY key DESC"
                                   : "SELECT key, type, value FROM settings ORDER BY key";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) break;
        std::string key;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (backward) {
                const auto* k = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
                const std::string_view kv(k ? k : "",
                                          static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
                if (any_forward && kv <= last_forward) break;
            }
            TakeRow(stmt, out.rows, &key);
            if (!backward) {
                last_forward = key;
                any_forward = true;
            }
        }
        sqlite3_finalize(stmt);
        if (!backward && rc == SQLITE_DONE) {
            out.complete = true;
            break;
        }
        if (!backward && out.damage.empty()) out.damage = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return out;
}

struct Recovered {
    Rows rows;
    std::string damage;  // what was found wrong; empty when the file read whole
};

/// Every setting that can still be read from the file at `path` and its log, without changing either.
Recovered Recover(const fs::path& path, std::string damage) {
    Recovered out;
    out.damage = std::move(damage);
    const WalScan wal = ScanWal(WalPath(path));
    if (out.damage.empty()) out.damage = wal.damage;
    SqlRead sql;
    // SQLite deletes the log of a database file that is empty; the page reader below still has it.
    if (SizeOf(path) > 0) {
        sql = ReadWithSqlite(ReadOnlyUri(path, false));
        // A read-only WAL database without its -shm opens only as immutable, which ignores the log; with a
        // log, the page reader below reads it instead.
        if (sql.cannot_open && !wal.has_frames) sql = ReadWithSqlite(ReadOnlyUri(path, true));
    } else {
        sql.cannot_open = true;
    }
    if (out.damage.empty()) out.damage = sql.damage;
    if (sql.complete && wal.damage.empty()) {
        out.rows = std::move(sql.rows);
        return out;
    }
    // The pages hold what SQLite reached and more; where the log is damaged they are also newer.
    out.rows = ReadPages(path, wal);
    for (auto& [key, value] : sql.rows)
        out.rows.emplace(key, std::move(value));
    return out;
}

// ---- Building a store file ----------------------------------------------------------------------------

bool BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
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

/// Inserts `rows` through an upsert statement; false at the first that fails.
bool InsertRows(sqlite3_stmt* upsert, const Rows& rows) {
    for (const auto& [key, value] : rows) {
        const bool bound =
            BindText(upsert, 1, key) && BindText(upsert, 2, TypeOf(value)) && BindValue(upsert, value);
        const int rc = bound ? sqlite3_step(upsert) : SQLITE_MISUSE;
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

/// Writes a complete store holding `rows` to `file` (replacing whatever is there). The file is made
/// under a name of its own and renamed into place by the caller, so the store's file is never seen
/// empty or half made.
bool BuildStoreFile(const fs::path& file, const Rows& rows, std::string& error) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        RemoveFile(WithSuffix(file, suffix));
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::string setup =
        "PRAGMA page_size=" + std::to_string(kPageSize) +
        "; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;"
        " BEGIN; PRAGMA application_id=" +
        std::to_string(kApplicationId) + "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; " +
        kSchema;
    bool ok = rc == SQLITE_OK && sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr) == SQLITE_OK && InsertRows(upsert, rows);
    sqlite3_finalize(upsert);
    // The log mode is written into the header now, so that opening the store later writes nothing.
    ok = ok && sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        ok = false;
        error = "cannot close the new file";
    }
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
