/*
 * Renders glyphs with FreeType and packs their coverage bitmaps into square pages in memory. Find
 * returns a stored entry, or renders the glyph, has Place choose a spot, copies the rows in and
 * widens the page's dirty rectangle. Entry pointers and page positions stay valid until BeginFrame
 * starts over. pages_ and shelves_ share their indices, so they must grow and be cleared together.
 */
#include "frontend/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/text/Font.h"

namespace frontend {

namespace {
constexpr int kGap = 1;  // empty pixels around each glyph, so that neighbours never bleed in
}

float GlyphAtlas::RoundedSize(float pixel_size) {
    // Must round as Find does, so that callers scale from the size really rendered: 13.3 * 4 =
    // 53.2, rounded to 53, gives 13.25. Zero and negative sizes become 0.25.
    return static_cast<float>(std::max(1L, std::lround(pixel_size * 4))) / 4;
}

void GlyphAtlas::BeginFrame() {
    // Place adds pages without checking kMaxPages, so a frame may pass the limit; pages are
    // dropped only here, between frames.
    if (static_cast<int>(pages_.size()) > kMaxPages) Reset();
}

void GlyphAtlas::Reset() {
    entries_.clear();
    fonts_.clear();
    pages_.clear();
    shelves_.clear();
    ++generation_;
}

bool GlyphAtlas::Place(int width, int height, int& page, int& x, int& y) {
    const int w = width + kGap;
    const int h = height + kGap;
    if (w > kPageSize || h > kPageSize) return false;
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        std::vector<Shelf>& shelves = shelves_[p];
        // The lowest shelf it fits that is not much taller than it, so small glyphs do not fill
        // the rows of large ones.
        for (Shelf& s : shelves) {
            // A glyph with h = 20 takes shelves 20 to 32 high (20 + 10 + 2).
            if (s.height >= h && s.height <= h + h / 2 + 2 && s.x + w <= kPageSize) {
                page = static_cast<int>(p);
                x = s.x;
                y = s.y;
                s.x += w;
                return true;
            }
        }
        const int top = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
        if (top + h <= kPageSize) {
            shelves.push_back({top, h, w});
            page = static_cast<int>(p);
            x = 0;
            y = top;
            return true;
        }
    }
    pages_.emplace_back();
    // Zeroed, so the gaps between glyphs read as no coverage.
    pages_.back().pixels.assign(static_cast<std::size_t>(kPageSize) * kPageSize, 0);
    shelves_.emplace_back();
    shelves_.back().push_back({0, h, w});
    page = static_cast<int>(pages_.size() - 1);
    x = 0;
    y = 0;
    return true;
}

const GlyphAtlas::Entry* GlyphAtlas::Find(const std::shared_ptr<const engine::Font>& font,
                                          std::uint32_t glyph, float pixel_size) {
    if (!font) return nullptr;
    const auto quarters = static_cast<std::uint32_t>(std::max(1L, std::lround(pixel_size * 4)));
    const Key key{font.get(), glyph, quarters};
    if (auto it = entries_.find(key); it != entries_.end()) return &it->second;

    FT_Face face = font->Face();
    if (!face) return nullptr;
    // 26.6 fixed point at 72 dpi: points are pixels, and a quarter pixel is 16.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(quarters) * 16, 72, 72) != 0) return nullptr;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
        return nullptr;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0) return nullptr;

    Entry e;
    e.width = static_cast<int>(bitmap.width);
    e.height = static_cast<int>(bitmap.rows);
    e.left = face->glyph->bitmap_left;
    e.top = face->glyph->bitmap_top;
    if (e.width > 0 && e.height > 0) {
        if (!Place(e.width, e.height, e.page, e.x, e.y)) return nullptr;
        // Taken after Place, which may grow pages_ and move its elements.
        Page& page = pages_[static_cast<std::size_t>(e.page)];
        for (int row = 0; row < e.height; ++row) {
            // Rows are pitch bytes apart, which can be more than the width.
            const unsigned char* from = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            std::memcpy(
                &page.pixels[static_cast<std::size_t>(e.y + row) * kPageSize + static_cast<std::size_t>(e.x)],
                from, static_cast<std::size_t>(e.width));
        }
        Dirty& d = page.dirty;
        // An empty rectangle is replaced, not merged, or its zeros would stretch the area to the
        // page's corner.
        if (d.empty()) {
            d = {e.x, e.y, e.x + e.width, e.y + e.height};
        } else {
            d.x0 = std::min(d.x0, e.x);
            d.y0 = std::min(d.y0, e.y);
            d.x1 = std::max(d.x1, e.x + e.width);
            d.y1 = std::max(d.y1, e.y + e.height);
        }
    }
    // Reached only on success: a glyph that failed is not stored and is tried again at the next
    // call.
    if (std::find(fonts_.begin(), fonts_.end(), font) == fonts_.end()) fonts_.push_back(font);
    ++rasterised_;
    return &entries_.emplace(key, e).first->second;
}

}  // namespace frontend
