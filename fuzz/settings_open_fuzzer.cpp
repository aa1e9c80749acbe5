// Opens the settings store on any bytes as its file and its write-ahead log: a damaged store must be
// salvaged or set aside, never crash the game, and the store must work afterwards. What a Set reports
// as kept must read back after the store is closed and opened again.
//
// Input: four bytes (little-endian) give the length of the file's part, which follows; the rest is
// the log. No log file is written when that rest is empty.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "fuzz/FuzzFolder.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        // In memory where the system has such a folder: the store syncs every write, which on a disk
        // would take most of the time.
        // The process's own folder, removed when the process ends (it lives in memory: leaving it
        // behind would hold the memory until the machine restarts).
        const std::filesystem::path path = fuzz_support::ProcessFolder("yw-settings-fuzz");
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        if (ec) std::abort();
        engine::DataFolder::SetOverride(path);
        engine::Log::AddSink([](engine::LogLevel, std::string_view) {});  // the warnings are expected
        return path;
    }();
    return folder;
}

void Put(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& folder = Folder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);

    std::size_t file_size = size;
    if (size >= 4) {
        const std::size_t claimed = data[0] | (data[1] << 8) | (data[2] << 16) | (std::size_t{data[3]} << 24);
        data += 4;
        size -= 4;
        file_size = claimed % (size + 1);
    }
    const std::filesystem::path file = engine::Settings::FilePath();
    Put(file, data, file_size);
    if (size > file_size) Put(file.string() + "-wal", data + file_size, size - file_size);

    (void)engine::Settings::GetString("last_save_yw");
    const bool kept = engine::Settings::SetInt("fuzz", 12345);
    if (engine::Settings::GetInt("fuzz") != 12345) std::abort();  // kept for the session at least
    engine::Settings::Close();
    if (kept && engine::Settings::GetInt("fuzz") != 12345) std::abort();  // a committed key is never lost
    engine::Settings::Close();
    return 0;
}
