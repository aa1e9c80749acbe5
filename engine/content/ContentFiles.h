#pragma once
// Reading scene, template and asset files (JSON). The format is described in docs/content-format.md.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Expected.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace engine {

/// Reads a scene file into a scene that has not started. On any fault the result is an error that
/// names the file and the JSON location, and nothing of the scene is left behind.
Expected<std::unique_ptr<Scene>> LoadSceneFile(const std::filesystem::path& file);
/// The same, from JSON text (`origin` names it in messages).
Expected<std::unique_ptr<Scene>> LoadSceneText(std::string_view text, const std::string& origin);

/// A content folder: build.json (the build list), Scenes/<name>.json and Resources/.
class ContentLibrary : public SceneSource {
public:
    /// Reads the build list and points Resources at the folder's Resources. Scene names are paths
    /// inside Scenes/ (no absolute paths, no ".."), each listed once.
    static Expected<std::unique_ptr<ContentLibrary>> Open(const std::filesystem::path& root);

    const std::vector<std::string>& BuildList() const override { return build_list_; }
    bool CanLoad(std::string_view name) const override;
    Expected<std::unique_ptr<Scene>> Load(std::string_view name) override;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path ScenePath(std::string_view name) const;

private:
    // Listed, and its file inside Scenes/ once links are followed.
    Status CheckScene(std::string_view name) const;

    std::filesystem::path root_;
    std::vector<std::string> build_list_;
};

}  // namespace engine
