/*
 * Lays out short texts with a real font and checks the resulting lines, glyphs and bounds:
 * wrapping, alignment, truncation, gradual reveal, right-to-left text and characters the font
 * lacks. Positions in the text are UTF-16 units, while the tests write UTF-8, so LineText converts
 * before it cuts a line out. Box sizes are mostly derived from Width or from the font's metrics,
 * which keeps the expected breaks independent of exact glyph sizes. The fixture fixes the current
 * locale for each test and restores it afterwards.
 */
#include "engine/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include "engine/text/Locale.h"

namespace engine {
namespace {

// A font that fails to open is recorded as a test failure and comes back as null; the callers pass
// the result on without checking it.
std::shared_ptr<const Font> Sans() {
    auto font = Font::System("DejaVuSans");
    EXPECT_TRUE(font) << font.message();
    return font ? font.value() : nullptr;
}

// The UTF-8 text of a line, trailing spaces and break included.
std::string LineText(std::string_view utf8, const TextLine& line) {
    // The substring taken below is a view into `text`, so `text` has to be a named variable that
    // outlives the conversion back to UTF-8.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    std::string out;
    text.tempSubStringBetween(static_cast<int32_t>(line.begin), static_cast<int32_t>(line.end))
        .toUTF8String(out);
    return out;
}

// Measures text with the default style apart from its size. Trailing spaces do not count, so "The
// quick " measures the same as "The quick".
float Width(std::string_view utf8, float size = 16) {
    TextStyle style;
    style.size = size;
    return TextLayout(Sans(), utf8, style).Bounds().width;
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the assertion, because TearDown runs even when SetUp fails and needs a
        // valid name to restore.
        saved_ = Locale::Current();
        ASSERT_TRUE(Locale::SetCurrent("en-US"));
    }
    void TearDown() override { ASSERT_TRUE(Locale::SetCurrent(saved_)); }
    std::string saved_;
};

TEST_F(TextLayoutTest, WrapsASentenceAtTheLastWordThatFits) {
    // The half unit added to each width below keeps rounding from pushing the last word out.
    const std::string sentence = "The quick brown fox jumps over the lazy dog near the river.";
    // Two widths: one that the first four words just fit, and a narrower one.
    const float widths[] = {Width("The quick brown fox") + 0.5f, Width("The quick") + 0.5f};
    // The space at a break belongs to the line it ends, though it adds nothing to that line's
    // width.
    const std::vector<std::string> first_lines = {"The quick brown fox ", "The quick "};
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(widths[w]);
        TextStyle style;
        style.width = widths[w];
        const TextLayout layout(Sans(), sentence, style);
        ASSERT_GE(layout.Lines().size(), 3u);
        EXPECT_EQ(LineText(sentence, layout.Lines()[0]), first_lines[w]);
        std::string joined;
        for (std::size_t l = 0; l < layout.Lines().size(); ++l) {
            const TextLine& line = layout.Lines()[l];
            const std::string text = LineText(sentence, line);
            joined += text;
            EXPECT_LE(line.width, style.width) << text;
            EXPECT_NEAR(line.width, Width(text), 0.01f) << text;
            EXPECT_FLOAT_EQ(line.x, 0);
            if (l + 1 < layout.Lines().size()) {
                // Greedy: the next line's first word would not have fitted.
                const std::string next = LineText(sentence, layout.Lines()[l + 1]);
                // `text` still ends in its space, so this measures the line as it would be with
                // one more word, such as "The quick brown fox jumps". On a last line without
                // spaces, find returns npos and substr takes the whole of it.
                EXPECT_GT(Width(text + next.substr(0, next.find(' '))), style.width) << text;
                EXPECT_EQ(text.back(), ' ');
            }
            // Every glyph of the line stands on its baseline, left to right, from the line's start.
            float pen = 0;
            for (std::uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
                const Glyph& glyph = layout.Glyphs()[g];
                EXPECT_EQ(glyph.line, l);
                EXPECT_FLOAT_EQ(glyph.y, line.baseline);
                // The pen adds up the advances afresh, so it may differ from the layout's own sum
                // by a rounding error.
                EXPECT_NEAR(glyph.x, pen, 0.01f);
                pen += glyph.advance;
            }
        }
        // The lines split the sentence without gaps or overlaps: a space lost at a break or a word
        // placed twice would show here.
        EXPECT_EQ(joined, sentence);
        const float line_height = Sans()->MetricsAt(16).line_height;
        EXPECT_FLOAT_EQ(layout.Lines()[1].baseline - layout.Lines()[0].baseline, line_height);
    }
}

