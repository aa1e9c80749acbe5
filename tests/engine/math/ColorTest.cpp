/*
 * Pins down how colours are parsed from hex text, blended, named and printed. Parsing returns an
 * optional, so accepted forms are compared by value and refused ones against an empty result.
 * Components are floats where 1 is full intensity, and alpha is 1 unless it is given.
 */
#include "engine/math/Color.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string_view>

namespace engine {
namespace {

TEST(Color, FromHexParsesSixAndEightDigitForms) {
    struct Case {
        std::string_view text;
        Color expected;
    };
    // Each digit pair is divided by 255, so 0x33 = 51 becomes 0.2. Six digits leave alpha at 1,
    // and a fourth pair sets it: 0x80 gives 128 / 255. Letter case does not matter.
    const Case cases[] = {
        {"#FF0000", Color::Red()},
        {"#000000", Color::Black()},
        {"#ffffff", Color::White()},
        {"#336699", {0.2f, 0.4f, 0.6f, 1}},
        {"#aBcDeF", {0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 1}},
        {"#00FF0080", {0, 1, 0, 128 / 255.0f}},
        {"#00000000", Color::Clear()},
        {"#12345678", {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0x78 / 255.0f}},
    };
    for (const Case& c : cases) {
        const std::optional<Color> parsed = Color::FromHex(c.text);
        // The assertion stops the test here on a refusal, because the next line dereferences the
        // optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(Color, FromHexRefusesEverythingElse) {
    // These near misses cover wrong lengths, a missing or doubled hash, surrounding spaces and
    // non-hex letters. The sign and the 0x prefix matter because general number parsers may accept
    // them.
    for (const std::string_view text :
         {"", "#", "FF0000", "FF0000FF", "#FF000", "#FF00000", "#FF0000F", "#FF0000FF00", " #FF0000",
          "#FF0000 ", "#GG0000", "#ff00zz", "#-10000", "#0x1234", "##FF0000"}) {
        EXPECT_EQ(Color::FromHex(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(Color, LerpBlendsEveryChannelWithTClamped) {
    const Color from{0, 0.2f, 1, 0};
    const Color to{1, 0.6f, 0, 1};
    const Color mid = Color::Lerp(from, to, 0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.g, 0.4f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    // A t outside 0 to 1 must give the endpoint itself, with no extrapolation past it.
    EXPECT_EQ(Color::Lerp(from, to, 7), to);
    EXPECT_EQ(Color::Lerp(from, to, -1), from);
}

TEST(Color, NamedColoursAndAlpha) {
    EXPECT_EQ(Color{}, Color::Black()) << "a default colour is opaque black";
    EXPECT_EQ(Color::Clear().a, 0.0f);
    EXPECT_EQ(Color::White().WithAlpha(0.25f), (Color{1, 1, 1, 0.25f}));
    EXPECT_NE(Color::Red(), Color::Green());
    EXPECT_EQ(Color::Blue(), (Color{0, 0, 1, 1}));
    EXPECT_EQ(Color::Gray(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(Color::Yellow().r, 1.0f);
    EXPECT_EQ(Color::Yellow().a, 1.0f);
}

TEST(Color, Prints) {
    std::ostringstream out;
    out << Color{1, 0.5f, 0, 0.25f};
    EXPECT_EQ(out.str(), "RGBA(1, 0.5, 0, 0.25)");
}

}  // namespace
}  // namespace engine
