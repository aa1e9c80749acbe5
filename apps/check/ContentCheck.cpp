#include "apps/check/ContentCheck.h"

#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "apps/check/JsonPosition.h"
#include "apps/check/StoryWarnings.h"
#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/Registration.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/FileReader.h"
#include "engine/content/Resources.h"
#include "engine/core/Suggest.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/UiTypes.h"
#include "game/Registration.h"
#include "narrative/Registration.h"

namespace check {

namespace fs = std::filesystem;

void RegisterPlayTypes() {
    engine::RegisterEngineTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterRenderTypes();
    engine::RegisterCameraTypes();
    engine::RegisterTextureTypes();
    engine::RegisterUiTypes();
    engine::RegisterAudioTypes();
    engine::RegisterAnimationTypes();
    // In the order the play session registers them.
    demo::RegisterDemoTypes();
    story::RegisterStoryExtensions();
    Yarnwick::RegisterNarrativeTypes();
    Yarnwick::Demo::RegisterCharacterTypes();
    RegisterGameTypes();
}

namespace {

constexpr std::string_view kTextureExtension = ".png";

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

class Checker {
public:
    explicit Checker(const fs::path& root) : root_(root), prefix_(root.string()) {
        if (!prefix_.empty() && prefix_.back() != '/') prefix_ += '/';
    }

    ContentReport Run() {
        RegisterPlayTypes();
        engine::Resources::UnloadAllForTests();
        CheckBuildList();
        // Opening the build list points the resources at the folder only when the list is sound; the
        // scenes and resources are checked either way.
        engine::Resources::SetRoot(root_ / "Resources");
        for (const std::string& rel : List("Scenes"))
            if (rel.ends_with(".json")) Guarded(rel, [&] { CheckScene(rel); });
        for (const std::string& rel : List("Resources"))
            Guarded(rel, [&] { CheckResource(rel); });
        return std::move(report_);
    }

private:
    // The files under `folder` (relative to the content folder, '/' separated), sorted; a folder that
    // cannot be listed is a finding of its own.
    std::vector<std::string> List(const std::string& folder) {
        std::vector<std::string> out;
        const fs::path dir = root_ / folder;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) return out;
        auto it = fs::recursive_directory_iterator(dir, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code kind;
            if (it->is_directory(kind)) continue;
            out.push_back(it->path().lexically_relative(root_).generic_string());
        }
        if (ec) Add(Error(folder, "", "cannot be listed (" + ec.message() + ")"));
        std::sort(out.begin(), out.end());
        return out;
    }

    template <class F>
    void Guarded(const std::string& rel, F&& check) {
        try {
            check();
        } catch (const std::bad_alloc&) {
            Add(Error(rel, "", "could not be checked: out of memory"));
        } catch (const std::exception& e) {
            Add(Error(rel, "", std::string("could not be checked: ") + e.what()));
        }
    }

    Finding Error(std::string file, std::string pointer, std::string message) const {
        Finding f;
        f.file = std::move(file);
        f.pointer = std::move(pointer);
        f.message = Relative(std::move(message));
        return f;
    }
    void Add(Finding f) { report_.findings.push_back(std::move(f)); }

    // Paths inside the content folder as the author knows them.
    std::string Relative(std::string message) const {
        ReplaceAll(message, prefix_, "");
        return message;
    }

    void CheckBuildList() {
        const std::string rel = "build.json";
        ++report_.files_checked;
        auto lib = engine::ContentLibrary::Open(root_);
        if (!lib) {
            Add(FromMessage(lib.message(), {rel}));
            return;
        }
        const std::vector<std::string>& list = (*lib)->BuildList();
        std::vector<std::string> scenes;
        for (const std::string& s : List("Scenes"))
            if (s.ends_with(".json")) scenes.push_back(s.substr(7, s.size() - 7 - 5));
        for (std::size_t i = 0; i < list.size(); ++i) {
            if ((*lib)->CanLoad(list[i])) continue;
            std::error_code ec;
            const bool there = fs::exists(fs::symlink_status((*lib)->ScenePath(list[i]), ec));
            Finding f = Error(
                rel, "/scenes/" + std::to_string(i),
                there ? "Scenes/" + list[i] + ".json is not a plain file inside Scenes/"
                      : "no scene file Scenes/" + list[i] + ".json" + engine::DidYouMean(list[i], scenes));
            Locate(f, root_ / rel);
            Add(std::move(f));
            return;  // the first fault of the file
        }
    }

    void CheckScene(const std::string& rel) {
        ++report_.files_checked;
        auto scene = engine::LoadSceneFile(root_ / rel);
        if (!scene) Add(FromMessage(scene.message(), {rel}));
    }

    void CheckResource(const std::string& rel) {
        const std::string path = rel.substr(std::string_view("Resources/").size());
        if (path.ends_with(kTextureExtension)) {
            ++report_.files_checked;
            auto asset = engine::Resources::LoadAsset(path);
            // A texture's settings beside it are read with it, and their faults are theirs.
            if (!asset) Add(FromMessage(asset.message(), {rel, rel + ".json"}));
            return;
        }
        // Settings beside a texture are checked with it; other files are read only through an asset
        // that names them (a clip's sound file).
        if (!path.ends_with(".json") || path.ends_with(".png.json")) return;
        ++report_.files_checked;
        const std::string name = path.substr(0, path.size() - 5);
        auto asset = engine::Resources::LoadAsset(name);
        if (!asset) {
            if (asset.message() != (root_ / rel).string() + ": /: is a template, not a data asset") {
                Add(FromMessage(asset.message(), {rel}));
                return;
            }
            auto t = engine::Resources::LoadTemplate(name);
            if (!t) Add(FromMessage(t.message(), {rel}));
            return;
        }
        // A clip decodes its sound file only when it is first played; the check plays none, so it asks
        // a clip of its own with the same file, whose samples go as soon as they are decoded (the cached
        // clip would keep them for as long as the check runs).
        if (const auto* clip = dynamic_cast<const engine::AudioClip*>(*asset)) CheckSound(rel, clip->file);
    }

