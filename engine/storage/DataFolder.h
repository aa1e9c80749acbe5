#pragma once
// The persistent data folder: where the settings store and the save files live.
#include <filesystem>

namespace engine {

/// Chooses the folder, in this order of precedence:
///   1. the path given to SetOverride (the apps pass their `--data-dir` flag here);
///   2. the environment variable YW_DATA_DIR, when set and not empty;
///   3. `$XDG_DATA_HOME/yarnwick`, or `~/.local/share/yarnwick` when XDG_DATA_HOME is unset, empty or
///      not absolute (as the XDG base-directory rules say such a value must be ignored).
/// Override and YW_DATA_DIR name the folder itself; no product folder is appended to them.
/// A relative path is made absolute against the working directory at the time of the call.
class DataFolder {
public:
    /// The folder's path; the folder itself may not exist yet (see EnsureExists).
    static std::filesystem::path Get();

    /// Creates the folder and its parents if needed; false when it cannot be made a folder.
    static bool EnsureExists();

    /// Replaces the folder for the rest of the process (an empty path clears the override). The settings
    /// store is closed, so that it opens again in the new folder at its next use.
    static void SetOverride(const std::filesystem::path& path);
    /// Returns to the environment's choice (and closes the settings store, as SetOverride does).
    static void ClearOverride();
};

}  // namespace engine
