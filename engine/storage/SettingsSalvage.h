#pragma once
// Salvaging a damaged settings file: every row that can still be read, through SQLite and from the
// pages and log frames themselves.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/SettingsFile.h"

namespace engine::settings_detail {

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

WalScan ScanWal(const fs::path& path);

struct Recovered {
    Rows rows;
    std::string damage;  // what was found wrong; empty when the file read whole
};

/// Every setting that can still be read from the file at `path` and its log, without changing either.
Recovered Recover(const fs::path& path, std::string damage);

}  // namespace engine::settings_detail
