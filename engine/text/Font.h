#pragma once
// A font as an asset: one font file, opened with FreeType once and shaped through HarfBuzz, shared by
// every label that uses it. Content names a font by a small JSON asset, never by an arbitrary path:
//   { "system": "DejaVuSans" }        a font installed in the system font folder (SystemFolder())
//   { "file": "Fonts/Title.ttf" }     a font file inside the content folder
// A system name is letters, digits, '-' and '_' only, and names <folder>/<name>.ttf; a content file is a
// relative path that must stay inside the content folder once links are resolved. Anything else is
// refused with a message, so a content file cannot make the game open files elsewhere.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Expected.h"

struct hb_font_t;
struct FT_FaceRec_;

namespace engine {

class Font {
public:
    /// Metrics at a pixel size; y grows downward, so the descender is positive below the baseline.
    struct Metrics {
        float ascender = 0;     // from the baseline up to the top of the tallest letters
        float descender = 0;    // from the baseline down to the bottom of the lowest letters
        float line_height = 0;  // baseline to baseline
    };

    /// The folder system fonts are found in (Debian's fonts-dejavu-core).
    static const std::filesystem::path& SystemFolder();
    /// The font the engine uses when content names none.
    static constexpr std::string_view kDefaultSystemName = "DejaVuSans";

    /// A font of the system font folder by its name ("DejaVuSans"). Each name is opened once per
    /// process; later calls share it.
    static Expected<std::shared_ptr<const Font>> System(std::string_view name);
    /// The font a JSON font asset names (see the head of this file); `content_folder` is the folder
    /// "file" paths are taken in.
    static Expected<std::shared_ptr<const Font>> FromAsset(std::string_view json,
                                                           const std::filesystem::path& content_folder);
    /// A font file at a path the caller has already checked.
    static Expected<std::shared_ptr<const Font>> OpenFile(const std::filesystem::path& path);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    Metrics MetricsAt(float pixel_size) const;
    int UnitsPerEm() const { return units_per_em_; }
    const std::filesystem::path& Path() const { return path_; }
    const std::string& FamilyName() const { return family_; }
    /// HarfBuzz's font, scaled to font units (UnitsPerEm); positions are scaled by size / UnitsPerEm,
    /// so layout needs no hinting and gives the same numbers at every size, headless and in a window.
    hb_font_t* Shaper() const { return hb_font_; }
    /// FreeType's face of the font, for rasterising its glyphs. Its size is the caller's to set
    /// before each use: layout never reads it.
    FT_FaceRec_* Face() const;

private:
    Font() = default;

    std::filesystem::path path_;
    std::string family_;
    std::string bytes_;  // the file; FreeType and HarfBuzz both read it in place
    void* ft_face_ = nullptr;
    hb_font_t* hb_font_ = nullptr;
    int units_per_em_ = 0;
    int ascender_ = 0;
    int descender_ = 0;
    int height_ = 0;
};

}  // namespace engine
