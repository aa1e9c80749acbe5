#pragma once
// A text laid out once, whole: shaped by HarfBuzz run by run, wrapped at ICU's line-break
// opportunities, aligned in a box. A label that types its text out lays out the whole text once and
// then reveals a prefix (Revealed), so nothing moves while it types.
//
// Coordinates: the box's top-left corner is the origin and y grows downward; a glyph's position is
// its pen x and its baseline y, in pixels. The text is shown as written (no markup). Characters the
// font has no glyph for lay out as its missing glyph (glyph 0) with that glyph's advance.
//
// Runs: the text is cut into runs of one script (characters common to all scripts, such as spaces,
// digits and punctuation, join the run they stand in); HarfBuzz guesses each run's direction,
// script and language. A line's runs are placed left to right in text order when the text's first
// strong character is left to right, right to left otherwise; within a run the glyphs come in
// HarfBuzz's visual order, so Arabic and Hebrew read right to left. This is not the full
// bidirectional algorithm (numbers inside right-to-left text, nested embeddings).
//
// Lines: wrapped at ICU's line-break opportunities for the current locale (between words, after
// hyphens, between ideographs) and broken at hard breaks (\n, \r\n, U+2028...). Spaces at the end of
// a line take no width. A word wider than the box stands alone on its line and overflows it
// sideways. The text is shaped whole, once; wrapping does not shape the pieces again.
//
// Height: with VerticalOverflow::Overflow every line is laid out, and the lines that do not fit go
// on past the box's bottom; with Truncate, the lines whose descent does not fit the height are
// dropped (and their glyphs with them), and the lines that are kept are aligned as if they were all.
// A height of 0 or less means no limit, as does a width of 0 or less.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/text/Font.h"

namespace engine {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
enum class VerticalOverflow { Overflow, Truncate };

struct TextStyle {
    float size = 16;  // pixels per em
    float width = 0;  // the box; 0 or less: no limit
    float height = 0;
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    float line_spacing = 1;  // times the font's line height
    bool wrap = true;        // false: only hard breaks end a line
    VerticalOverflow vertical_overflow = VerticalOverflow::Overflow;
};

struct Glyph {
    std::uint32_t id = 0;  // the font's glyph index; 0 is its missing glyph
    float x = 0;           // pen position
    float y = 0;           // baseline
    float advance = 0;
    std::uint32_t begin = 0;  // the UTF-16 units of the text this glyph shows: [begin, end)
    std::uint32_t end = 0;
    std::uint32_t line = 0;
};

struct TextLine {
    std::uint32_t begin = 0;  // UTF-16 units of the text, hard break and trailing spaces included
    std::uint32_t end = 0;
    std::uint32_t first_glyph = 0;  // the line's glyphs in Glyphs(), left to right
    std::uint32_t glyph_count = 0;
    float x = 0;      // left edge of the line's ink advance
    float width = 0;  // trailing spaces excluded
    float baseline = 0;
};

struct TextBounds {
    float x = 0, y = 0, width = 0, height = 0;
};

class TextLayout {
public:
    TextLayout() = default;
    /// Lays out `utf8` (invalid bytes show as U+FFFD, one unit each) with `font` in `style`'s box.
    TextLayout(std::shared_ptr<const Font> font, std::string_view utf8, const TextStyle& style);

    /// Every glyph, line by line, each line left to right.
    std::span<const Glyph> Glyphs() const { return glyphs_; }
    std::span<const TextLine> Lines() const { return lines_; }
    /// The box the laid-out lines take: from the top of the first line to the bottom of the last, and
    /// from the leftmost to the rightmost line's edge. Empty text gives an empty box at the origin.
    TextBounds Bounds() const { return bounds_; }
    /// The length of the text in UTF-16 units (what a typing label counts).
    std::uint32_t Units() const { return units_; }

    /// The glyphs of the first `units` UTF-16 units, where the whole text puts them. A glyph is shown
    /// once all the units it came from are: a character of two units (a surrogate pair) appears with
    /// its second unit, and a letter waits for the combining marks that follow it, since HarfBuzz
    /// may draw the letter and its marks as one glyph and the letter must not change shape as it is
    /// typed. Allocates nothing; the order is the order glyphs appear in, not line order.
    std::span<const Glyph> Revealed(std::uint32_t units) const;

private:
    std::vector<Glyph> glyphs_;
    std::vector<Glyph> by_reveal_;  // the same glyphs ordered by `end`
    std::vector<TextLine> lines_;
    TextBounds bounds_;
    std::uint32_t units_ = 0;
};

}  // namespace engine