TEST_F(TextLayoutTest, AlignsLinesInTheBoxAndDropsLinesBelowItWhenTruncating) {
    const std::string text = "one two three four five six seven eight nine ten";
    const Font::Metrics m = Sans()->MetricsAt(20);
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
        VerticalOverflow overflow;
        float line_spacing;
    };
    const Case cases[] = {
        {HorizontalAlign::Left, VerticalAlign::Top, VerticalOverflow::Overflow, 1},
        {HorizontalAlign::Center, VerticalAlign::Middle, VerticalOverflow::Overflow, 1},
        {HorizontalAlign::Right, VerticalAlign::Bottom, VerticalOverflow::Overflow, 1.5f},
        {HorizontalAlign::Right, VerticalAlign::Bottom, VerticalOverflow::Truncate, 1.5f},
        {HorizontalAlign::Center, VerticalAlign::Top, VerticalOverflow::Truncate, 1},
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.size = 20;
        style.width = Width("one two three", 20) + 1;
        // With spacing 1 the box is 2 line heights: two lines take 1 line height plus ascender and
        // descender, which fits, while three take 2 plus the same and do not. With spacing 1.5 the
        // box is 3 line heights; two lines take 1.5 plus ascender and descender, three take 3 plus
        // them.
        style.height = 2 * m.line_height * c.line_spacing;  // two lines, and not quite a third
        style.horizontal = c.h;
        style.vertical = c.v;
        style.vertical_overflow = c.overflow;
        style.line_spacing = c.line_spacing;
        const TextLayout layout(Sans(), text, style);
        const bool truncated = c.overflow == VerticalOverflow::Truncate;
        if (truncated)
            ASSERT_EQ(layout.Lines().size(), 2u);
        else
            ASSERT_GE(layout.Lines().size(), 3u);
        for (const TextLine& line : layout.Lines()) {
            // `line.width` leaves out the trailing space, so a right-aligned line ends with its
            // last word at the box's edge.
            const float expected_x = c.h == HorizontalAlign::Left    ? 0
                                     : c.h == HorizontalAlign::Right ? style.width - line.width
                                                                     : (style.width - line.width) / 2;
            EXPECT_NEAR(line.x, expected_x, 0.01f);
            EXPECT_NEAR(layout.Glyphs()[line.first_glyph].x, line.x, 0.01f);
        }
        const TextBounds b = layout.Bounds();
        // Line spacing stretches the steps between baselines, not the outer edges: two lines at
        // 1.5 give 1.5 line heights plus one ascender and one descender.
        const float block = static_cast<float>(layout.Lines().size() - 1) * m.line_height * c.line_spacing +
                            m.ascender + m.descender;
        EXPECT_NEAR(b.height, block, 0.01f);
        // When the lines overflow, the block is taller than the box and this goes negative for
        // Middle and Bottom, so the text sticks out above the box too.
        const float expected_top = c.v == VerticalAlign::Top      ? 0
                                   : c.v == VerticalAlign::Bottom ? style.height - block
                                                                  : (style.height - block) / 2;
        EXPECT_NEAR(b.y, expected_top, 0.01f);
        EXPECT_NEAR(layout.Lines()[0].baseline, expected_top + m.ascender, 0.01f);
        if (truncated) {
            EXPECT_LE(b.y + b.height, style.height + 0.01f);
            // Dropping a line must drop its glyphs as well, or text below the box would still be
            // drawn.
            for (const Glyph& g : layout.Glyphs())
                EXPECT_LT(g.begin, layout.Lines()[1].end);
        }
    }
}

TEST_F(TextLayoutTest, BreaksAtHardBreaksOnlyWhenNotWrapping) {
    const std::string text = "first line is long\nsecond\r\n\nlast\n";
    TextStyle style;
    style.width = 10;  // narrower than any word
    style.wrap = false;
    const TextLayout layout(Sans(), text, style);
    std::vector<std::string> lines;
    for (const TextLine& line : layout.Lines())
        lines.push_back(LineText(text, line));
    // "\r\n" counts as one break, and the final "\n" opens an empty fifth line.
    EXPECT_EQ(lines, (std::vector<std::string>{"first line is long\n", "second\r\n", "\n", "last\n", ""}));
    EXPECT_NEAR(layout.Lines()[0].width, Width("first line is long"), 0.01f);
    // The text is ASCII, so a glyph's UTF-16 position also indexes the UTF-8 string.
    for (const Glyph& g : layout.Glyphs())  // a break draws nothing
        EXPECT_TRUE(text[g.begin] != '\n' && text[g.begin] != '\r') << g.begin;

    style.wrap = true;  // each word on its own line, overflowing the box
    const TextLayout wrapped(Sans(), "first line", style);
    ASSERT_EQ(wrapped.Lines().size(), 2u);
    EXPECT_GT(wrapped.Lines()[0].width, style.width);

    // Empty text has no lines at all, unlike the empty line that follows a final break, and so no
    // height.
    const TextLayout empty(Sans(), "", style);
    EXPECT_TRUE(empty.Lines().empty());
    EXPECT_TRUE(empty.Glyphs().empty());
    EXPECT_EQ(empty.Bounds().height, 0);
}

