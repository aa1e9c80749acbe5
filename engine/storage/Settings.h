#pragma once
// The persistent settings store: small values by key that survive a restart of the game.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// Key → int, float or string, kept in the SQLite file "settings.sqlite" in the data folder
/// (see DataFolder). Keys are arbitrary UTF-8 text, compared byte for byte; each key holds one value of
/// one type, and setting it with another type replaces both.
///
/// Every Set/Delete is committed before it returns, so it survives the process ending at any moment
/// afterwards (a crash or a kill included); Save() makes it durable against a power loss as well.
///
/// Reads of a missing key, or of a key stored with another type (GetInt of a float, GetFloat of an int,
/// GetString of either), return the default. Nothing is converted.
///
/// The database opens at the first call and stays open until Close(). When it cannot be opened (a folder
/// that cannot be created or written, a file that is not a database), one warning is logged and the store
/// works in memory until the next Close(): the game runs on, but its settings are not kept.
/// Single-threaded, like the rest of the engine.
class Settings {
public:
    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int default_value = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float default_value = 0);
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string default_value = "");

    /// True when the key holds a value of any type.
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    /// Pushes committed writes through to the database file and the disk. False when the store is in
    /// memory or the flush failed.
    static bool Save();

    /// Closes the database; the next call opens it again, in the data folder of that moment.
    /// An in-memory fallback store is discarded.
    static void Close();

    /// True when the store is backed by its file (opens it if needed); false in the in-memory fallback.
    static bool IsPersistent();

    /// Where the store's file is, or would be, in the current data folder.
    static std::filesystem::path FilePath();
};

}  // namespace engine
