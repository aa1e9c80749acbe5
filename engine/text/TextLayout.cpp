/*
 * Turns UTF-8 text into placed glyphs: the constructor converts it to UTF-16, cuts it into script
 * runs, shapes these, breaks the text into lines and places what is left of them in the box. Text
 * positions are UTF-16 unit indexes throughout, and they tie the steps together: shaped glyphs,
 * the running sum of advances and the lines all refer to units. The working arrays belong to a
 * scratch object of the thread, which the next layout on that thread overwrites. A second glyph
 * list, ordered by where each glyph's text ends, answers how much shows after a given number of
 * units.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <memory>

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "engine/text/Locale.h"

namespace engine {
namespace {

// A stretch [begin, end) of the text that is shaped in one call. The glyph range is filled in
// after shaping, and backward records that its clusters descend.
struct Run {
    std::uint32_t begin = 0, end = 0;
    std::uint32_t first_glyph = 0, end_glyph = 0;  // in Scratch::shaped
    bool backward = false;
};

// A glyph in its run's visual order, already scaled to pixels but not yet placed. [begin, end) are
// the units it shows; glyphs of one cluster share the same range.
struct Shaped {
    std::uint32_t id = 0;
    float advance = 0, x_offset = 0, y_offset = 0;
    std::uint32_t begin = 0, end = 0;
    std::uint32_t run = 0;
};

// What each layout on a thread reuses: HarfBuzz's buffer and ICU's line-break iterator (made again
// only when the locale changes), so a layout allocates only its result and its text.
struct Scratch {
    hb_buffer_t* buffer = hb_buffer_create();
    std::unique_ptr<icu::BreakIterator> breaks;
    std::uint64_t locale_version = ~std::uint64_t{0};
    std::vector<Run> runs;
    std::vector<Shaped> shaped;
    std::vector<double> prefix;  // advance of the text's first i units
    ~Scratch() { hb_buffer_destroy(buffer); }

    icu::BreakIterator* Breaks() {
        // If ICU cannot make an iterator, breaks stays null, so the next layout tries again and
        // the caller must cope with null.
        if (!breaks || locale_version != Locale::Version()) {
            UErrorCode status = U_ZERO_ERROR;
            breaks.reset(icu::BreakIterator::createLineInstance(Locale::Icu(), status));
            if (U_FAILURE(status)) breaks.reset();
            locale_version = Locale::Version();
        }
        return breaks.get();
    }
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

bool IsHardBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool IsNeutralScript(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// Runs of one script; characters of no script of their own stay in the run they stand in.
void CutRuns(const UChar* s, std::uint32_t length, std::vector<Run>& runs) {
    runs.clear();
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    hb_script_t current = HB_SCRIPT_COMMON;
    std::uint32_t begin = 0;
    // Neutral characters at the start join the first real script. Two Latin letters, a comma, a
    // space and three Cyrillic letters give the runs [0, 4) and [4, 7).
    for (std::uint32_t i = 0; i < length;) {
        const std::uint32_t at = i;
        UChar32 c;
        U16_NEXT(s, i, length, c);
        const hb_script_t script = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
        if (IsNeutralScript(script)) continue;
        if (IsNeutralScript(current)) {
            current = script;
        } else if (script != current) {
            runs.push_back({begin, at, 0, 0, false});
            begin = at;
            current = script;
        }
    }
    if (length > begin) runs.push_back({begin, length, 0, 0, false});
}

// The first strongly directional character decides; digits, spaces and punctuation are passed
// over, and text without a strong character counts as left to right.
bool StartsRightToLeft(const UChar* s, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(s, i, length, c);
        const UCharDirection d = u_charDirection(c);
        if (d == U_LEFT_TO_RIGHT) return false;
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
    return false;
}

}  // namespace

TextLayout::TextLayout(std::shared_ptr<const Font> font, std::string_view utf8, const TextStyle& style) {
    if (!font) return;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    const UChar* s = text.getBuffer();
    const auto length = static_cast<std::uint32_t>(text.length());
    units_ = length;
    if (length == 0) return;

    Scratch& scratch = ThreadScratch();
    // The shaper works in font units: at size 24 and 2048 units per em, an advance of 1024 becomes
    // 12 pixels.
    const float scale = style.size / static_cast<float>(font->UnitsPerEm());

    // Shaping, run by run, each run with the whole text around it as context.
    CutRuns(s, length, scratch.runs);
    scratch.shaped.clear();
    for (std::uint32_t r = 0; r < scratch.runs.size(); ++r) {
        const Run run = scratch.runs[r];
        hb_buffer_t* buffer = scratch.buffer;
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the run as a window into it, so clusters come back as
        // indexes into the whole text and can be compared across runs.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(s), static_cast<int>(length),
                            run.begin, static_cast<int>(run.end - run.begin));
        // Clearing the buffer also dropped the previous run's script and direction, so they are
        // worked out afresh from this run's characters, which must already be in the buffer.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font->Shaper(), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // A glyph shows the units from its cluster up to the run's next cluster. HarfBuzz keeps a
        // run's clusters in order (descending when it runs backward), so one pass from the logical
        // end finds each glyph's end.
        const bool backward = HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer));
        const auto first = static_cast<std::uint32_t>(scratch.shaped.size());
        // In a forward run [0, 4) with clusters 0, 1, 1, 3, the pass from the last glyph gives the
        // ends 4, 3, 3, 1: next_end moves only when the cluster changes, so glyphs of one cluster
        // get the same end.
        std::uint32_t next_end = run.end, later = run.end;
        scratch.shaped.resize(first + count);
        for (unsigned k = 0; k < count; ++k) {
            const unsigned g = backward ? k : count - 1 - k;
            const std::uint32_t begin = info[g].cluster;
            if (begin != later) next_end = later;
            later = begin;
            scratch.shaped[first + g] = {info[g].codepoint,
                                         static_cast<float>(pos[g].x_advance) * scale,
                                         static_cast<float>(pos[g].x_offset) * scale,
                                         static_cast<float>(pos[g].y_offset) * scale,
                                         begin,
                                         next_end,
                                         r};
        }
        // A line break is no glyph.
        scratch.shaped.erase(std::remove_if(scratch.shaped.begin() + first, scratch.shaped.end(),
                                            [&](const Shaped& g) {
                                                UChar32 c;
                                                U16_GET(s, 0, g.begin, length, c);
                                                return IsHardBreak(c);
                                            }),
                             scratch.shaped.end());
        // Recorded after the line breaks are removed, since the removal shifts the glyphs behind
        // them; the ranges of earlier runs are untouched.
        scratch.runs[r].first_glyph = first;
        scratch.runs[r].end_glyph = static_cast<std::uint32_t>(scratch.shaped.size());
        scratch.runs[r].backward = backward;
    }

    // Widths of stretches of the text, from each unit's share of the advances.
    std::vector<double>& prefix = scratch.prefix;
    // A glyph's whole advance is booked on the first unit of its cluster. Advances 5 and 7 at
    // units 0 and 2 of a three-unit text sum up to 0, 5, 5, 12, and the width of [a, b) is
    // prefix[b] - prefix[a].
    prefix.assign(length + 1, 0.0);
    for (const Shaped& g : scratch.shaped)
        prefix[g.begin + 1] += g.advance;
    for (std::uint32_t i = 0; i < length; ++i)
        prefix[i + 1] += prefix[i];
    // Stops at begin, so a line of nothing but spaces has zero width.
    auto trimmed_end = [&](std::uint32_t begin, std::uint32_t end) {
        while (end > begin && (u_isWhitespace(s[end - 1]) || IsHardBreak(s[end - 1])))
            --end;
        return end;
    };
    auto width_of = [&](std::uint32_t begin, std::uint32_t end) {
        return static_cast<float>(prefix[trimmed_end(begin, end)] - prefix[begin]);
    };

    // Lines: greedy, at the last break opportunity that still fits.
    auto add_line = [&](std::uint32_t begin, std::uint32_t end) {
        TextLine line;
        line.begin = begin;
        line.end = end;
        line.width = width_of(begin, end);
        lines_.push_back(line);
    };
    const bool limit = style.wrap && style.width > 0;
    // last_fit is the latest break opportunity passed. With units 10 wide and a limit of 70, "aaa
    // bbb ccc" has opportunities at 4, 8 and 11: [0, 8) measures 70 without its trailing space and
    // fits, [0, 11) does not, so the lines are [0, 8) and [8, 11).
    std::uint32_t line_begin = 0, last_fit = 0;
    bool ended_hard = false;
    if (icu::BreakIterator* breaks = scratch.Breaks()) {
        breaks->setText(text);
        for (int32_t b = breaks->next(); b != icu::BreakIterator::DONE; b = breaks->next()) {
            const auto at = static_cast<std::uint32_t>(b);
            const int32_t status = breaks->getRuleStatus();
            // Without an earlier opportunity inside the line there is nowhere to cut, so a word
            // wider than the box stays whole and overflows.
            if (limit && last_fit > line_begin && width_of(line_begin, at) > style.width) {
                add_line(line_begin, last_fit);
                line_begin = last_fit;
            }
            ended_hard = status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT;
            // Tested after the width, because the stretch before a hard break may itself need
            // wrapping and then closes two lines.
            if (ended_hard) {
                add_line(line_begin, at);
                line_begin = at;
            }
            last_fit = at;
        }
        // The iterator keeps a reference to the text, which dies with this constructor.
        static const icu::UnicodeString none;
        breaks->setText(none);
    }
    // Adds the rest of the text, or an empty last line when the text ends in a hard break. With no
    // iterator the whole text becomes one line here.
    if (line_begin < length || ended_hard) add_line(line_begin, length);

    // Vertical placement.
    const Font::Metrics metrics = font->MetricsAt(style.size);
    const float line_height = metrics.line_height * style.line_spacing;
    auto block_height = [&](std::size_t n) {
        return n == 0 ? 0.0f : static_cast<float>(n - 1) * line_height + metrics.ascender + metrics.descender;
    };
    // Drops lines that do not fit whole, possibly all of them. This comes before alignment, so the
    // box is shared out among the kept lines only.
    if (style.vertical_overflow == VerticalOverflow::Truncate && style.height > 0) {
        std::size_t keep = 0;
        while (keep < lines_.size() && block_height(keep + 1) <= style.height)
            ++keep;
        lines_.resize(keep);
    }
    const float block = block_height(lines_.size());
    float top = 0;
    // top goes negative when the block is taller than the box: Middle then overflows at both ends,
    // Bottom upward.
    if (style.height > 0 && style.vertical == VerticalAlign::Middle) top = (style.height - block) / 2;
    if (style.height > 0 && style.vertical == VerticalAlign::Bottom) top = style.height - block;

    // Horizontal placement: in the box, or in the widest line when there is no width.
    float box_width = style.width;
    if (box_width <= 0)
        for (const TextLine& line : lines_)
            box_width = std::max(box_width, line.width);
    const bool rtl = StartsRightToLeft(s, length);
    glyphs_.reserve(scratch.shaped.size());
    for (std::uint32_t l = 0; l < lines_.size(); ++l) {
        TextLine& line = lines_[l];
        line.baseline = top + metrics.ascender + static_cast<float>(l) * line_height;
        switch (style.horizontal) {
            case HorizontalAlign::Left:
                line.x = 0;
                break;
            case HorizontalAlign::Center:
                line.x = (box_width - line.width) / 2;
                break;
            case HorizontalAlign::Right:
                line.x = box_width - line.width;
                break;
        }
        line.first_glyph = static_cast<std::uint32_t>(glyphs_.size());
        // Trailing spaces take no width: they stand at the line's end, after its ink, whatever run
        // they belong to (at the left of a right-to-left line).
        const std::uint32_t ink_end = trimmed_end(line.begin, line.end);
        // With trailing spaces 6 wide and line.x at 40, a right-to-left line starts its pen at 34,
        // so the spaces fill 34 to 40 and the ink begins at 40.
        float pen = rtl ? line.x - static_cast<float>(prefix[line.end] - prefix[ink_end]) : line.x;
        const auto runs = static_cast<std::uint32_t>(scratch.runs.size());
        auto place = [&](bool trailing) {
            for (std::uint32_t k = 0; k < runs; ++k) {
                // Glyphs within a run are already in visual order; only the order of the runs is
                // reversed, which puts the first run of the text rightmost.
                const std::uint32_t r = rtl ? runs - 1 - k : k;
                const Run run = scratch.runs[r];
                if (run.end <= line.begin || run.begin >= line.end) continue;
                // The line's glyphs of the run are one stretch of it, in cluster order.
                const auto begin = scratch.shaped.begin() + run.first_glyph,
                           end = scratch.shaped.begin() + run.end_glyph;
                // Skips the glyphs that belong to lines after this one in a backward run, or
                // before it in a forward one. The binary search relies on the run's clusters
                // staying in order.
                auto from = std::partition_point(begin, end, [&](const Shaped& g) {
                    return run.backward ? g.begin >= line.end : g.begin < line.begin;
                });
                for (auto g = from; g != end && g->begin >= line.begin && g->begin < line.end; ++g) {
                    if ((g->begin >= ink_end) != trailing) continue;
                    // HarfBuzz's y offset grows upward and the layout's y downward, hence the
                    // subtraction. The end is clipped because a cluster may reach past the line's
                    // break.
                    glyphs_.push_back({g->id, pen + g->x_offset, line.baseline - g->y_offset, g->advance,
                                       g->begin, std::min(g->end, line.end), l});
                    pen += g->advance;
                }
            }
        };
        // Both passes move the same pen, so their order sets the places: spaces first in
        // right-to-left text, ink first otherwise.
        place(rtl);
        place(!rtl);
        line.glyph_count = static_cast<std::uint32_t>(glyphs_.size()) - line.first_glyph;
    }

    if (!lines_.empty()) {
        float left = lines_.front().x, right = lines_.front().x + lines_.front().width;
        for (const TextLine& line : lines_) {
            left = std::min(left, line.x);
            right = std::max(right, line.x + line.width);
        }
        bounds_ = {left, top, right - left, block};
    }
    // Drawing order differs from text order in right-to-left text, so the reveal needs its own
    // list. The stable sort keeps glyphs with equal ends in drawing order.
    by_reveal_ = glyphs_;
    auto by_end = [](const Glyph& a, const Glyph& b) { return a.end < b.end; };
    if (!std::is_sorted(by_reveal_.begin(), by_reveal_.end(), by_end))
        std::stable_sort(by_reveal_.begin(), by_reveal_.end(), by_end);
}

// Gives the glyphs whose text lies wholly within the first `units` units: with ends 1, 3, 3, 4,
// two units show one glyph and three show three, so a ligature appears only when complete. The
// span points into this layout and must not outlive it.
std::span<const Glyph> TextLayout::Revealed(std::uint32_t units) const {
    const auto shown = std::upper_bound(by_reveal_.begin(), by_reveal_.end(), units,
                                        [](std::uint32_t n, const Glyph& g) { return n < g.end; });
    return {by_reveal_.data(), static_cast<std::size_t>(shown - by_reveal_.begin())};
}

}  // namespace engine
