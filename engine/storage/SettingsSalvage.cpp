#include "engine/storage/SettingsSalvage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <set>
#include <utility>

#include "engine/storage/FileIO.h"

namespace engine::settings_detail {
namespace {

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

}  // namespace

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

}  // namespace engine::settings_detail
