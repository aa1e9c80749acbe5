/*
 * Works out the data folder afresh on each call: an override held in the process wins, then the
 * environment, then the user's home. Only the override is remembered, so a changed variable shows
 * at the next Get. Settings asks for its path when it opens its store, so changing the override
 * also closes that store.
 */
#include "engine/storage/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "engine/core/BuildInfo.h"
#include "engine/storage/Settings.h"

namespace engine {
namespace {

std::optional<std::filesystem::path>& Override() {
    static std::optional<std::filesystem::path> path;
    return path;
}

std::filesystem::path MakeAbsolute(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // On failure the path comes back as given, possibly still relative.
    return ec ? path : absolute;
}

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

std::filesystem::path HomeFolder() {
    if (const char* home = NonEmptyEnv("HOME")) return home;
    // A service or a stripped environment may have no HOME; the password database still knows it.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return entry->pw_dir;
    }
    std::error_code ec;
    // Yields an empty path on failure, which leaves Get with a relative ".local/share" base.
    return std::filesystem::temp_directory_path(ec);
}

}  // namespace

std::filesystem::path DataFolder::Get() {
    if (Override()) return *Override();
    if (const char* dir = NonEmptyEnv("YW_DATA_DIR")) return MakeAbsolute(dir);
    std::filesystem::path base;
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        base = HomeFolder() / ".local" / "share";
    }
    return base / build::kProductFolder;
}

bool DataFolder::EnsureExists() {
    const std::filesystem::path path = Get();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // This test alone decides: an existing folder passes, a plain file at the path fails.
    return std::filesystem::is_directory(path, ec);
}

void DataFolder::SetOverride(const std::filesystem::path& path) {
    if (path.empty()) {
        ClearOverride();
        return;
    }
    // Resolved once, so a later change of working directory cannot move it; a relative YW_DATA_DIR
    // is resolved again at every Get.
    Override() = MakeAbsolute(path);
    Settings::Close();
}

void DataFolder::ClearOverride() {
    Override().reset();
    Settings::Close();
}

}  // namespace engine