    void CheckSound(const std::string& rel, const std::string& file) {
        // A sound file named by several clips is decoded once; the name has passed the clip's checks then.
        if (sounds_checked_.count(file)) return;
        engine::AudioClip probe;
        probe.file = file;
        const engine::Status st = probe.Load();
        // The probe has no path, so a fault of the field names the clip as "audio clip".
        constexpr std::string_view kField = "audio clip: ";
        if (!st && st.message().starts_with(kField)) {
            Finding f = Error(rel, "/file", st.message().substr(kField.size()));
            Locate(f, root_ / rel);
            Add(std::move(f));
            return;
        }
        sounds_checked_.insert(file);
        ++report_.files_checked;
        // A fault of the sound file itself is that file's ("byte N: ...").
        if (!st) Add(FromMessage(st.message(), {"Resources/" + file, rel}));
    }

    // A loader's message as a finding of the file (one of `own`, relative to the content folder) whose
    // check it came from. The loaders start their messages with the file and, inside it, the JSON
    // pointer or the line and column; a fault of another file that this one refers to comes back as
    // that file's message followed by "; used by FILE at POINTER".
    Finding FromMessage(const std::string& message, const std::vector<std::string>& own) const {
        for (const std::string& rel : own) {
            const std::string origin = (root_ / rel).string();
            const std::string used_by = "; used by " + origin + " at ";
            if (const std::size_t at = message.rfind(used_by); at != std::string::npos) {
                Finding f = Error(rel, message.substr(at + used_by.size()),
                                  "uses a refused file: " + message.substr(0, at));
                Locate(f, root_ / rel);
                return f;
            }
        }
        for (const std::string& rel : own) {
            const std::string origin = (root_ / rel).string() + ": ";
            if (!message.starts_with(origin)) continue;
            return OwnFault(rel, message.substr(origin.size()));
        }
        // Not placed in a file (a path that leads outside the folder, say): the whole file's.
        return Error(own.front(), "", message);
    }

    Finding OwnFault(const std::string& rel, const std::string& rest) const {
        // "line L, column C: ..." from the JSON parser.
        int line = 0, column = 0, used = 0;
        if (std::sscanf(rest.c_str(), "line %d, column %d: %n", &line, &column, &used) == 2 && used > 0) {
            Finding f = Error(rel, "", rest.substr(static_cast<std::size_t>(used)));
            f.line = line;
            f.column = column;
            return f;
        }
        if (rest.empty() || rest.front() != '/') return Error(rel, "", rest);
        // The pointer ends at the first ": " after which the rest is not still part of a key that the
        // document has (keys may hold ": " themselves).
        const std::optional<nlohmann::json> doc = Document(root_ / rel);
        std::size_t split = rest.find(": ");
        for (std::size_t at = split; doc && at != std::string::npos; at = rest.find(": ", at + 1)) {
            if (Resolves(*doc, rest.substr(0, at))) {
                split = at;
                break;
            }
        }
        if (split == std::string::npos) return Error(rel, "", rest);
        Finding f = Error(rel, rest.substr(0, split), rest.substr(split + 2));
        Locate(f, root_ / rel);
        return f;
    }

    static std::optional<nlohmann::json> Document(const fs::path& file) {
        auto text = engine::content::ReadTextFile(file);
        if (!text) return std::nullopt;
        nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    }

    static bool Resolves(const nlohmann::json& doc, const std::string& pointer) {
        if (pointer == "/") return true;
        try {
            return doc.contains(nlohmann::json::json_pointer(pointer));
        } catch (const nlohmann::json::exception&) {
            return false;
        }
    }

    static void Locate(Finding& f, const fs::path& file) {
        auto text = engine::content::ReadTextFile(file);
        if (!text) return;
        const TextPosition p = PointerPosition(*text, f.pointer);
        f.line = p.line;
        f.column = p.column;
    }

    fs::path root_;
    std::string prefix_;
    std::set<std::string> sounds_checked_;
    ContentReport report_;
};

}  // namespace

ContentReport CheckContent(const fs::path& root) {
    return Checker(root).Run();
}

int RunContentCheck(const fs::path& root, std::FILE* out, bool strict) {
    const ContentReport report = CheckContent(root);
    const bool refused = std::any_of(report.findings.begin(), report.findings.end(),
                                     [](const Finding& f) { return f.severity == Severity::Error; });
    std::vector<Finding> findings = report.findings;
    // A warning says "nothing in the content does this", which a refused file makes untrue to judge:
    // what it holds may be the very effect or event the warning would miss. So the warnings wait
    // until every file loads.
    std::vector<Finding> warnings;
    if (!refused) warnings = FindWarnings(root);
    findings.insert(findings.end(), warnings.begin(), warnings.end());
    for (const Finding& f : findings)
        std::fprintf(out, "%s\n", Format(f).c_str());
    if (refused) std::fprintf(out, "warnings are looked for once every file loads\n");
    std::fprintf(out, "%s\n", Summary(findings, report.files_checked).c_str());
    return refused || (strict && !warnings.empty()) ? 1 : 0;
}

}  // namespace check