TEST_F(TextLayoutTest, ARevealedPrefixKeepsEveryGlyphWhereTheWholeTextPutsIt) {
    // Centred and wrapped: laying out a prefix alone would move its words.
    const std::string text = "Halt! Who goes there, stranger? Name yourself.";
    TextStyle style;
    style.width = Width("Halt! Who goes") + 1;
    style.horizontal = HorizontalAlign::Center;
    const TextLayout layout(Sans(), text, style);
    ASSERT_GE(layout.Lines().size(), 3u);
    // Holds because the text is ASCII, one unit per byte.
    ASSERT_EQ(layout.Units(), text.size());
    EXPECT_TRUE(layout.Revealed(0).empty());
    EXPECT_EQ(layout.Revealed(layout.Units()).size(), layout.Glyphs().size());
    // Runs up to and including Units(), so both the empty and the full reveal are compared. A
    // glyph is due once its end is within the first `n` units.
    for (std::uint32_t n = 0; n <= layout.Units(); ++n) {
        std::vector<const Glyph*> expected;
        for (const Glyph& g : layout.Glyphs())
            if (g.end <= n) expected.push_back(&g);
        const auto shown = layout.Revealed(n);
        ASSERT_EQ(shown.size(), expected.size()) << n;
        for (const Glyph& g : shown) {
            // Looks for the glyph anywhere in the expected set, since the order of Revealed is not
            // what is tested. Positions are compared exactly: a revealed glyph keeps its place in
            // the full layout, with no tolerance for a second layout of the prefix.
            const auto same = std::find_if(expected.begin(), expected.end(), [&](const Glyph* e) {
                return e->begin == g.begin && e->id == g.id && e->x == g.x && e->y == g.y;
            });
            EXPECT_NE(same, expected.end()) << "unit " << n << " glyph at " << g.begin;
        }
    }
}

TEST_F(TextLayoutTest, ShowsACharacterOnlyOnceAllItsUnitsAndMarksAreTyped) {
    // U+1D11E is two UTF-16 units and has no glyph in the font; U+0301 is a combining acute accent.
    const std::string text = "x\U0001D11Ey e\u0301t";
    const TextLayout layout(Sans(), text, TextStyle{});
    // Units by position: x is 0, the pair 1 and 2, y 3, the space 4, e 5, its accent 6 and t 7.
    ASSERT_EQ(layout.Units(), 8u);  // x, pair, y, space, e, accent, t
    // Returns the distinct start positions of the glyphs shown. Duplicates are removed because a
    // letter and its mark may be drawn as two glyphs that share one start.
    auto ids_shown = [&](std::uint32_t n) {
        std::vector<std::uint32_t> begins;
        for (const Glyph& g : layout.Revealed(n))
            begins.push_back(g.begin);
        std::sort(begins.begin(), begins.end());
        begins.erase(std::unique(begins.begin(), begins.end()), begins.end());
        return begins;
    };
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(ids_shown(1), V({0}));
    EXPECT_EQ(ids_shown(2), V({0}));  // the pair's first unit alone shows nothing
    EXPECT_EQ(ids_shown(3), V({0, 1}));
    EXPECT_EQ(ids_shown(6), V({0, 1, 3, 4}));  // the letter waits for its accent
    EXPECT_EQ(ids_shown(7), V({0, 1, 3, 4, 5}));
    for (const Glyph& g : layout.Glyphs()) {
        if (g.begin == 1) {
            EXPECT_EQ(g.id, 0u) << "drawn as the missing glyph";
            EXPECT_EQ(g.end, 3u);
            EXPECT_GT(g.advance, 0);
        }
        if (g.begin == 5) {
            // The glyph for the letter covers units 5 and 6, which is what holds it back while
            // just 6 units are revealed.
            EXPECT_EQ(g.end, 7u);
        }
    }
}

