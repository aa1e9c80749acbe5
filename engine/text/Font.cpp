/*
 * Opens font files and readies each one for both FreeType and HarfBuzz, which read the same bytes
 * held in memory. An asset's JSON leads either to System, which looks up a font by name, or to a
 * file under the content folder, and both ways end in OpenFile. The result is a shared, const Font
 * or an error. The FreeType library and its mutex are common to all fonts, while System has its
 * own lock and cache. Metrics stay in font units until MetricsAt scales them.
 */
#include "engine/text/Font.h"

#include <fstream>
#include <map>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// FreeType's library object is not safe to open faces on from two threads at once.
std::mutex& FreeTypeMutex() {
    static std::mutex m;
    return m;
}

// Started on first use. A failed start is kept as null and not tried again, so each later OpenFile
// reports it.
FT_Library FreeType() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// With '/' and '.' refused, a name cannot point outside the system folder once ".ttf" is added to
// it.
bool IsSystemName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

const std::filesystem::path& Font::SystemFolder() {
    static const std::filesystem::path folder = "/usr/share/fonts/truetype/dejavu";
    return folder;
}

FT_FaceRec_* Font::Face() const {
    return static_cast<FT_Face>(ft_face_);
}

// Either handle may still be null when OpenFile gave up early. FT_Done_Face changes the shared
// library's state, hence the lock. The bytes_ member is destroyed only after this body, when both
// handles have been released.
Font::~Font() {
    if (hb_font_) hb_font_destroy(hb_font_);
    if (ft_face_) {
        std::lock_guard lock(FreeTypeMutex());
        FT_Done_Face(static_cast<FT_Face>(ft_face_));
    }
}

Expected<std::shared_ptr<const Font>> Font::OpenFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return MakeError("font " + path.string() + ": cannot be read");
    std::shared_ptr<Font> font(new Font());
    font->path_ = path;
    // Read straight into room made once for the whole file: copied through a string stream, a font
    // of a few hundred kilobytes took a millisecond of the first frame that shows text. The rest
    // loop keeps a file that grew since its size was asked for (or has none to ask) whole.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::string& bytes = font->bytes_;
    bytes.resize(ec ? 0 : static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A short read fails the stream but still counts its bytes: with 5000 bytes left, one pass
    // appends 4096, the next 904, and then the failed stream ends the loop.
    for (char piece[4096]; in && (in.read(piece, sizeof piece) || in.gcount() > 0);)
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    if (font->bytes_.empty()) return MakeError("font " + path.string() + ": the file is empty");
    {
        std::lock_guard lock(FreeTypeMutex());
        if (!FreeType()) return MakeError("font " + path.string() + ": FreeType did not start");
        FT_Face face = nullptr;
        // FreeType does not copy the bytes, nor does the HarfBuzz blob below, so bytes_ must not
        // change or move from here on.
        if (FT_New_Memory_Face(FreeType(), reinterpret_cast<const FT_Byte*>(font->bytes_.data()),
                               static_cast<FT_Long>(font->bytes_.size()), 0, &face) != 0)
            return MakeError("font " + path.string() + ": not a font file FreeType can open");
        // Stored before the checks, so that ~Font releases the face when one of them fails. The
        // destructor takes the same mutex; it runs after this block's lock has been given up,
        // because font is declared outside the block.
        font->ft_face_ = face;
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
            return MakeError("font " + path.string() + ": not a scalable font");
        font->units_per_em_ = face->units_per_EM;
        font->ascender_ = face->ascender;
        // FreeType counts the descender as negative below the baseline; it is kept here as a
        // positive depth.
        font->descender_ = -face->descender;
        font->height_ = face->height;
        font->family_ = face->family_name ? face->family_name : "";
    }
    hb_blob_t* blob = hb_blob_create(font->bytes_.data(), static_cast<unsigned>(font->bytes_.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, and the font to the face, so destroying
    // hb_font_ later lets go of all three.
    hb_blob_destroy(blob);
    font->hb_font_ = hb_font_create(face);
    hb_face_destroy(face);
    // With the scale equal to the em, shaping results come out in font units, like the metrics.
    hb_font_set_scale(font->hb_font_, font->units_per_em_, font->units_per_em_);
    // HarfBuzz's own OpenType functions: no hinting, the same advances at every size.
    hb_ot_font_set_funcs(font->hb_font_);
    // Setters have no effect after this, so the scale and functions must be set first.
    hb_font_make_immutable(font->hb_font_);
    return std::shared_ptr<const Font>(std::move(font));
}

Expected<std::shared_ptr<const Font>> Font::System(std::string_view name) {
    if (!IsSystemName(name))
        return MakeError("font \"" + std::string(name) +
                         "\": a system font name is letters, digits, '-' and '_' only");
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<const Font>, std::less<>> opened;
    // Held while the file is opened too, so two threads asking for one name share a single Font.
    // Failures are not cached: a font installed later is found by the next call.
    std::lock_guard lock(m);
    if (auto it = opened.find(name); it != opened.end()) return it->second;
    const std::filesystem::path path = SystemFolder() / (std::string(name) + ".ttf");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return MakeError("font \"" + std::string(name) + "\": no " + path.string());
    auto font = OpenFile(path);
    if (!font) return font;
    opened.emplace(std::string(name), font.value());
    return font;
}

Expected<std::shared_ptr<const Font>> Font::FromAsset(std::string_view json,
                                                      const std::filesystem::path& content_folder) {
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return MakeError("font asset: not a JSON object");
    const bool has_system = doc.contains("system"), has_file = doc.contains("file");
    // Equal flags mean both keys or neither.
    if (has_system == has_file) return MakeError("font asset: give one of \"system\" and \"file\"");
    if (has_system) {
        if (!doc["system"].is_string()) return MakeError("font asset: \"system\" is not a string");
        return System(doc["system"].get<std::string>());
    }
    if (!doc["file"].is_string()) return MakeError("font asset: \"file\" is not a string");
    const std::filesystem::path relative = doc["file"].get<std::string>();
    // Joining an absolute path to the content folder would discard the folder.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        return MakeError("font asset: \"file\" must be a path inside the content folder");
    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(content_folder, ec);
    if (ec) return MakeError("font asset: the content folder cannot be resolved");
    // Resolves ".." and symbolic links before the comparison. The weak form accepts a missing
    // file, which is reported further down.
    const auto full = std::filesystem::weakly_canonical(content_folder / relative, ec);
    if (ec) return MakeError("font asset: " + relative.string() + " cannot be resolved");
    // Compared element by element: "Content2" is not inside "Content".
    auto r = root.begin(), f = full.begin();
    // A trailing separator gives the root an empty last element, which ends the walk.
    for (; r != root.end() && !r->empty(); ++r, ++f)
        if (f == full.end() || *r != *f)
            return MakeError("font asset: " + relative.string() + " leaves the content folder");
    if (!std::filesystem::is_regular_file(full, ec))
        return MakeError("font asset: no font file " + relative.string());
    return OpenFile(full);
}

// OpenFile has refused a zero em, so the division holds. At 16 pixels with 2048 units per em, an
// ascender of 1536 becomes 12.
Font::Metrics Font::MetricsAt(float pixel_size) const {
    const float scale = pixel_size / static_cast<float>(units_per_em_);
    return {static_cast<float>(ascender_) * scale, static_cast<float>(descender_) * scale,
            static_cast<float>(height_) * scale};
}

}  // namespace engine
