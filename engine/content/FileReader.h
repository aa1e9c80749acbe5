#pragma once
// Internal to the content loader: reading one JSON file into objects, components and assets.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Expected.h"
#include "engine/scene/Contexts.h"
#include "engine/scene/Scene.h"

namespace engine::content {

/// Parses JSON text; a syntax fault comes back with its line and column.
Expected<nlohmann::json> ParseJson(std::string_view text, const std::string& origin);
Expected<std::string> ReadTextFile(const std::filesystem::path& file);

class FileReader final : public ReadContext {
public:
    explicit FileReader(std::string origin, bool objects_allowed = true)
        : origin_(std::move(origin)), objects_allowed_(objects_allowed) {}

    void DeferObjectRef(std::string path, std::string location,
                        std::function<Status(SceneObject&)> bind) override;
    Expected<Asset*> LoadAsset(std::string_view path) override;
    Expected<const SceneObject*> LoadTemplate(std::string_view path) override;

    /// Builds the object described by `j` (with its components and children) under `parent` (nullptr:
    /// a root) in `scene`, which has not started.
    Status BuildObject(const nlohmann::json& j, Scene& scene, SceneObject* parent);
    /// Reads the fields of an object of a registered type from the members of `j` other than `skip`.
    Status ReadFields(const TypeInfo& type, void* object, const nlohmann::json& j, std::string_view skip);
    /// Points every reference read so far at its object in `scene`.
    Status ResolveReferences(Scene& scene);
    /// For files outside every scene (data assets): any reference to an object is a fault.
    Status RefuseReferences() const;
    /// `status`'s message prefixed with the file it came from.
    Error InFile(const Status& status) const { return MakeError(origin_ + ": " + status.message()); }
    const std::string& origin() const { return origin_; }

private:
    Status ReadComponent(const nlohmann::json& j, SceneObject& object);

    struct Deferred {
        std::string path;
        std::string location;
        std::function<Status(SceneObject&)> bind;
    };
    std::string origin_;
    bool objects_allowed_;
    std::vector<Deferred> deferred_;
};

/// Deepest nesting of arrays and objects in JSON text (strings skipped), counted without recursion.
int NestingDepth(std::string_view text);
inline constexpr int kMaxNesting = 128;

}  // namespace engine::content
