#pragma once
// Internal to the content loader: reading one JSON file into objects, components and assets.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Expected.h"
#include "engine/scene/Contexts.h"
#include "engine/scene/Scene.h"

namespace engine::content {

/// Parses JSON text. Every fault comes back as an error naming `origin` and where it is: a syntax
/// fault, a number too large for a double or nesting too deep with its line and column, a key that
/// appears twice in one object with its line, column and JSON pointer.
Expected<nlohmann::json> ParseJson(std::string_view text, const std::string& origin);
/// Where `text` first nests deeper than `limit` ("line L, column C"), or nothing.
std::optional<std::string> NestedDeeperThan(std::string_view text, int limit);
/// The largest content file (scene, template, data asset, build list) that is read: the size is
/// checked on the opened file before anything is read, so a huge file costs no memory.
inline constexpr std::uint64_t kMaxContentFileBytes = std::uint64_t{64} << 20;
/// The text of a regular file no larger than `max_bytes`. `missing`, when given, tells whether the
/// refusal is that there is no regular file to read at all (rather than a fault of the file).
Expected<std::string> ReadTextFile(const std::filesystem::path& file,
                                   std::uint64_t max_bytes = kMaxContentFileBytes, bool* missing = nullptr);
/// The first `count` bytes of a regular file (all of it when it is shorter), under the same rules:
/// only plain files, none larger than `max_bytes` (refused from its size before anything is read).
/// `size`, when given, receives the file's size.
Expected<std::string> ReadFileHead(const std::filesystem::path& file, std::uint64_t count,
                                   std::uint64_t max_bytes, std::uint64_t* size = nullptr,
                                   bool* missing = nullptr);

/// How many bytes of an authored value a message quotes; a longer value is cut, with its length.
inline constexpr std::size_t kQuotedValueBytes = 64;
/// `value` for a message: whole when it is short, else its first bytes (never part of a character)
/// followed by "...".
std::string Shortened(std::string_view value);
/// `value` in double quotes for a message: "value", or "first bytes..." (N bytes) when it is long.
std::string Quoted(std::string_view value);

/// A path inside a content folder: relative, parts split by '/', none of them empty, "." or "..",
/// no '\\'. Resource paths and scene names are both written this way.
bool IsContentPath(std::string_view path);
/// Whether the file at `relative` (a content path) under `folder` stays inside `folder` once symbolic
/// links are followed; an error saying where it leads otherwise. A file that is not there passes (it
/// fails when it is read).
Status CheckInside(const std::filesystem::path& folder, std::string_view relative);

/// How a reference to another file failed, which decides whose fault the message names.
enum class LoadFault {
    Reference,  // the reference itself: no such file, not a resource path (the referring file's fault)
    File,       // the file referred to has a fault of its own (its message names it)
    Chain,      // files referring to each other: a cycle, or too deep (the message shows the chain)
};

class FileReader final : public ReadContext {
public:
    /// `objects_allowed`: false for data assets, which cannot refer to objects of a scene.
    /// `resource`: the file is an asset or template, loaded because another file refers to it.
    explicit FileReader(std::string origin, bool objects_allowed = true, bool resource = false)
        : origin_(std::move(origin)), objects_allowed_(objects_allowed), resource_(resource) {}

    void DeferObjectRef(std::string path, std::string location,
                        std::function<Status(SceneObject&)> bind) override;
    Expected<Asset*> LoadAsset(std::string_view path) override;
    Expected<const SceneObject*> LoadTemplate(std::string_view path) override;
    Status ReferToTemplate(std::string_view path, const SceneObject*& out) override;

    /// Builds the object described by `j` (with its components and children) under `parent` (nullptr:
    /// a root) in `scene`, which has not started.
    Status BuildObject(const nlohmann::json& j, Scene& scene, SceneObject* parent);
    /// Reads the fields of an object of a registered type from the members of `j` other than `skip`.
    Status ReadFields(const TypeInfo& type, void* object, const nlohmann::json& j, std::string_view skip);
    /// Points every reference read so far at its object in `scene`.
    Status ResolveReferences(Scene& scene);
    /// For files outside every scene (data assets): any reference to an object is a fault.
    Status RefuseReferences() const;
    /// `status`'s message prefixed with the file it came from; when the fault lies in a file this one
    /// refers to, that file's message, followed by where this file uses it.
    Error InFile(const Status& status) const;
    const std::string& origin() const { return origin_; }

private:
    Status ReadComponent(const nlohmann::json& j, SceneObject& object);
    // How deep in this file the reading is (the length of the JSON pointer).
    int Depth() const;
    // Remembers a failed reference to another file, so that InFile can tell whose fault it is.
    void NoteFailedLoad(const std::string& message, LoadFault kind);

    struct Deferred {
        std::string path;
        std::string location;
        std::function<Status(SceneObject&)> bind;
    };
    struct FailedLoad {
        std::string message;
        std::string location;
        LoadFault kind;
    };
    std::string origin_;
    bool objects_allowed_;
    bool resource_;
    std::vector<Deferred> deferred_;
    std::optional<FailedLoad> failed_load_;
};

/// Deepest nesting of arrays and objects allowed in one file; deeper files are refused before they
/// are parsed.
inline constexpr int kMaxNesting = 128;
/// Deepest nesting across files: a file referred to from nesting depth d of another (itself referred
/// to from depth e of a third, and so on) may nest only as deep as d + e + ... leave room for.
inline constexpr int kMaxNestingAcrossFiles = 256;
/// Deepest nesting of objects in a scene or template, counting the objects of the templates it copies
/// (each copy adds the depth of its template to the depth at which it is placed).
inline constexpr int kMaxObjectDepth = 128;

}  // namespace engine::content
