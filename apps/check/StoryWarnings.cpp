/*
 * Finds content that loads but does nothing in play, such as events that cannot start, references
 * without a quest, regions that count no one and resources no scene reaches. A Checker follows
 * references through the raw JSON of the build list's scenes, then loads each scene and maps its
 * components back to where they are written. Walking them gives some warnings at once and gathers
 * events, starts, text codes and set values across scenes. Those are judged after the last scene,
 * because one scene may start or set what another uses. Component types must be registered before
 * anything loads.
 */
#include "apps/check/StoryWarnings.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/PlayerCharacterDemo.h"
#include "character/Registration.h"
#include "engine/animation/AnimatorController.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/FileReader.h"
#include "engine/content/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/text/Regex.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/dialogue/NarrativeTool.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/ui/TheLoader.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"

namespace check {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Yarnwick::NarrativeEventType;

// Where a part of the content is written: a file relative to the content folder and a JSON pointer.
struct Loc {
    std::string file;
    std::string pointer;
    // The key stands for a written place, not a loaded object: an event of a template has one key,
    // such as Resources/talk.json#/template/components/0, however many scenes copy the template.
    std::string Key() const { return file + '#' + pointer; }
};

// Authored values are quoted as the loader's messages quote them: a long one is cut, with its length.
std::string Quote(std::string_view s) {
    return engine::content::Quoted(s);
}

// An empty string counts as blank too, since the search finds no other character in it.
bool IsBlank(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The file a resource path names: a texture by its PNG file, everything else by its JSON file.
std::string ResourceFile(std::string_view path) {
    // The path actors/bram gives Resources/actors/bram.json, and icons/egg.png gives
    // Resources/icons/egg.png. The length test keeps substr from starting before the text of a
    // short path.
    const bool png = path.size() > 4 && path.substr(path.size() - 4) == ".png";
    return "Resources/" + std::string(path) + (png ? "" : ".json");
}

// The resource path of a file of Resources/: without ".json", a texture or sound with its extension.
std::string ResourcePath(const std::string& file) {
    // The file must begin with Resources/, as the prefix is cut by length and not compared.
    // Resources/quests/eggs.json gives quests/eggs, and Resources/icons/egg.png keeps its
    // extension, so ResourceFile turns either back into the same file.
    std::string path = file.substr(std::string_view("Resources/").size());
    if (fs::path(path).extension() == ".json") path.resize(path.size() - 5);
    return path;
}

// A purely textual step that does not touch the disk. The '/' separated result is what makes these
// names comparable with the ones Scan builds from resource paths.
std::string Relative(const fs::path& file, const fs::path& root) {
    return file.lexically_relative(root).generic_string();
}

// The files of a resource folder that are assets by being there: JSON assets and templates, textures
// and the sound and font files assets name. A texture's settings belong to the texture.
bool IsAssetFile(const fs::path& file) {
    const std::string name = file.filename().string();
    // The settings file must be turned away before the extension test below, which sees just the
    // last extension of egg.png.json and would take it for a JSON asset.
    if (name.size() > 9 && name.substr(name.size() - 9) == ".png.json") return false;
    const std::string ext = file.extension().string();
    return ext == ".json" || ext == ".png" || ext == ".wav" || ext == ".ogg" || ext == ".ttf" ||
           ext == ".otf";
}

// JSON pointers in the order of the file: array indexes by number, so /objects/9 comes before /objects/10.
bool PointerBefore(std::string_view a, std::string_view b) {
    auto token = [](std::string_view& p) {
        // Drops the '/' in front of the token, then cuts the token off the view, so that repeated
        // calls step through the pointer from left to right.
        p.remove_prefix(p.empty() ? 0 : 1);
        const std::size_t end = std::min(p.find('/'), p.size());
        std::string_view t = p.substr(0, end);
        p.remove_prefix(end);
        return t;
    };
    auto number = [](std::string_view t) {
        // At most nine digits, so that the std::stoi calls below cannot overflow an int. A longer
        // run of digits is compared as text.
        return !t.empty() && t.size() < 10 && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    while (!a.empty() && !b.empty()) {
        const std::string_view ta = token(a);
        const std::string_view tb = token(b);
        if (ta == tb) continue;
        if (number(ta) && number(tb)) return std::stoi(std::string(ta)) < std::stoi(std::string(tb));
        // An object's components are written before its children.
        if (ta == "components" && tb == "children") return true;
        // The mirror of the line above. Both are needed for a consistent order, since plain text
        // order would put children first.
        if (ta == "children" && tb == "components") return false;
        return ta < tb;
    }
    // One pointer has run out: the shorter one, which names the enclosing part, comes first. Equal
    // pointers give false, as std::sort requires.
    return a.empty() && !b.empty();
}

const char* EventTypeName(NarrativeEventType type) {
    switch (type) {
        case NarrativeEventType::Manual:
            return "Manual";
        case NarrativeEventType::AutoTrigger:
            return "AutoTrigger";
        case NarrativeEventType::InteractActor:
            return "InteractActor";
        case NarrativeEventType::NearActor:
            return "NearActor";
        case NarrativeEventType::AtStart:
            return "AtStart";
        case NarrativeEventType::Interval:
            return "Interval";
        case NarrativeEventType::EnterRegion:
            return "EnterRegion";
        case NarrativeEventType::LeaveRegion:
            return "LeaveRegion";
        case NarrativeEventType::AfterEvent:
            return "AfterEvent";
    }
    // Reached for a value outside the enumeration. The switch has no default, so that a compiler
    // can point out a new event type without a name here.
    return "?";
}

std::string LayerName(int layer) {
    const std::string& name = engine::LayerMask::LayerToName(layer);
    // A layer without a name is shown by its number alone.
    return std::to_string(layer) + (name.empty() ? "" : " (" + Quote(name) + ")");
}

// Holds the state of one check over one content folder. Run drives it once: file reach and scene
// walks fill the maps below, and the checks over the whole content read them at the end. Objects
// are identified by address and written parts by Loc, and comp_loc_ links the two.
class Checker {
public:
    explicit Checker(fs::path root) : root_(std::move(root)) {}

    std::vector<Finding> Run() {
        auto library = engine::ContentLibrary::Open(root_);
        // A folder that does not open gives no warnings at all, so an empty result does not by
        // itself mean that anything was looked at.
        if (!library) return {};
        std::unordered_set<std::string> reached;
        // The files of a folder node are merged into `reached` once, though the loaders of many
        // scenes may name the same folder.
        std::unordered_set<std::string> folders_done;
        for (const std::string& name : (*library)->BuildList()) {
            if (!(*library)->CanLoad(name)) continue;
            const std::string file = Relative((*library)->ScenePath(name), root_);
            const json* j = Json(file);
            if (!j) continue;
            // A scene that the content check refuses still says which files it means to use.
            const std::unordered_set<std::string> files = Reach(file);
            // Reached files are collected before the scene is loaded, so a scene that fails to
            // load still keeps its resources off the unused list.
            for (const std::string& f : files) {
                if (!IsFolderNode(f)) {
                    reached.insert(f);
                } else if (folders_done.insert(f).second) {
                    const std::unordered_set<std::string>& inner = FolderReach(f);
                    reached.insert(inner.begin(), inner.end());
                }
            }
            auto scene = engine::LoadSceneFile((*library)->ScenePath(name));
            if (!scene) continue;
            CheckScene(name, file, *j, **scene, files);
            // The scene has to outlive the loop turn. The location maps are keyed by address, and
            // a freed object's address could be given to an object of a later scene, which would
            // then be reported at the old object's place.
            scenes_.push_back(std::move(scene).value());
        }
        // These three need every scene to be done: an effect in the last scene may start an event
        // of the first, or set the value that its text shows.
        CheckEvents();
        CheckCodes();
        CheckUnused(reached);
        // The maps have no fixed order, so sorting is what makes the listing the same on each run.
        // It compares the same three fields as the removal of repeats below, which puts equal
        // findings side by side as std::unique needs.
        std::sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
            if (a.file != b.file) return a.file < b.file;
            if (a.pointer != b.pointer) return PointerBefore(a.pointer, b.pointer);
            return a.message < b.message;
        });
        // Repeats are expected: a component copied from a template is met in the scene and again
        // in the template itself, and both map to the same written place.
        findings_.erase(std::unique(findings_.begin(), findings_.end(),
                                    [](const Finding& a, const Finding& b) {
                                        return a.file == b.file && a.pointer == b.pointer &&
                                               a.message == b.message;
                                    }),
                        findings_.end());
        // A member is not moved out by a plain return. The move leaves findings_ spent, so Run is
        // meant for one call per Checker.
        return std::move(findings_);
    }

private:
    struct EventInfo {
        // The written place, whose Key is also the event's key in events_.
        Loc loc;
        std::string name;  // the object's name, for messages
        NarrativeEventType type = NarrativeEventType::InteractActor;
        std::string target;        // AfterEvent: the key of the event it follows, empty for none
        bool own_trigger = false;  // its trigger can fire without anything naming the event
    };
    struct CodeUse {
        Loc loc;
        // The whole match as written in the text, for the message; `kind` is its letter in lower
        // case and `id` the part after the colon.
        std::string code;
        char kind = 0;
        std::string id;
    };
    struct ActorShape {
        int layer = 0;
        bool player = false;
        bool flat = false;  // a 2D volume: it meets only 2D volumes
    };
    struct RegionUse {
        Loc loc;
        // Regions kept in template_world_ and folder_world_ outlast the scene that first reached
        // them. They point into templates, which the engine's resources keep loaded, and not into
        // a scene's own objects.
        const Yarnwick::Region* region = nullptr;
    };
    // What one scene holds, with the templates that it reaches and so may copy into itself.
    struct SceneWorld {
        std::vector<ActorShape> actors;
        std::vector<RegionUse> regions;
    };
    static void Append(SceneWorld& to, const SceneWorld& from) {
        // Entries are not made unique here. CheckRegions gathers layers in a set and Run drops
        // equal findings, so a shape or region that comes in twice changes nothing in the result.
        to.actors.insert(to.actors.end(), from.actors.begin(), from.actors.end());
        to.regions.insert(to.regions.end(), from.regions.begin(), from.regions.end());
    }

    // ---- files

    const json* Json(const std::string& file) {
        auto it = json_.find(file);
        if (it == json_.end()) {
            // As the loader reads content files: plain files of bounded size and nesting, so that no
            // file can exhaust the memory or the stack of the walks below.
            json j = json::value_t::discarded;
            // The discarded value stands for a file that could not be read or parsed. It is stored
            // like any other, so a bad file is tried once and gives null from then on.
            if (auto text = engine::content::ReadTextFile(root_ / file);
                text && !engine::content::NestedDeeperThan(*text, engine::content::kMaxNesting)) {
                if (auto parsed = engine::content::ParseJson(*text, file)) j = std::move(parsed).value();
            }
            it = json_.emplace(file, std::move(j)).first;
        }
        // Callers hold this pointer across further calls. That works because an unordered_map does
        // not move its elements when it grows and nothing is erased from this one.
        return it->second.is_discarded() ? nullptr : &it->second;
    }

    // The files a file reaches: resource paths named by "asset" and "template", the sound or font
    // file of an AudioClip or FontAsset, and the folders every TheLoader registers whole.
    void Scan(const json& j, std::vector<std::string>& out) {
        // Works on the raw JSON, so it finds references in files the engine refuses to load. It
        // appends names without checking that the files exist; a name without a file is dropped
        // later, when Json gives null for it.
        if (j.is_array()) {
            for (const json& e : j)
                Scan(e, out);
            return;
        }
        if (!j.is_object()) return;
        if (auto type = j.find("$type"); type != j.end() && type->is_string()) {
            const std::string& t = type->get_ref<const std::string&>();
            auto file = j.find("file");
            if (t == "AudioClip" && file != j.end() && file->is_string())
                out.push_back("Resources/" + file->get<std::string>());
            // The path of a FontAsset is taken as relative to the content folder already, so it
            // gets no Resources/ prefix, unlike the AudioClip above.
            if (t == "FontAsset" && file != j.end() && file->is_string())
                out.push_back(file->get<std::string>());
            if (t == "TheLoader") {
                // A loader that does not write a folder field, or writes something other than a
                // string, uses the component's own default, so the defaults are read from a fresh
                // instance and not repeated here.
                const Yarnwick::TheLoader defaults;
                for (const auto& [key, fallback] : {std::pair{"actors_folder", defaults.actors_folder},
                                                    std::pair{"quests_folder", defaults.quests_folder}}) {
                    auto f = j.find(key);
                    AddFolder(f != j.end() && f->is_string() ? f->get<std::string>() : fallback, out);
                }
            }
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            // A "template" key may also hold an object, the body of a template file. That is no
            // reference, so it falls to the other branch and is searched for references inside.
            if ((it.key() == "asset" || it.key() == "template") && it->is_string()) {
                const std::string file = ResourceFile(it->get_ref<const std::string&>());
                out.push_back(file);
                // A texture brings its settings file along: egg.png also adds egg.png.json,
                // whether or not there is one.
                if (file.size() > 4 && file.substr(file.size() - 4) == ".png") out.push_back(file + ".json");
            } else {
                Scan(*it, out);
            }
        }
    }

    void AddFolder(const std::string& folder, std::vector<std::string>& out) {
        std::error_code ec;
        const fs::path dir = root_ / "Resources" / folder;
        // A folder that leaves Resources/ is one LoadAll would not read.
        if (!engine::content::IsContentPath(folder) || !fs::is_directory(dir, ec)) return;
        // The folder is added as a single marker, not as its files. A missing folder adds nothing.
        out.push_back(std::string(kFolderNode) + folder);
    }

    // A folder a loader registers whole stands for all its files in a scene's reach: every scene whose
    // loader names it reaches the same files, which are listed and followed once (FolderReach), so
    // that the work grows with the content and not with scenes times folder.
    static constexpr std::string_view kFolderNode = "folder:";
    // Searching backwards from position 0 can match just at the start, so this is a prefix test
    // that does not scan the whole name.
    static bool IsFolderNode(const std::string& n) { return n.rfind(kFolderNode, 0) == 0; }

    // Every file that the folder node `node` brings in: its files and what they reach.
    const std::unordered_set<std::string>& FolderReach(const std::string& node) {
        if (auto it = folder_reach_.find(node); it != folder_reach_.end()) return it->second;
        // An empty entry while the folder is followed: a loader inside it that names it again adds
        // nothing new.
        folder_reach_.emplace(node, std::unordered_set<std::string>{});
        std::error_code ec;
        const fs::path dir = root_ / "Resources" / node.substr(kFolderNode.size());
        std::vector<std::string> listed;
        // An error while listing ends the loop without a message; the files found up to then still
        // count.
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec)) listed.push_back(Relative(it->path(), root_));
        std::unordered_set<std::string> all;
        // Reach(f) contains f itself, so a sound or texture of the folder is included although it
        // names nothing further.
        for (const std::string& f : listed)
            for (const std::string& r : Reach(f)) {
                if (!IsFolderNode(r)) {
                    all.insert(r);
                } else if (r != node) {
                    // The reference stays valid while deeper calls add folders, since the map's
                    // elements do not move.
                    const std::unordered_set<std::string>& inner = FolderReach(r);
                    all.insert(inner.begin(), inner.end());
                }
            }
        // Replaces the empty placeholder set above, now that no nested call for this folder is
        // still running.
        std::unordered_set<std::string>& kept = folder_reach_[node];
        kept = std::move(all);
        return kept;
    }

    // Every file reachable from `start`, `start` included, with the folders that loaders register
    // whole as folder nodes (FolderReach has their files).
    std::unordered_set<std::string> Reach(const std::string& start) {
        std::unordered_set<std::string> seen{start};
        std::vector<std::string> todo{start};
        while (!todo.empty()) {
            const std::string file = todo.back();
            todo.pop_back();
            // A folder node stays in the result for the caller to expand, but has no JSON of its
            // own to follow.
            if (IsFolderNode(file)) continue;
            const std::string ext = fs::path(file).extension().string();
            if (ext != ".json") continue;
            for (const std::string& n : Named(file))
                if (seen.insert(n).second) todo.push_back(n);
        }
        return seen;
    }

    // The files that the JSON file `file` names itself (Scan), read once: every scene whose loader
    // registers a folder reaches each file of it, and a content of many scenes asks again and again.
    const std::vector<std::string>& Named(const std::string& file) {
        auto it = named_.find(file);
        if (it != named_.end()) return it->second;
        std::vector<std::string> next;
        if (const json* j = Json(file)) Scan(*j, next);
        // An unreadable file is remembered as naming nothing. The reference stays valid as the map
        // grows, which Reach relies on while it walks the list.
        return named_.emplace(file, std::move(next)).first->second;
    }

    // ---- where loaded objects are written

    // Maps the components and children that `j` gives `object`, from component `comp` and child
    // `child` on (a template key brings the template's own first), and returns where they end.
    std::pair<std::size_t, std::size_t> MapParts(const engine::SceneObject& object, const json& j,
                                                 const std::string& file, const std::string& pointer,
                                                 std::size_t comp, std::size_t child, int depth) {
        // The limit ends the walk for templates that name themselves, directly or in a circle.
        if (!j.is_object() || depth > engine::Resources::kMaxFileDepth) return {comp, child};
        if (auto t = j.find("template"); t != j.end() && t->is_string()) {
            const std::string tfile = ResourceFile(t->get_ref<const std::string&>());
            const json* tj = Json(tfile);
            // The template's parts come first on the loaded object, so its mapping runs first and
            // returns the indexes where this file's own parts begin. With two components in the
            // template, comp goes from 1 to 3, and the first component written here is
            // components()[3] at /components/0.
            if (tj && tj->is_object() && tj->contains("template"))
                std::tie(comp, child) =
                    MapParts(object, (*tj)["template"], tfile, "/template", comp, child, depth + 1);
        }
        const auto& comps = object.components();
        if (auto list = j.find("components"); list != j.end() && list->is_array()) {
            // Stops at the shorter of the two lists, so a written entry without a loaded
            // counterpart is left out and no index runs past the object.
            for (std::size_t i = 0; i < list->size() && comp < comps.size(); ++i, ++comp) {
                const engine::Component* c = comps[comp].get();
                const json& cj = (*list)[i];
                // Pairing goes by position alone, and the type name confirms it. A pair that
                // differs stays unmapped but still advances both indexes, so the ones after it
                // keep their places.
                const bool same = c->type() && cj.is_object() && cj.contains("$type") &&
                                  cj["$type"].is_string() &&
                                  c->type()->name == cj["$type"].get_ref<const std::string&>();
                if (same) comp_loc_.emplace(c, Loc{file, pointer + "/components/" + std::to_string(i)});
            }
        }
        const auto& children = object.children();
        if (auto list = j.find("children"); list != j.end() && list->is_array()) {
            for (std::size_t i = 0; i < list->size() && child < children.size(); ++i, ++child)
                MapObject(*children[child], (*list)[i], file, pointer + "/children/" + std::to_string(i),
                          depth + 1);
        }
        return {comp, child};
    }

    // Calls MapParts for the object, which calls back here for each child, so one call maps a
    // whole tree. Parts that came from a template get the template's file and pointer, while the
    // object that uses the template keeps its own.
    void MapObject(const engine::SceneObject& object, const json& j, const std::string& file,
                   const std::string& pointer, int depth) {
        object_loc_.emplace(&object, Loc{file, pointer});
        // The transform comes first and is not written among the components.
        MapParts(object, j, file, pointer, 1, 0, depth);
    }

    // Falls back from the component's place to its object's and then to the whole file. A caller
    // that needs the component's own place must check comp_loc_ itself.
    Loc LocOf(const engine::Component& c, const std::string& fallback_file) const {
        if (auto it = comp_loc_.find(&c); it != comp_loc_.end()) return it->second;
        if (auto it = object_loc_.find(&c.object()); it != object_loc_.end()) return it->second;
        return Loc{fallback_file, ""};
    }

    // Null when the file cannot be read or the pointer leads nowhere; an empty pointer is the
    // whole document.
    const json* JsonAt(const Loc& loc) {
        const json* j = Json(loc.file);
        if (!j || loc.pointer.empty()) return j;
        const json::json_pointer p(loc.pointer);
        return j->contains(p) ? &(*j)[p] : nullptr;
    }

    // The pointer of a field when the component writes it, else the component's.
    std::string FieldPointer(const Loc& loc, const char* field) {
        // The field name is appended without escaping, which holds for the names passed here
        // (value_data, anim, text, trigger_target), as none contains '/' or '~'.
        const json* j = JsonAt(loc);
        return j && j->is_object() && j->contains(field) ? loc.pointer + '/' + field : loc.pointer;
    }

    // The key of the first event on `object` (what effects, bindings and targets start), or "".
    std::string EventKey(const engine::SceneObject* object) const {
        const auto* event = object ? object->GetComponent<Yarnwick::NarrativeEvent>() : nullptr;
        return EventKey(event);
    }
    std::string EventKey(const Yarnwick::NarrativeEvent* event) const {
        // An empty key means no event: Start ignores it, and CheckEvents reads it as a missing
        // target. An event that was not mapped gives the same.
        if (!event) return {};
        auto it = comp_loc_.find(event);
        return it == comp_loc_.end() ? std::string() : it->second.Key();
    }

    // ---- a scene

    void CheckScene(const std::string& name, const std::string& file, const json& j,
                    const engine::Scene& scene, const std::unordered_set<std::string>& reached) {
        // A file's object paths start at its own top level: the scene's objects, or the template's root.
        std::vector<std::pair<std::string, std::vector<const engine::SceneObject*>>> trees;
        std::vector<const engine::SceneObject*> roots;
        const json* objects = j.is_object() && j.contains("objects") ? &j["objects"] : nullptr;
        for (std::size_t i = 0; i < scene.roots().size(); ++i) {
            roots.push_back(scene.roots()[i].get());
            // Loaded roots are paired with the written objects by index; a root beyond the written
            // list stays unmapped.
            if (objects && objects->is_array() && i < objects->size())
                MapObject(*scene.roots()[i], (*objects)[i], file, "/objects/" + std::to_string(i), 0);
        }
        trees.emplace_back(file, std::move(roots));
        // A template reads the same in every scene that reaches it: it is mapped and walked the first
        // time, and later scenes take what it holds for their regions from then. (Every scene whose
        // loader registers a folder reaches each template its definitions name.)
        SceneWorld world;
        // Decides what one reached file adds to this scene. A template seen before adds its stored
        // regions and actors, a new one is loaded, mapped and queued in `trees`, and a file that
        // is no template or does not load adds nothing.
        const auto consider = [&](const std::string& f) {
            if (auto seen = template_world_.find(f); seen != template_world_.end()) {
                Append(world, seen->second);
                return;
            }
            const json* tj = f.rfind("Resources/", 0) == 0 ? Json(f) : nullptr;
            if (!tj || !tj->is_object() || !tj->contains("template") || !(*tj)["template"].is_object())
                return;
            const std::string path = ResourcePath(f);
            auto t = engine::Resources::LoadTemplate(path);
            if (!t) return;
            MapObject(**t, (*tj)["template"], f, "/template", 0);
            trees.emplace_back(f, std::vector<const engine::SceneObject*>{*t});
        };
        // Folders met for the first time. What they hold cannot be stored yet, because their
        // templates are walked further down.
        std::vector<std::string> new_folders;
        for (const std::string& f : reached) {
            if (!IsFolderNode(f)) {
                consider(f);
            } else if (auto w = folder_world_.find(f); w != folder_world_.end()) {
                Append(world, w->second);
            } else {
                // Files that the scene also reaches directly go through the loop above, so they
                // are left out here.
                for (const std::string& g : FolderReach(f))
                    if (!reached.count(g)) consider(g);
                new_folders.push_back(f);
            }
        }
        // Has to be complete before the first Walk, because bindings are resolved through tops_
        // while walking. It covers this scene and the templates new to it; the bindings of older
        // templates were resolved when they were first walked.
        tops_.clear();
        for (const auto& [f, tops] : trees)
            tops_[f] = tops;
        for (const auto& [f, tops] : trees) {
            const bool is_template = f != file;
            // A template is collected apart from the scene, so that what it holds can be stored
            // and handed to later scenes without this scene's own objects.
            SceneWorld own;
            for (const engine::SceneObject* o : tops)
                Walk(*o, f, is_template ? own : world);
            if (!is_template) continue;
            Append(world, own);
            template_world_.emplace(f, std::move(own));
        }
        // By now the folder's templates are in template_world_, whether walked just now or for an
        // earlier scene, so their sum can be stored for the next scene that names the folder.
        for (const std::string& node : new_folders) {
            SceneWorld& fw = folder_world_[node];
            for (const std::string& g : FolderReach(node))
                if (auto w = template_world_.find(g); w != template_world_.end()) Append(fw, w->second);
        }
        // Comes last, since a region may be entered by an actor from any tree of the scene.
        CheckRegions(name, world);
    }

    void Walk(const engine::SceneObject& object, const std::string& file, SceneWorld& world) {
        // A region counts the shapes that carry an Actor on their own object.
        const auto* actor = object.GetComponent<Yarnwick::Actor>();
        // The demo's player counts as the player even without an Actor component or actor data.
        const bool walker = object.GetComponent<Yarnwick::Demo::PlayerCharacterDemo>() != nullptr;
        if (actor || walker) {
            std::vector<engine::PhysicsShape*> shapes;
            object.GetComponents(shapes);
            const bool player = walker || (actor->data && actor->data->is_player);
            for (const engine::PhysicsShape* shape : shapes)
                world.actors.push_back({object.layer(), player, shape->flat()});
        }
        for (const auto& c : object.components()) {
            const Loc loc = LocOf(*c, file);
            // LocOf may have fallen back to the object's place. The comp_loc_ test keeps the
            // object's JSON from being searched as if it were this component's.
            if (const json* cj = JsonAt(loc); cj && comp_loc_.count(c.get())) ScanBindings(*cj, loc);
            if (auto* e = dynamic_cast<const Yarnwick::NarrativeEvent*>(c.get())) {
                EventInfo info{loc, object.name(), e->trigger_type, {}, OwnTrigger(*e)};
                if (e->trigger_type == NarrativeEventType::AfterEvent)
                    info.target = EventKey(e->trigger_target.get());
                // Just mapped events are recorded, as a fallback place could be shared by several.
                // A copy has the same key as its template's event, and emplace keeps the entry
                // already there.
                if (comp_loc_.count(e)) events_.emplace(loc.Key(), std::move(info));
            } else if (auto* fx = dynamic_cast<const Yarnwick::NarrativeEffect*>(c.get())) {
                Effect(*fx, loc);
            } else if (auto* cond = dynamic_cast<const Yarnwick::NarrativeCondition*>(c.get())) {
                Condition(*cond, loc);
            } else if (auto* choice = dynamic_cast<const Yarnwick::DialogueChoice*>(c.get())) {
                // A choice leads to its go_to event, so that event counts as started whether or
                // not a player can get to the choice.
                Start(EventKey(choice->go_to.get()));
            } else if (auto* region = dynamic_cast<const Yarnwick::Region*>(c.get())) {
                Start(EventKey(region->trigger_event.get()));
                world.regions.push_back({loc, region});
            } else if (auto* msg = dynamic_cast<const Yarnwick::DialogueMessage*>(c.get())) {
                Message(*msg, loc);
            }
        }
        for (const auto& child : object.children())
            Walk(*child, file, world);
    }

    // Whether the event's trigger has a source to hook to, as the event hooks it on its first frame:
    // an actor (by its object or its definition) for the actor triggers, a region for the region ones.
    static bool OwnTrigger(const Yarnwick::NarrativeEvent& e) {
        // Manual and AfterEvent give false because their start depends on others: started_ answers
        // for the one, and Reachable follows the target of the other.
        const engine::SceneObject* target = e.trigger_target.get();
        switch (e.trigger_type) {
            case NarrativeEventType::Manual:
            case NarrativeEventType::AfterEvent:
                return false;
            case NarrativeEventType::InteractActor:
            case NarrativeEventType::NearActor:
                // A target object without an Actor component is no source, so such an event needs
                // either trigger_actor or something that names it.
                return e.trigger_actor || (target && target->GetComponent<Yarnwick::Actor>());
            case NarrativeEventType::EnterRegion:
            case NarrativeEventType::LeaveRegion:
                return target && target->GetComponent<Yarnwick::Region>();
            case NarrativeEventType::AtStart:
            case NarrativeEventType::AutoTrigger:
            case NarrativeEventType::Interval:
                return true;
        }
        return false;
    }

    void Start(const std::string& key) {
        // The empty key of "no event" is dropped here, so callers can pass the result of EventKey
        // unchecked.
        if (!key.empty()) started_.insert(key);
    }

    // A bound event is an array of bindings; each object its target or arguments name counts as named.
    void ScanBindings(const json& component, const Loc& loc) {
        if (!component.is_object()) return;
        for (auto it = component.begin(); it != component.end(); ++it) {
            // Bound events are recognised by shape, not by field name: an array whose entries are
            // objects with a "method". Other arrays fall through without effect.
            if (!it->is_array()) continue;
            for (std::size_t i = 0; i < it->size(); ++i) {
                const json& b = (*it)[i];
                if (!b.is_object() || !b.contains("method")) continue;
                std::vector<const json*> refs;
                if (auto t = b.find("target"); t != b.end()) refs.push_back(&*t);
                if (auto a = b.find("argument"); a != b.end()) refs.push_back(&*a);
                if (auto a = b.find("arguments"); a != b.end() && a->is_array())
                    for (const json& v : *a)
                        refs.push_back(&v);
                // Whatever method is called, the event on a named object counts as started. This
                // leans towards silence: a binding that does something else with the object can
                // hide a warning, but does not cause a false one.
                for (const json* r : refs)
                    if (r->is_object() && r->contains("ref") && (*r)["ref"].is_string())
                        Start(EventKey(Resolve(loc.file, (*r)["ref"].get_ref<const std::string&>())));
                // The pointer ends in the binding's place in its list: the second binding of a
                // field ends in /1.
                QuestBinding(b, loc.pointer + '/' + it.key() + '/' + std::to_string(i), loc.file);
            }
        }
    }

    // The manager's quest operations take the quest as their first argument; null reaches no quest.
    void QuestBinding(const json& b, const std::string& pointer, const std::string& file) {
        static const std::set<std::string> kQuestMethods = {"StartQuest",       "CompleteQuest",
                                                            "FailQuest",        "CancelQuest",
                                                            "AddQuestProgress", "SetQuestProgress"};
        const auto component = b.find("component");
        // ScanBindings has made sure that "method" is present, so the iterator is used below
        // without a test against end().
        const auto method = b.find("method");
        if (component == b.end() || *component != "NarrativeManager" || !method->is_string() ||
            !kQuestMethods.count(method->get<std::string>()))
            return;
        const json* first = nullptr;
        if (auto a = b.find("argument"); a != b.end()) first = &*a;
        // A list of arguments that is not empty wins over a single "argument".
        if (auto a = b.find("arguments"); a != b.end() && a->is_array() && !a->empty()) first = &(*a)[0];
        // Just a written null is reported. A binding without any argument is passed over.
        if (!first || !first->is_null()) return;
        Warn(file, pointer,
             "the binding NarrativeManager." + method->get<std::string>() +
                 " names no quest (its first argument is null), so it does nothing");
    }

    // The object a path names in a file, as the reader finds it: the first of each name on the way.
    const engine::SceneObject* Resolve(const std::string& file, std::string_view path) const {
        auto it = tops_.find(file);
        // Paths are absolute within their file. A file that is not in tops_, or a path without a
        // leading '/', names nothing.
        if (it == tops_.end() || path.empty() || path.front() != '/') return nullptr;
        const std::vector<const engine::SceneObject*>* level = &it->second;
        std::vector<const engine::SceneObject*> below;
        const engine::SceneObject* found = nullptr;
        std::size_t at = 1;
        // For "/Yard/Gate" the first turn takes characters 1 to 4 and looks for Yard among the top
        // objects; the second starts at 6 and looks for Gate among Yard's children. `at` is then
        // 11, past the length of 10, and the loop ends.
        while (at <= path.size()) {
            const std::size_t end = std::min(path.find('/', at), path.size());
            const std::string_view part = path.substr(at, end - at);
            found = nullptr;
            for (const engine::SceneObject* o : *level)
                if (o->name() == part) {
                    found = o;
                    break;
                }
            // There is no going back: if the first Yard has no Gate, a second Yard beside it is
            // not tried.
            if (!found) return nullptr;
            below.clear();
            for (const auto& c : found->children())
                below.push_back(c.get());
            // `level` now points at the local list, which is cleared and refilled just after the
            // next name has been found in it.
            level = &below;
            at = end + 1;
        }
        return found;
    }

    // Checks a value_data reference in three steps: nothing there, an asset of another type, or a
    // QuestData whose quest_id is blank. A quest with an id returns without a warning.
    void Quest(const engine::Asset* data, bool effect, const char* type, const Loc& loc) {
        const std::string what = std::string(effect ? "the effect " : "the condition ") + type;
        const std::string consequence = effect ? "it does nothing" : "it is never met";
        std::string message;
        if (!data) {
            message = what + " names no quest (value_data is empty), so " + consequence;
        } else if (const auto* quest = dynamic_cast<const Yarnwick::QuestData*>(data)) {
            if (!IsBlank(quest->quest_id)) return;
            message = what + " names the quest " + Quote(data->path()) +
                      ", whose quest_id is empty: no quest is defined by that id";
        } else {
            message = what + " names " + Quote(data->path()) + ", which is no QuestData, so " + consequence;
        }
        Warn(loc.file, FieldPointer(loc, "value_data"), message);
    }

    void Effect(const Yarnwick::NarrativeEffect& fx, const Loc& loc) {
        using T = Yarnwick::NarrativeEffectType;
        switch (fx.type) {
            case T::StartEvent:
            case T::StartEventIfMet:
                // The conditional start counts as well: the conditions are not evaluated here, so
                // it is taken as able to start the event.
                Start(EventKey(fx.value_object.get()));
                break;
            case T::StartQuest:
                Quest(fx.value_data, true, "StartQuest", loc);
                break;
            case T::CancelQuest:
                Quest(fx.value_data, true, "CancelQuest", loc);
                break;
            case T::CompleteQuest:
                Quest(fx.value_data, true, "CompleteQuest", loc);
                break;
            case T::FailQuest:
                Quest(fx.value_data, true, "FailQuest", loc);
                break;
            case T::QuestProgress:
                Quest(fx.value_data, true, "QuestProgress", loc);
                break;
            case T::CustomInt:
                // The sets are keyed by the same letters as the kinds of text codes, so CheckCodes
                // can look a code up by its kind directly.
                set_['i'].insert(fx.target_id);
                break;
            case T::CustomFloat:
                set_['f'].insert(fx.target_id);
                break;
            case T::CustomString:
                set_['s'].insert(fx.target_id);
                break;
            default:
                break;
        }
    }

    void Condition(const Yarnwick::NarrativeCondition& c, const Loc& loc) {
        using T = Yarnwick::NarrativeConditionType;
        // Just the conditions that refer to a quest are checked; the others read nothing that can
        // be missing in the same way.
        switch (c.type) {
            case T::QuestStarted:
                Quest(c.value_data, false, "QuestStarted", loc);
                break;
            case T::QuestActive:
                Quest(c.value_data, false, "QuestActive", loc);
                break;
            case T::QuestCompleted:
                Quest(c.value_data, false, "QuestCompleted", loc);
                break;
            case T::QuestFailed:
                Quest(c.value_data, false, "QuestFailed", loc);
                break;
            case T::QuestProgress:
                Quest(c.value_data, false, "QuestProgress", loc);
                break;
            default:
                break;
        }
    }

    void Message(const Yarnwick::DialogueMessage& msg, const Loc& loc) {
        std::set<std::string> seen;
        engine::Regex::Span m;
        for (std::size_t at = 0; code_pattern_.Find(msg.text, at, m); at = m.end) {
            std::string code = msg.text.substr(m.begin, m.end - m.begin);
            // The same code twice in one line of dialogue is reported once.
            if (!seen.insert(code).second) continue;
            const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(code[1])));
            const std::size_t colon = code.find(':');
            // Relies on the shape of a match: the kind at index 1, then a colon, the id and one
            // closing character. In a match of 9 characters with the colon at index 2, the id
            // starts at 3 and has 9 - 2 - 2 = 5 characters.
            codes_.push_back({loc, code, kind, code.substr(colon + 1, code.size() - colon - 2)});
        }
        // The text codes are done by now; what follows concerns the portrait trigger, which is
        // optional.
        if (msg.anim.empty()) return;
        const std::string pointer = FieldPointer(loc, "anim");
        const std::string trigger = "the portrait trigger " + Quote(msg.anim);
        const Yarnwick::ActorData* speaker = msg.actor;
        if (!speaker) {
            Warn(loc.file, pointer, trigger + " has no portrait to play on: the line has no speaker (actor)");
            return;
        }
        const engine::AnimatorController* controller = speaker->animation;
        if (!controller) {
            Warn(loc.file, pointer,
                 trigger + " plays nothing: the speaker " + Quote(speaker->path()) +
                     " has no portrait controller (animation)");
            return;
        }
        const int p = controller->FindParameter(msg.anim);
        // The name must exist and be a trigger: a parameter of another kind with the same name
        // still gets the warning.
        if (p >= 0 && controller->parameters[p].kind == engine::AnimatorParameterKind::Trigger) return;
        std::string triggers;
        for (const auto& param : controller->parameters)
            if (param.kind == engine::AnimatorParameterKind::Trigger)
                triggers += (triggers.empty() ? "" : ", ") + Quote(param.name);
        Warn(loc.file, pointer,
             trigger + " is not a trigger parameter of " + Quote(controller->path()) +
                 ", the portrait controller of " + Quote(speaker->path()) +
                 ", so the portrait goes back to its default state instead (its triggers: " +
                 (triggers.empty() ? "none" : triggers) + ")");
    }

    void CheckRegions(const std::string& scene, const SceneWorld& world) {
        for (const RegionUse& r : world.regions) {
            const int layer = r.region->object().layer();
            std::vector<engine::PhysicsShape*> volumes;
            r.region->object().GetComponents(volumes);
            // Records which kinds of volume the region has. It may have both, and then meets 2D
            // and 3D shapes alike.
            bool solid = false;
            bool flat = false;
            for (const engine::PhysicsShape* v : volumes)
                (v->flat() ? flat : solid) = true;
            // Without a volume nothing enters it whatever the layers; that is not this warning's matter.
            if (!solid && !flat) continue;
            std::set<int> layers;
            bool touched = false;
            for (const ActorShape& a : world.actors) {
                // Leaves out actors that could not count whatever their layer. For a region with
                // just a 2D volume, a player with a 3D collider on layer 3 is skipped, `layers`
                // stays empty and the message speaks of a missing 2D collider, not of layers.
                if ((r.region->player_only && !a.player) || !(a.flat ? flat : solid)) continue;
                layers.insert(a.layer);
                touched = touched || engine::Layers::Collide(a.layer, layer);
            }
            // One layer that collides is enough, even if other actors' layers are kept apart.
            if (touched) continue;
            const std::string region = "the region " + Quote(r.region->region_id);
            std::string message;
            // Tells the two causes apart: no fitting collider in the scene at all, or fitting ones
            // that are all on ignored layers.
            if (layers.empty()) {
                message = region + " counts no one in the scene " + Quote(scene) + ": no " +
                          (r.region->player_only ? "player actor" : "actor") + " there has a " +
                          (solid && flat ? "collider"
                           : solid       ? "3D collider"
                                         : "2D collider") +
                          ", which its volume needs to meet, so its events never start";
            } else {
                std::string list;
                for (int l : layers)
                    list += (list.empty() ? "" : ", ") + LayerName(l);
                message = region + " is on layer " + LayerName(layer) +
                          ", which build.json's ignore_collisions keeps apart from every layer that " +
                          (r.region->player_only ? "the player's colliders" : "actors' colliders") +
                          " are on in the scene " + Quote(scene) + " (" + list +
                          "), so it never counts anyone and its events never start";
            }
            Warn(r.loc.file, r.loc.pointer, message);
        }
    }

    // ---- the whole content

    // Whether something can start the event: a name in the content, a trigger of its own, or the end
    // of an event that can itself start. `visiting` breaks cycles of AfterEvent events.
    bool Reachable(const std::string& key, std::set<std::string>& visiting) const {
        auto it = events_.find(key);
        // A key without a recorded event cannot be shown to start, so it counts as unreachable.
        if (it == events_.end()) return false;
        if (started_.count(key)) return true;
        const EventInfo& e = it->second;
        if (e.type != NarrativeEventType::AfterEvent) return e.own_trigger;
        // Coming back to a visited event means a circle with no outside start so far, and a circle
        // does not start itself. The started_ test comes before this, so one named event is enough
        // to make the circle reachable.
        if (!visiting.insert(key).second) return false;
        // If A follows B and B follows an AtStart event C, asking for B leads to C, whose own
        // trigger gives true, and A gets no warning.
        return !e.target.empty() && Reachable(e.target, visiting);
    }

    void CheckEvents() {
        for (const auto& [key, e] : events_) {
            // A Manual event has no trigger, so being named somewhere is its one way to start.
            if (e.type == NarrativeEventType::Manual && !started_.count(key)) {
                Warn(e.loc.file, e.loc.pointer,
                     "the Manual event " + Quote(e.name) +
                         " is started by nothing in the content (no effect starts it, and no go_to, "
                         "trigger_event "
                         "or binding names it)");
            } else if (e.type == NarrativeEventType::AfterEvent) {
                // Whether an effect also starts this event is not asked: the warnings concern its
                // trigger, which is idle either way, and their wording says so.
                const std::string pointer = FieldPointer(e.loc, "trigger_target");
                if (e.target.empty()) {
                    Warn(e.loc.file, pointer,
                         "the AfterEvent event " + Quote(e.name) +
                             " follows no event (its trigger_target holds no NarrativeEvent), so it never "
                             "starts by its trigger");
                    continue;
                }
                // Starting with the event itself in the set ends a chain that leads back to it.
                std::set<std::string> visiting{key};
                if (Reachable(e.target, visiting)) continue;
                // The lookup throws on a missing key, but a target's key comes from comp_loc_, and
                // the trees mapped there have all been walked into events_ before this runs.
                const EventInfo& t = events_.at(e.target);
                Warn(e.loc.file, pointer,
                     "the AfterEvent event " + Quote(e.name) + " follows " + Quote(t.name) + " (" +
                         EventTypeName(t.type) +
                         "), which nothing in the content can start (no effect starts it, no go_to, "
                         "trigger_event or binding names it, and no trigger of its own leads to it), so it "
                         "never starts by its trigger");
            }
        }
    }

    void CheckCodes() {
        for (const CodeUse& c : codes_) {
            const std::string pointer = FieldPointer(c.loc, "text");
            // The kind was lowered in Message, so a capital I, F or S passes here.
            if (c.kind != 'i' && c.kind != 'f' && c.kind != 's') {
                Warn(c.loc.file, pointer,
                     "the text code " + engine::content::Shortened(c.code) +
                         " shows nothing: its kind is none of i, f and s, so it "
                         "disappears from the text");
                continue;
            }
            // The id must be set by an effect of the same kind. A code of kind f with the id heat
            // is still reported when just a CustomInt effect sets heat.
            if (set_[c.kind].count(c.id)) continue;
            const char* effect = c.kind == 'i' ? "CustomInt" : c.kind == 'f' ? "CustomFloat" : "CustomString";
            const char* shows = c.kind == 's' ? "an empty text" : "0";
            Warn(c.loc.file, pointer,
                 "the text code " + engine::content::Shortened(c.code) +
                     " shows a value that no effect in the content sets (no " + effect +
                     " effect has the target_id " + Quote(c.id) + "), so it shows " + shows);
        }
    }

    void CheckUnused(const std::unordered_set<std::string>& reached) {
        std::error_code ec;
        const fs::path dir = root_ / "Resources";
        if (!fs::is_directory(dir, ec)) return;
        std::vector<std::string> files;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && IsAssetFile(it->path()))
                files.push_back(Relative(it->path(), root_));
        // Files that only dead files name are dead too; saying which names them tells the author
        // where the chain starts.
        std::map<std::string, std::set<std::string>> named_by;
        for (const std::string& f : files) {
            // Just unused JSON files are read here. A file named by a reached one is itself
            // reached, so the list of namers below is complete and the word "only" in the message
            // holds.
            if (reached.count(f) || fs::path(f).extension() != ".json") continue;
            if (const json* j = Json(f)) {
                std::vector<std::string> refs;
                Scan(*j, refs);
                for (const std::string& r : refs)
                    if (r != f) named_by[r].insert(ResourcePath(f));
            }
        }
        for (const std::string& f : files) {
            if (reached.count(f)) continue;
            std::string message =
                Quote(ResourcePath(f)) +
                " is never loaded: no scene of the build list reaches it through its references, "
                "and it lies in no folder that a TheLoader reads whole (actors_folder, "
                "quests_folder)";
            // If an unused quest quests/old names icons/old.png, both get a warning, and the one
            // for the texture adds that only quests/old names it.
            if (auto it = named_by.find(f); it != named_by.end()) {
                std::string list;
                for (const std::string& r : it->second)
                    list += (list.empty() ? "" : ", ") + Quote(r);
                message += "; only " + list + ", never loaded either, " +
                           (it->second.size() == 1 ? "names" : "name") + " it";
            }
            // The empty pointer places the warning on the file as a whole.
            Warn(f, "", message);
        }
    }

    void Warn(const std::string& file, const std::string& pointer, std::string message) {
        Finding f;
        f.severity = Severity::Warning;
        f.file = file;
        f.pointer = pointer;
        f.message = std::move(message);
        findings_.push_back(std::move(f));
    }

    fs::path root_;
    // Entries are added and not removed, because pointers into the documents are held during the
    // scans.
    std::unordered_map<std::string, json> json_;
    std::unordered_map<std::string, std::vector<std::string>> named_;  // Named()
    std::unordered_map<std::string, SceneWorld> template_world_;       // what each walked template holds
    std::unordered_map<std::string, std::unordered_set<std::string>> folder_reach_;  // FolderReach()
    std::unordered_map<std::string, SceneWorld> folder_world_;  // what a folder's templates hold
    // Addresses are the keys here and in comp_loc_, so the objects must stay alive as long as the
    // Checker uses these maps; scenes_ sees to that for the scenes.
    std::unordered_map<const engine::SceneObject*, Loc> object_loc_;
    std::unordered_map<const engine::Component*, Loc> comp_loc_;
    // Rebuilt for each scene, and used by Resolve to find the object a binding names.
    std::unordered_map<std::string, std::vector<const engine::SceneObject*>> tops_;
    std::vector<std::unique_ptr<engine::Scene>> scenes_;
    std::unordered_map<std::string, EventInfo> events_;
    // Keys of events that an effect, a choice, a region or a binding names, gathered over all
    // scenes.
    std::unordered_set<std::string> started_;
    std::map<char, std::set<std::string>> set_;
    std::vector<CodeUse> codes_;
    std::vector<Finding> findings_;
    // Built from the pattern NarrativeTool itself declares, so the codes looked for here follow
    // any change made there.
    engine::Regex code_pattern_{Yarnwick::NarrativeTool::kCodePattern};
};

}  // namespace

std::vector<Finding> FindWarnings(const std::filesystem::path& content) {
    // Registration has to come before the Checker opens the content: scene files and assets are
    // loaded through these types, and a scene that does not load is skipped without a message.
    demo::RegisterDemoTypes();
    story::RegisterStoryExtensions();
    Yarnwick::RegisterNarrativeTypes();
    Yarnwick::Demo::RegisterCharacterTypes();
    RegisterGameTypes();
    return Checker(content).Run();
}

int CountCheckedFiles(const std::filesystem::path& content) {
    auto library = engine::ContentLibrary::Open(content);
    if (!library) return 0;
    // Counts the entries of the build list as they stand, whether or not each scene loads. Scenes
    // outside the list are not counted.
    int n = static_cast<int>((*library)->BuildList().size());
    std::error_code ec;
    const fs::path dir = content / "Resources";
    if (!fs::is_directory(dir, ec)) return n;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) ++n;
    return n;
}

}  // namespace check
