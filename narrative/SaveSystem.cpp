#include "narrative/SaveSystem.h"

#include <algorithm>
#include <system_error>

#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/NarrativeData.h"

namespace Yarnwick {

namespace {

/// A file at that path that is not a folder; any error reading the file system counts as "no".
bool IsFileAt(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

// CURRENT STATE: the binary record format is not written yet. LoadFile therefore reads no file:
// it answers none for an invalid name or a missing file (silently, as it always will) and, for now,
// also for a file that exists, since there is no reader to turn it into a record. The log line for
// unreadable files comes with that reader.
std::shared_ptr<NarrativeData> SaveSystem::LoadFile(const std::string& filename) {
    if (!IsValidFilename(filename) || !IsFileAt(FilePath(filename))) return nullptr;  // always silent
    // No reader yet: an existing file yields none as well.
    return nullptr;
}

// CURRENT STATE: no writer for the binary record format exists yet, so SaveFile writes nothing, for
// valid names as for invalid ones. Once it writes, it must call engine::DataFolder::EnsureExists first.
void SaveSystem::SaveFile(const std::string& filename, const NarrativeData& data) {
    static_cast<void>(data);
    if (!IsValidFilename(filename)) return;
}

void SaveSystem::DeleteFile(const std::string& filename) {
    if (!IsValidFilename(filename)) return;
    const std::filesystem::path path = FilePath(filename);
    if (!IsFileAt(path)) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void SaveSystem::SetLastSave(const std::string& filename) {
    if (IsValidFilename(filename)) engine::Settings::SetString(last_save_id, filename);
}

std::string SaveSystem::GetLastSave() {
    return engine::Settings::GetString(last_save_id, "");
}

std::vector<std::string> SaveSystem::GetAllSave() {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(engine::DataFolder::Get(), ec);
    // A folder that is missing or cannot be read holds no saves.
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec) || type_ec) continue;
        if (!it->path().native().ends_with(extension)) continue;
        const std::string file_name = it->path().filename().string();
        std::string name = file_name.substr(0, file_name.find('.'));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

bool SaveSystem::DoesFileExist(const std::string& filename) {
    return IsValidFilename(filename) && IsFileAt(FilePath(filename));
}

bool SaveSystem::IsValidFilename(std::string_view filename) {
    if (NarrativeData::IsBlank(filename)) return false;
    // The characters Linux and Android forbid in a file name, plus the dot that would meet the extension.
    return filename.find_first_of(std::string_view(".\0/", 3)) == std::string_view::npos;
}

std::filesystem::path SaveSystem::FilePath(std::string_view filename) {
    std::string file_name(filename);
    file_name.append(extension);
    return engine::DataFolder::Get() / file_name;
}

}  // namespace Yarnwick
