#pragma once
// A content folder packed into one text, so that a fuzzer can mutate a whole library at once and the
// tests can replay what it found. Each file starts with a line "== <path>" (relative to the content
// folder: build.json, Scenes/..., Resources/...); its text runs up to the next such line. A binary file
// (a PNG texture) is its bytes the same way, with the line end before the next file's line.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace content_test {

struct BundleFile {
    std::string path;
    std::string text;
};

/// How many files of a bundle a fuzzer's input may bring.
inline constexpr std::size_t kMaxBundleFiles = 32;

/// The files of a bundle. Paths that could leave the folder, or that are odd enough to trouble the
/// file system (not [A-Za-z0-9_.-] parts, too long, too deep), are left out, as are files beyond the
/// first `max_files`.
std::vector<BundleFile> Unpack(std::string_view bundle, std::size_t max_files = kMaxBundleFiles);
/// Every .json and .png file under `folder`, packed.
std::string Pack(const std::filesystem::path& folder);

/// What loading a bundle came to: one line per scene of the build list and per resource file, "ok" or
/// the message it was refused with.
struct LoadReport {
    std::vector<std::string> outcomes;
    /// Faults of the loader itself: a refusal that names no file and place, or a scene whose second
    /// load came out otherwise than the first.
    std::vector<std::string> faults;
};

/// Writes the bundle's files into `folder` (emptied first), opens it as the content folder, loads
/// every scene of its build list twice, every resource file as a template and as an asset, and every
/// texture as an asset. The component and asset types must be registered by the caller.
LoadReport LoadBundle(std::string_view bundle, const std::filesystem::path& folder);

/// The two halves of LoadBundle, for callers that rewrite a few files of a written bundle between
/// loads: the resource files and textures that WriteBundle wrote, and the loading of them.
struct BundleIndex {
    std::vector<std::string> resources;  // resource paths without ".json"
    std::vector<std::string> textures;   // resource paths of PNG files
};
BundleIndex WriteBundle(std::string_view bundle, const std::filesystem::path& folder,
                        std::size_t max_files = kMaxBundleFiles);
/// What LoadFolder loads when not everything: the scenes named (of the build list) and at most one
/// resource file directly (a path as in the index; empty: none).
struct LoadScope {
    std::vector<std::string> scenes;
    std::string resource;
};
LoadReport LoadFolder(const std::filesystem::path& folder, const BundleIndex& index,
                      const LoadScope* scope = nullptr);

/// Whether a refusal names the file and where in it: "<file>.json: /json/pointer: ...",
/// "<file>.json: line L, column C: ..." or, for a binary file, "<file>.png: byte N: ...".
bool NamesFileAndPlace(std::string_view message);

}  // namespace content_test
