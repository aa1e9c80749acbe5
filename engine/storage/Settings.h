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
/// Every Set/Delete is committed to the file and the disk before it returns true, so it survives the
/// process ending at any moment afterwards and a power loss as well. A write that did not reach the file
/// returns false; the value is still kept for this session (reads see it), but it is gone after Close().
///
/// Reads of a missing key, or of a key stored with another type (GetInt of a float, GetFloat of an int,
/// GetString of either), return the default. Nothing is converted.
///
/// The database opens at the first call and stays open until Close(). Opening checks the whole file; no
/// loss passes without a warning:
///  - a damaged file (unreadable pages, an emptied file, a file that is not a settings store, a damaged
///    write-ahead log) logs one warning that names it and what was found; every setting that can still
///    be read is copied into a new file, and the damaged file with its -wal and -shm is kept beside it
///    as "settings.sqlite.damaged-N". A file that turns out damaged while the store is open is mended
///    the same way at once, and the write or read that found it is done again on the mended store.
///  - a file that cannot be written (a read-only folder or file) is read: its settings are available,
///    and one warning says that changes will not be kept.
///  - a symbolic link, a folder or another non-file at the store's path is neither followed nor read:
///    one warning says what it is, it is kept aside as "settings.sqlite.refused-N", and a new store is
///    made in its place.
///  - a file that cannot be read, a file in use by another program, or a folder that cannot be created
///    logs one warning; the store then works in memory, and each later Set/Delete tries the file
///    again (writing what was changed in memory once it opens). A file in use is never taken for a
///    damaged one.
/// Two processes may share the store (SQLite's locking, with a busy timeout): each keeps the keys it
/// writes, and a key both write holds the later value.
/// Writes that fail while the file is open (a full disk) log one warning per opening, not one per write.
/// Single-threaded, like the rest of the engine.
class Settings {
public:
    /// Each Set/Delete returns true only when the change is committed to the file.
    static bool SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int default_value = 0);
    static bool SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float default_value = 0);
    static bool SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string default_value = "");

    /// True when the key holds a value of any type.
    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();

    /// Moves committed writes from the log into the database file itself. False when the store is not
    /// backed by its file, when the flush failed, or when a write since the store opened did not reach
    /// the file (so true means that everything asked of this opening is kept).
    static bool Save();

    /// Closes the database; the next call opens it again, in the data folder of that moment.
    /// What was kept only in memory is discarded.
    static void Close();

    /// True when the store is backed by its file and can write to it (opens it if needed); false when it
    /// works in memory (including a read-only file, whose values it still reads).
    static bool IsPersistent();

    /// How the current opening found the store's file (opening it if needed).
    enum class Found {
        kIntact,   ///< it was there and read whole
        kMissing,  ///< there was none: a new store was made (on a first start, or after it was lost)
        kDamaged,  ///< it was damaged, or something else stood in its place: what it held may be gone
        kUnread,   ///< it could not be read (in use, unreadable, no folder): its values are unknown
    };
    static Found HowFound();

    /// Where the store's file is, or would be, in the current data folder.
    static std::filesystem::path FilePath();
};

}  // namespace engine
