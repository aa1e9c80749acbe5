#include "narrative/save/SaveSystem.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/FileIO.h"
#include "engine/storage/Settings.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/state/NarrativeData.h"
#include "nrbf/Utf8.h"

namespace Yarnwick {

namespace {

/// A file at that path that is not a folder; any error reading the file system counts as "no".
bool IsFileAt(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

namespace {
// Names whose file this process read or wrote without fault, and names whose file it could not read.
// A file that is neither is checked before a save replaces it, so that an unreadable file is never
// destroyed by the next save: it is kept beside the new one (see UnreadablePath).
std::set<std::string, std::less<>>& KnownGood() {
    static std::set<std::string, std::less<>> names;
    return names;
}
std::set<std::string, std::less<>>& KnownBad() {
    static std::set<std::string, std::less<>> names;
    return names;
}

constexpr std::string_view kUnreadable = ".unreadable";

// "<name>.yw.unreadable", or with "-2", "-3" ... when that is taken; GetAllSave never lists these.
std::filesystem::path UnreadablePath(const std::string& filename) {
    const std::filesystem::path first = SaveSystem::FilePath(filename).string() + std::string(kUnreadable);
    std::filesystem::path path = first;
    std::error_code ec;
    for (int n = 2; std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
         ++n)
        path = first.string() + "-" + std::to_string(n);
    return path;
}

// The longest name a save's files take beside "<name>.yw": its temporary file while it is written
// and ".unreadable-<n>" (n an int) when it is kept aside; a save name must leave room for both.
constexpr std::size_t kLongestSuffix =
    std::max(engine::AtomicFile::kTemporaryNameOverhead, kUnreadable.size() + 1 + 10);
// The longest file name Linux and Android file systems take, in bytes.
constexpr std::size_t kNameMax = 255;
}  // namespace

std::shared_ptr<NarrativeData> SaveSystem::LoadFile(const std::string& filename) {
    if (!IsValidFilename(filename) || !IsFileAt(FilePath(filename))) return nullptr;  // silently
    auto data = SaveFormat::ReadFile(FilePath(filename));
    if (!data) {
        engine::Log::Info("Error Loading Data " + data.message());
        KnownGood().erase(filename);
        KnownBad().insert(filename);
        return nullptr;
    }
    KnownBad().erase(filename);
    KnownGood().insert(filename);
    return std::move(data).value();
}

bool SaveSystem::SaveFile(const std::string& filename, const NarrativeData& data) {
    if (!IsValidFilename(filename)) return false;
    if (!engine::DataFolder::EnsureExists()) {
        engine::Log::Info("Error Saving Data the data folder " + engine::DataFolder::Get().string() +
                          " cannot be created");
        return false;
    }
    const std::filesystem::path path = FilePath(filename);
    // What writers of this name that died left behind (a live writer's file is never touched).
    engine::AtomicFile::RemoveStaleTemporaries(path);
    if (IsFileAt(path) && !KnownGood().count(filename) &&
        (KnownBad().count(filename) || !SaveFormat::ReadFile(path).ok())) {
        const std::filesystem::path aside = UnreadablePath(filename);
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            engine::Log::Info("Error Saving Data the unreadable " + path.string() + " cannot be kept as " +
                              aside.string() + ": " + ec.message());
            return false;
        }
        KnownBad().erase(filename);
    }
    if (engine::Status st = SaveFormat::WriteFile(path, data); !st) {
        engine::Log::Info("Error Saving Data " + st.message());
        return false;
    }
    KnownGood().insert(filename);
    return true;
}

void SaveSystem::DeleteFile(const std::string& filename) {
    if (!IsValidFilename(filename)) return;
    const std::filesystem::path path = FilePath(filename);
    if (!IsFileAt(path)) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    KnownGood().erase(filename);
    KnownBad().erase(filename);
}

bool SaveSystem::SetLastSave(const std::string& filename) {
    return IsValidFilename(filename) && engine::Settings::SetString(last_save_id, filename);
}

std::string SaveSystem::GetLastSave() {
    return engine::Settings::GetString(last_save_id, "");
}

std::shared_ptr<NarrativeData> SaveSystem::LoadNewestAfterLoss(std::string& name) {
    if (!GetLastSave().empty()) return nullptr;
    const char* why = nullptr;
    switch (engine::Settings::HowFound()) {
        case engine::Settings::Found::kIntact:
            return nullptr;  // no last save was ever kept: a new game of the default name
        case engine::Settings::Found::kMissing:
            why = "it was missing";
            break;
        case engine::Settings::Found::kDamaged:
            why = "it was damaged";
            break;
        case engine::Settings::Found::kUnread:
            why = "it could not be read";
            break;
    }
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> saves;
    for (std::string& save : GetAllSave()) {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(FilePath(save), ec);
        if (!ec) saves.emplace_back(written, std::move(save));
    }
    // Newest first; saves written in the same instant in name order, so that the choice is the same
    // on every start.
    std::sort(saves.begin(), saves.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (const auto& [written, save] : saves) {
        std::shared_ptr<NarrativeData> record = LoadFile(save);
        if (!record) continue;
        engine::Log::Info("Last save not in the settings store (" + std::string(why) + "): loading \"" +
                          save + "\", the most recently written save that reads whole");
        // Kept again, so that the next start goes on from the same save.
        SetLastSave(save);
        name = save;
        return record;
    }
    return nullptr;
}

std::vector<std::string> SaveSystem::GetAllSave() {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(engine::DataFolder::Get(), ec);
    // A folder that is missing or cannot be read holds no saves.
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec) || type_ec) continue;
        const std::string file_name = it->path().filename().string();
        // The listing also sweeps away what writers that died left behind.
        if (engine::AtomicFile::IsTemporaryName(file_name)) {
            engine::AtomicFile::RemoveIfStale(it->path());
            continue;
        }
        if (!file_name.ends_with(extension)) continue;
        // Only names that LoadFile can open again: "c.d.yw" or ".x.yw" are no save of any name.
        std::string name = file_name.substr(0, file_name.size() - extension.size());
        if (!IsValidFilename(name)) continue;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

bool SaveSystem::DoesFileExist(const std::string& filename) {
    return IsValidFilename(filename) && IsFileAt(FilePath(filename));
}

bool SaveSystem::IsValidFilename(std::string_view filename) {
    if (NarrativeData::IsBlank(filename)) return false;
    // Room for the longest name the save's files take, so that every such name can be made.
    if (filename.size() + extension.size() + kLongestSuffix > kNameMax) return false;
    // Names are text: one that is not valid UTF-8 would be listed as something else.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(filename.data());
    if (nrbf::detail::FirstInvalidUtf8(bytes, filename.size()) != filename.size()) return false;
    // The characters Linux and Android forbid in a file name, plus the dot that would meet the extension.
    return filename.find_first_of(std::string_view(".\0/", 3)) == std::string_view::npos;
}

std::size_t SaveSystem::MaxNameBytes() {
    return kNameMax - extension.size() - kLongestSuffix;
}

std::filesystem::path SaveSystem::FilePath(std::string_view filename) {
    std::string file_name(filename);
    file_name.append(extension);
    return engine::DataFolder::Get() / file_name;
}

}  // namespace Yarnwick
