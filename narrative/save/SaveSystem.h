#pragma once
// Save files of the state record: one file per save name in the persistent data folder, and the name
// of the last save in the settings store.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Yarnwick {

class NarrativeData;

class SaveSystem {
public:
    static constexpr std::string_view extension = ".yw";
    static constexpr std::string_view last_save_id = "last_save_yw";

    /// The record saved under `filename`, or none (a missing file silently, a bad one with a log line).
    static std::shared_ptr<NarrativeData> LoadFile(const std::string& filename);
    /// Writes the record's file; true once it is whole on disk. A fault is logged ("Error Saving
    /// Data ...") and the file of that name keeps its old content.
    static bool SaveFile(const std::string& filename, const NarrativeData& data);
    static void DeleteFile(const std::string& filename);
    /// True once the name is stored in the settings file (the store warns when it cannot keep it).
    static bool SetLastSave(const std::string& filename);
    static std::string GetLastSave();
    /// When the settings store was found damaged, missing or unreadable with no last save in it, while
    /// saves are in the folder: the most recently written save that reads whole (its name in `name`),
    /// which is made the last save again, with one log line that names it and says why. None when
    /// the store is intact, a last save is set, or no save reads.
    static std::shared_ptr<NarrativeData> LoadNewestAfterLoss(std::string& name);
    /// Save names present in the data folder, in the order the file system lists them: files whose name
    /// less ".yw" is a valid save name. Temporary files that writers which died left behind are removed.
    static std::vector<std::string> GetAllSave();
    static bool DoesFileExist(const std::string& filename);
    /// Not blank, no ".", no NUL and no "/", valid UTF-8, and at most MaxNameBytes() bytes: short
    /// enough that the save's temporary and kept-aside file names fit the file system's limit too.
    static bool IsValidFilename(std::string_view filename);
    static std::size_t MaxNameBytes();
    /// Data folder + "/" + name + ".yw".
    static std::filesystem::path FilePath(std::string_view filename);
};

}  // namespace Yarnwick