TEST_F(TextLayoutTest, ShapesArabicRightToLeft) {
    const std::string word = "\u0645\u0631\u062D\u0628\u0627";  // marhaba
    const TextLayout layout(Sans(), word, TextStyle{});
    ASSERT_EQ(layout.Glyphs().size(), 5u);
    // The first letter stands rightmost; each later one to its left.
    std::vector<Glyph> logical(layout.Glyphs().begin(), layout.Glyphs().end());
    // Glyphs are sorted back into reading order, because a right-to-left line need not store them
    // that way. With one glyph per letter, as asserted above, `logical[i]` is then letter i.
    std::sort(logical.begin(), logical.end(),
              [](const Glyph& a, const Glyph& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < logical.size(); ++i)
        EXPECT_LT(logical[i].x, logical[i - 1].x) << i;
    for (const Glyph& g : logical)
        EXPECT_NE(g.id, 0u);
    // Joined: the first letter takes its initial form, not the glyph it has standing alone.
    const TextLayout alone(Sans(), "\u0645", TextStyle{});
    ASSERT_EQ(alone.Glyphs().size(), 1u);
    EXPECT_NE(logical[0].id, alone.Glyphs()[0].id);

    // In left-to-right text the Arabic word stands after the Latin one, still read right to left;
    // in right-to-left text, the other way round.
    const TextLayout mixed(Sans(), "abc " + word, TextStyle{});
    const TextLayout rtl(Sans(), word + " abc", TextStyle{});
    auto x_of = [](const TextLayout& l, std::uint32_t begin) {
        for (const Glyph& g : l.Glyphs())
            if (g.begin == begin) return g.x;
        return -1.0f;
    };
    EXPECT_LT(x_of(mixed, 0), x_of(mixed, 4));
    EXPECT_GT(x_of(mixed, 4), x_of(mixed, 5));
    EXPECT_GT(x_of(rtl, 0), x_of(rtl, 6));
    // Rules out the -1 that `x_of` gives for a missing glyph, which would have satisfied the check
    // before it.
    EXPECT_GE(x_of(rtl, 6), 0);
    EXPECT_NEAR(rtl.Bounds().width, Width(word + " abc"), 0.01f);

    // Wrapped, each line's ink (its trailing spaces aside) lies within the line's extent.
    const std::string long_text = word + " " + word + " abc " + word + " " + word;
    TextStyle style;
    // Wide enough for the first three words, so the fourth starts the second line and the text
    // wraps exactly once.
    style.width = Width(word + " " + word + " abc") + 1;
    style.horizontal = HorizontalAlign::Right;
    const TextLayout wrapped(Sans(), long_text, style);
    ASSERT_EQ(wrapped.Lines().size(), 2u);
    for (const TextLine& line : wrapped.Lines()) {
        EXPECT_NEAR(line.x + line.width, style.width, 0.01f);
        for (std::uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
            const Glyph& glyph = wrapped.Glyphs()[g];
            // The glyph of the space that ends a wrapped line may lie outside the line's extent,
            // so it is skipped. The last line ends in a letter and has every glyph checked.
            if (LineText(long_text, line).back() == ' ' && glyph.end == line.end) continue;
            EXPECT_GE(glyph.x, line.x - 0.01f) << glyph.begin;
            EXPECT_LE(glyph.x + glyph.advance, line.x + line.width + 0.01f) << glyph.begin;
        }
    }
}

TEST_F(TextLayoutTest, BreaksBetweenIdeographsDrawnAsTheMissingGlyph) {
    const std::string text = "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059";  // eight ideographs and kana
    TextStyle style;
    const float one = TextLayout(Sans(), "\u65E5", style).Glyphs()[0].advance;
    // Room for three characters but not four, so eight of them break as 3, 3 and 2 although the
    // text has no spaces.
    style.width = 3 * one + 0.5f;
    const TextLayout layout(Sans(), text, style);
    std::vector<std::uint32_t> starts;
    for (const TextLine& line : layout.Lines())
        starts.push_back(line.begin);
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 3, 6}));
    ASSERT_EQ(layout.Glyphs().size(), 8u);
    for (const Glyph& g : layout.Glyphs()) {
        EXPECT_EQ(g.id, 0u);
        EXPECT_FLOAT_EQ(g.advance, one);
    }
}

TEST_F(TextLayoutTest, InvalidBytesShowAsOneReplacementEach) {
    // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
    const std::string text =
        "a\xFF"
        "b";
    const TextLayout layout(Sans(), text, TextStyle{});
    // The invalid byte becomes a single unit between the letters, which puts "b" at position 2.
    EXPECT_EQ(layout.Units(), 3u);
    ASSERT_EQ(layout.Glyphs().size(), 3u);
    EXPECT_EQ(layout.Glyphs()[2].begin, 2u);
}

}  // namespace
}  // namespace engine
