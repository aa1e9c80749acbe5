#pragma once
// What a benchmark of the story's UI readies before it builds its scene from the shipped templates.
#include <filesystem>

#include "engine/content/Resources.h"
#include "engine/storage/DataFolder.h"
#include "narrative/Registration.h"
#include "narrative/state/NarrativeData.h"

namespace bench {

/// The story package's types, a data folder of the benchmark's own in the temporary folder (`name`),
/// no current story record, and the shipped content's resources. YW_CONTENT_DIR names the content.
inline void ReadyStoryScene(const char* name) {
    Yarnwick::RegisterNarrativeTypes();
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir);
    engine::DataFolder::SetOverride(dir);
    Yarnwick::NarrativeData::Unload();
    engine::Resources::SetRoot(std::filesystem::path(YW_CONTENT_DIR) / "Resources");
}

}  // namespace bench
