/*
 * Turns one text into a folder of content files, loads what is in it through the engine, and
 * reports how each load ended. LoadBundle runs the whole path: WriteBundle empties the folder,
 * writes the files that Unpack finds and lists what can be loaded, then LoadFolder loads the
 * scenes, resources and textures. Pack goes the other way, from a folder to a text. A refusal is
 * an ordinary outcome; a fault is a refusal whose message NamesFileAndPlace rejects, or a scene
 * that loads differently the second time. Loaded resources are global, so LoadFolder unloads them
 * before it starts and after it has loaded everything.
 */
#include "ContentBundle.h"

#include <algorithm>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/FileReader.h"
#include "engine/content/Resources.h"
#include "tests/support/ReadFile.h"

namespace content_test {

namespace fs = std::filesystem;

namespace {

// Accepts relative paths of at most 100 bytes and four parts, made of letters, digits, '_', '.'
// and '-'. A leading slash gives an empty first part and is refused, and so is "..", so a path
// joined to the folder stays below it.
bool SafePath(std::string_view path) {
    if (path.empty() || path.size() > 100) return false;
    int parts = 0;
    std::size_t start = 0;
    // The <= makes a trailing slash fail: for "a/" start reaches 2, the size, and the last part is
    // empty.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == ".." || ++parts > 4) return false;
        for (char c : part)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
                return false;
        start = slash + 1;
    }
    return true;
}

std::string Outcome(bool ok, const std::string& message) {
    return ok ? "ok" : message;
}

}  // namespace

// A file starts at a line "== path" and its text runs to the next such line. Entries with an
// unacceptable path are left out together with their text and do not count towards max_files.
std::vector<BundleFile> Unpack(std::string_view bundle, std::size_t max_files) {
    std::vector<BundleFile> files;
    std::size_t at = bundle.starts_with("== ") ? 0 : bundle.find("\n== ");
    if (at != std::string_view::npos && at != 0) ++at;
    while (at != std::string_view::npos && at < bundle.size()) {
        const std::size_t line_end = std::min(bundle.find('\n', at), bundle.size());
        std::string_view path = bundle.substr(at + 3, line_end - at - 3);
        // Takes off the carriage return of a bundle with Windows line ends.
        if (path.ends_with('\r')) path.remove_suffix(1);
        const std::size_t text_start = std::min(line_end + 1, bundle.size());
        // The search starts at the newline that ends the path line, so two path lines in a row
        // give an empty file for the first.
        std::size_t next = bundle.find("\n== ", line_end);
        // The newline before the next marker belongs to this file's text, hence the + 1.
        const std::size_t text_end = next == std::string_view::npos ? bundle.size() : next + 1;
        if (SafePath(path) && files.size() < max_files)
            files.push_back(
                {std::string(path), std::string(bundle.substr(text_start, text_end - text_start))});
        at = next == std::string_view::npos ? next : next + 1;
    }
    return files;
}

std::string Pack(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && (e.path().extension() == ".json" || e.path().extension() == ".png"))
            paths.push_back(e.path());
    // Directory order is not fixed, so sorting makes the same folder give the same text.
    std::sort(paths.begin(), paths.end());
    std::string out;
    for (const fs::path& p : paths) {
        std::string text = yw_test::ReadFile(p);
        // Unpack finds a marker only at the start of a line. A file without a final newline
        // therefore comes back with one added.
        if (!text.ends_with('\n')) text += '\n';
        out += "== " + fs::relative(p, folder).generic_string() + "\n" + text;
    }
    return out;
}

// Tells whether a refusal says which file is wrong and where in it. "Sounds/bad.wav: byte 32:
// block align 0" passes; "Sounds/bad.wav: block align 0" does not.
bool NamesFileAndPlace(std::string_view message) {
    const std::size_t file_end = message.find(": ");
    if (file_end == std::string_view::npos || file_end == 0) return false;
    const std::string_view file = message.substr(0, file_end);
    // A space means that words come before the colon and not a path. A folder with a space in its
    // name would thus fail messages that give the full path.
    if (file.find(' ') != std::string_view::npos) return false;
    const std::string_view rest = message.substr(file_end + 2);
    if (rest.starts_with("cannot be read")) return true;  // a file that is not there has no place
    // A sound file is refused as a whole when it is missing, not a file, not of a kind played or too big.
    for (std::string_view whole : {"no such sound file", "not a file", "not a .wav or .ogg file",
                                   "could not be read", "leads outside "})
        if (rest.starts_with(whole)) return true;
    if (rest.find(" bytes, more than the ") != std::string_view::npos &&
        rest.ends_with(" a sound file may have"))
        return true;
    // "line L, column C" for JSON, "byte N" for a binary file.
    const bool binary = file.ends_with(".png") || file.ends_with(".wav") || file.ends_with(".ogg");
    if (!binary && !file.ends_with(".json")) return false;
    // A JSON file may also give its place as a path to the value, such as /file.
    if (!binary && rest.starts_with("/")) return true;
    const std::string_view number_starts = binary ? "byte " : "line ";
    if (!rest.starts_with(number_starts)) return false;
    std::size_t i = number_starts.size();
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])))
        ++i;
    // At least one digit is needed, so "byte : " is not a place.
    if (i == number_starts.size()) return false;
    return rest.substr(i).starts_with(binary ? ": " : ", column ");
}

