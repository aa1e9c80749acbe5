#pragma once
// Data assets and templates by resource path ("Actors/guard" is Resources/Actors/guard.json), and
// textures by the path of their PNG file ("Sprites/flag.png", see engine/render/Texture.h).
// Everything loaded stays loaded for the life of the process, so pointers to assets never dangle.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Expected.h"
#include "engine/scene/Asset.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace content {
enum class LoadFault;
class FileReader;
}  // namespace content

class Resources {
public:
    /// The folder that resource paths are relative to (the content's "Resources" folder).
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    /// The asset at `path`, loaded on first use. A file with a fault is an error with its path and
    /// the JSON location of the fault (for a PNG file, the byte offset: "byte 16: ...").
    static Expected<Asset*> LoadAsset(std::string_view path);
    /// The template at `path`: an object tree that Instantiate copies.
    static Expected<const SceneObject*> LoadTemplate(std::string_view path);

    /// How deep files may refer to files while they load: a scene's template whose asset names a
    /// dialogue template is three deep. Deeper chains are refused with the chain, as are templates
    /// that contain a copy of themselves (directly or through other templates) and files that nest
    /// deeper than content::kMaxNestingAcrossFiles with the files on the way. References are only
    /// pointers, so files may refer to each other in any cycle: an actor's dialogue template may name
    /// that actor's definition, which names the template.
    static constexpr int kMaxFileDepth = 64;

    /// The asset at `path` if it is a T; nullptr (and a warning) otherwise.
    template <class T>
    static T* Load(std::string_view path) {
        auto a = LoadAsset(path);
        if (!a) {
            Warn(a.message());
            return nullptr;
        }
        return dynamic_cast<T*>(*a);
    }

    /// Every asset of type T (or a type derived from it) in a resource folder and its subfolders,
    /// ordered by path, textures among them. Files with faults are skipped with a warning; templates
    /// are not assets, nor are the settings beside a texture.
    template <class T>
    static std::vector<T*> LoadAll(std::string_view folder) {
        std::vector<T*> out;
        for (Asset* a : LoadAllAssets(folder))
            if (auto* t = dynamic_cast<T*>(a)) out.push_back(t);
        return out;
    }
    static std::vector<Asset*> LoadAllAssets(std::string_view folder);

    /// Forgets every loaded asset and template. Only for tests: pointers handed out before dangle.
    static void UnloadAllForTests();
    /// The resource paths of every asset and template loaded (or refused) so far. Only for tests.
    static std::vector<std::string> LoadedPathsForTests();

private:
    friend class content::FileReader;
    // The same, for a file that refers to it from JSON depth `depth`, saying whose fault a failure is
    // (see content::LoadFault).
    static Expected<Asset*> LoadAsset(std::string_view path, content::LoadFault& fault, int depth);
    // `copy`: the template is to be copied, so it must be whole.
    static Expected<const SceneObject*> LoadTemplate(std::string_view path, content::LoadFault& fault,
                                                     int depth, bool copy = true);
    static Status WholeForCopy(std::string_view path);
    static Status ReferToTemplate(std::string_view path, const SceneObject*& out, content::LoadFault& fault,
                                  int depth);

    static void Warn(const std::string& message);
    static Expected<Asset*> LoadAssetFile(std::string_view path, content::LoadFault& fault);
    static Expected<const SceneObject*> LoadTemplateFile(std::string_view path, content::LoadFault& fault);
    static Expected<Asset*> LoadTextureFile(std::string_view path, content::LoadFault& fault);
};

}  // namespace engine
