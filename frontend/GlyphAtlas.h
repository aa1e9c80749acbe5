#pragma once
// The glyphs labels draw, rasterised by FreeType into single-channel (coverage) pages, GL-free: the
// window's device uploads what each frame added. A glyph is kept per font, glyph index and pixel
// size, the size rounded to a quarter pixel, and rasterised unhinted at that size, so its ink
// matches the layout's unhinted advances at any size.
//
// Pages are kPageSize square, packed in shelves (rows as high as their tallest glyph, a new row when
// a glyph does not fit the current one), with a pixel of space around each glyph. A glyph that fits
// no page opens a new one; once a frame ends with more than kMaxPages pages, the next frame starts
// from empty pages and packs again only what it draws (a screen of text needs one page; many sizes
// or scripts at once need more, and memory stays bounded).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class Font;
}

namespace frontend {

class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 4;

    /// Where a rasterised glyph is. `left` and `top` place its bitmap from the pen on the baseline:
    /// `left` pixels right and `top` pixels up to its first row. An empty glyph (a space) has no
    /// pixels (width or height 0) and draws nothing.
    struct Entry {
        int page = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
    };
    /// The rows and columns of a page that changed since the uploader last took them.
    struct Dirty {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };
    struct Page {
        std::vector<std::uint8_t> pixels;  // kPageSize rows of kPageSize, the first row the top
        Dirty dirty;
    };

    GlyphAtlas() = default;
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// The pixel size glyphs of `pixel_size` are rasterised at.
    static float RoundedSize(float pixel_size);

    /// The glyph, rasterised the first time it is asked for. nullptr when it cannot be drawn: no
    /// face, FreeType refused it, or it is larger than a page.
    const Entry* Find(const std::shared_ptr<const engine::Font>& font, std::uint32_t glyph, float pixel_size);

    /// At the start of a frame: starts over with empty pages when the last frame left too many.
    void BeginFrame();

    const std::vector<Page>& pages() const { return pages_; }
    /// Forgets what changed on page `index` (the uploader took it).
    void TakeDirty(int index) { pages_[static_cast<std::size_t>(index)].dirty = {}; }
    /// Bumped by every start from empty pages: the uploader drops its own copies of the pages.
    std::uint64_t generation() const { return generation_; }
    /// Glyphs rasterised in all (each once while it stays in the atlas).
    long rasterised() const { return rasterised_; }

private:
    struct Key {
        const engine::Font* font;
        std::uint32_t glyph;
        std::uint32_t quarter_pixels;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<const void*>()(k.font);
            h ^= (static_cast<std::size_t>(k.glyph) << 20) + static_cast<std::size_t>(k.quarter_pixels) +
                 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h;
        }
    };
    struct Shelf {
        int y;
        int height;
        int x;  // where the next glyph goes
    };

    bool Place(int width, int height, int& page, int& x, int& y);
    void Reset();

    std::unordered_map<Key, Entry, KeyHash> entries_;
    // Keeps every font with glyphs here alive, so that no other font can come to its address.
    std::vector<std::shared_ptr<const engine::Font>> fonts_;
    std::vector<Page> pages_;
    std::vector<std::vector<Shelf>> shelves_;  // of each page
    std::uint64_t generation_ = 0;
    long rasterised_ = 0;
};

}  // namespace frontend
