#pragma once
// What reading a field from a content file and copying a field into a new object need from their
// caller: the location for messages, references resolved once every object exists, assets and
// templates by resource path, and the map from originals to copies.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Expected.h"

namespace engine {

class Asset;
class SceneObject;
class Trackable;

class ReadContext {
public:
    virtual ~ReadContext() = default;

    /// Resolves the object at `path` once the whole file has been built, then calls `bind` with it.
    /// A path that names nothing is an error of the file, reported at `location`.
    virtual void DeferObjectRef(std::string path, std::string location,
                                std::function<Status(SceneObject&)> bind) = 0;
    /// Loads (or finds the already loaded) asset at a resource path.
    virtual Expected<Asset*> LoadAsset(std::string_view path) = 0;
    /// Loads (or finds) a template: an object tree kept outside every scene, copied by Instantiate.
    virtual Expected<const SceneObject*> LoadTemplate(std::string_view path) = 0;
    /// Points `out` at a template. Only a copy needs the template whole: a field that merely refers
    /// to one may name a template that is still being read (one that refers back to itself through
    /// other files), and `out` is then set once that template is whole.
    virtual Status ReferToTemplate(std::string_view path, const SceneObject*& out) {
        auto t = LoadTemplate(path);
        if (!t) return t.error();
        out = *t;
        return {};
    }

    /// The JSON location being read, as a JSON pointer ("/objects/0/components/1/range").
    std::string Location() const;
    /// "/" and `key` as one step of a JSON pointer ('~' and '/' escaped).
    static std::string PointerStep(std::string_view key);
    /// An error at the current location.
    Error Fail(std::string_view message) const;

    /// Keeps the location in step with nested reads.
    class Scope {
    public:
        Scope(ReadContext& ctx, std::string_view key) : ctx_(ctx) { ctx.path_.emplace_back(key); }
        Scope(ReadContext& ctx, std::size_t index) : ctx_(ctx) { ctx.path_.push_back(std::to_string(index)); }
        ~Scope() { ctx_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& ctx_;
    };

private:
    std::vector<std::string> path_;
};

/// Maps every object and component of a copied tree to its copy, so that references between parts
/// of the tree point into the copy, and references to anything else stay as they were.
class CopyContext {
public:
    void Map(const Trackable* original, Trackable* copy) { map_[original] = copy; }
    /// The copy of `original`, or `original` itself when it lies outside the copied tree.
    Trackable* Remap(Trackable* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? original : it->second;
    }

private:
    std::unordered_map<const Trackable*, Trackable*> map_;
};

}  // namespace engine