// Deletes whatever is in the folder first, so it must be one that can be thrown away. The index it
// returns lists only files below Resources/ that are really on disk.
BundleIndex WriteBundle(std::string_view bundle, const fs::path& folder, std::size_t max_files) {
    std::error_code ec;
    // With an error code the folder calls do not throw. A folder that could not be made shows
    // later, when the file in it is not found.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    BundleIndex index;
    auto& resources = index.resources;
    auto& textures = index.textures;
    for (const BundleFile& f : Unpack(bundle, max_files)) {
        const fs::path file = folder / f.path;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream(file, std::ios::binary) << f.text;
        // A file whose folder could not be made (a file of that name is in the way) is not there.
        if (!fs::is_regular_file(file, ec) || !f.path.starts_with("Resources/")) continue;
        // A texture is named with its extension; the settings beside one are read with it.
        const std::string path = f.path.substr(10);
        // Textures keep their extension, while JSON resources lose the five characters of ".json".
        // For example Resources/Sounds/coin.json is listed as Sounds/coin. A .png.json file is not
        // listed itself.
        if (path.ends_with(".png") && engine::content::IsContentPath(path))
            textures.push_back(path);
        else if (path.ends_with(".json") && !path.ends_with(".png.json") &&
                 engine::content::IsContentPath(path.substr(0, path.size() - 5)))
            resources.push_back(path.substr(0, path.size() - 5));
    }
    // A bundle may give the same path twice. The later text has replaced the earlier one on disk,
    // so the path is listed once.
    for (auto* list : {&resources, &textures}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return index;
}

LoadReport LoadBundle(std::string_view bundle, const fs::path& folder) {
    return LoadFolder(folder, WriteBundle(bundle, folder));
}

// Without a scope everything is loaded. With one, only its scenes and its single resource are, and
// the others leave no outcome.
LoadReport LoadFolder(const fs::path& folder, const BundleIndex& index, const LoadScope* scope) {
    const auto& resources = index.resources;
    const auto& textures = index.textures;
    auto skipped = [&](const std::string& path) { return scope && path != scope->resource; };
    auto scene_skipped = [&](const std::string& name) {
        return scope && std::find(scope->scenes.begin(), scope->scenes.end(), name) == scope->scenes.end();
    };
    LoadReport report;
    // Records the refusal, and also reports a fault if its message does not say where the problem
    // is.
    auto refused = [&](const std::string& what, const std::string& message) {
        report.outcomes.push_back(what + ": " + message);
        if (!NamesFileAndPlace(message))
            report.faults.push_back(what + ": names no file and place: " + message);
    };
    engine::Resources::UnloadAllForTests();
    auto lib = engine::ContentLibrary::Open(folder);
    // Nothing can be loaded without the library, so the report ends with this one refusal.
    if (!lib) {
        refused("build list", lib.message());
        return report;
    }
    for (const std::string& name : (*lib)->BuildList()) {
        if (scene_skipped(name)) continue;
        if (!(*lib)->CanLoad(name)) {
            report.outcomes.push_back("scene " + name + ": cannot be loaded");
            continue;
        }
        auto first = (*lib)->Load(name);
        // The outcome is kept as text because the result itself is replaced before the second
        // load.
        const std::string once = Outcome(first.ok(), first.ok() ? "" : first.message());
        if (!first)
            refused("scene " + name, first.message());
        else
            report.outcomes.push_back("scene " + name + ": ok");
        first = engine::MakeError("");  // the scene goes before it loads again
        auto second = (*lib)->Load(name);
        const std::string twice = Outcome(second.ok(), second.ok() ? "" : second.message());
        // The whole messages are compared, so a scene refused twice for different reasons is a
        // fault too.
        if (once != twice)
            report.faults.push_back("scene " + name + " loads as \"" + once + "\", then \"" + twice + "\"");
    }
    for (const std::string& path : resources) {
        if (skipped(path)) continue;
        // Each path is tried both as a template and as an asset. Being refused as one of them is
        // an outcome, and a fault only if the message names no place.
        auto t = engine::Resources::LoadTemplate(path);
        if (t)
            report.outcomes.push_back("template " + path + ": ok");
        else
            refused("template " + path, t.message());
        auto a = engine::Resources::LoadAsset(path);
        if (a)
            report.outcomes.push_back("asset " + path + ": ok");
        else
            refused("asset " + path, a.message());
        // A clip reads its sound file when first played: decode it now, as a scene playing it would.
        if (const auto* clip = a ? dynamic_cast<const engine::AudioClip*>(*a) : nullptr) {
            if (const engine::Status& st = clip->Load(); st)
                report.outcomes.push_back("sound " + path + ": ok");
            else
                refused("sound " + path, st.message());
        }
    }
    for (const std::string& path : textures) {
        if (skipped(path)) continue;
        auto a = engine::Resources::LoadAsset(path);
        if (a)
            report.outcomes.push_back("asset " + path + ": ok");
        else
            refused("asset " + path, a.message());
    }
    // Leaves nothing from this folder loaded for whoever uses Resources next.
    engine::Resources::UnloadAllForTests();
    return report;
}

}  // namespace content_test
