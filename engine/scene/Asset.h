#pragma once
// A data asset: authored data loaded from a resource folder, shared process-wide. Assets are never
// unloaded, so plain pointers to them stay valid for the life of the process.
#include <filesystem>
#include <string>

#include "engine/core/Expected.h"
#include "engine/core/Handle.h"

namespace engine {

class TypeInfo;

class Asset : public Trackable {
public:
    ~Asset() override = default;

    /// The file name without folder and extension ("guard" for "Actors/guard").
    const std::string& name() const { return name_; }
    /// The resource path it was loaded from ("Actors/guard").
    const std::string& path() const { return path_; }
    const TypeInfo* type() const { return type_; }

    /// Called as soon as the asset's fields are read, before other files see it: a fault of the
    /// asset as a whole (fields that disagree with each other or with an asset they name) refuses
    /// its file. The message starts with the JSON location of the fault ("/rect: ...").
    virtual Status OnAssetRead() { return {}; }
    /// Called once, after the asset's fields were read.
    virtual void OnAssetLoaded() {}

    /// The content folder of the process (the folder that holds the resource folder), where an
    /// asset finds a file it names beside its JSON (a font file). Set with the resource root.
    static const std::filesystem::path& ContentFolder() { return content_folder_; }
    /// The resource folder of the process, where an asset finds a file it names by a resource path (a
    /// sound file). Set with the resource root.
    static const std::filesystem::path& ResourceFolder() { return resource_folder_; }

private:
    friend class Resources;
    std::string name_;
    std::string path_;
    const TypeInfo* type_ = nullptr;
    static inline std::filesystem::path content_folder_;
    static inline std::filesystem::path resource_folder_;
};

}  // namespace engine
