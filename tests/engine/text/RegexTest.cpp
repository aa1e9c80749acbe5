/*
 * Each test compiles a pattern into a Regex and searches UTF-8 text with Find, which fills a Span
 * of byte offsets; one shared helper walks a whole text and collects the matches.
 */
#include "engine/text/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine {
namespace {

std::vector<std::string> All(const Regex& re, std::string_view text) {
    std::vector<std::string> found;
    Regex::Span m;
    // An empty match ends where it begins, so the next search starts one byte further on;
    // restarting at its end could find it for ever.
    for (std::size_t at = 0; re.Find(text, at, m); at = m.end > m.begin ? m.end : m.end + 1)
        found.emplace_back(text.substr(m.begin, m.end - m.begin));
    return found;
}

TEST(RegexTest, FindsMatchesLeftToRightWithUnicodeClasses) {
    const Regex re(R"(\p{L}+)");
    ASSERT_TRUE(re.valid()) << re.error();
    EXPECT_EQ(All(re, "ab 12 Größe, 名前!"), (std::vector<std::string>{"ab", "Größe", "名前"}));
    EXPECT_TRUE(All(re, "").empty());
    EXPECT_TRUE(All(re, "12 34").empty());
    Regex::Span m;
    EXPECT_FALSE(re.Find("ab", 3, m));  // a start past the end finds nothing
}

TEST(RegexTest, InvalidUtf8IsSearchedInItsValidStretches) {
    const Regex re(R"(\[\p{L}+\])");
    // A stray continuation byte, a cut-off sequence, an overlong form and a surrogate.
    const std::string text =
        "\x80[ab]\xC3 [c\xFF"
        "d] \xC0\xAF[é] \xED\xA0\x80[x";
    // The \xFF between c and d splits that bracket pair, and [x is never closed.
    EXPECT_EQ(All(re, text), (std::vector<std::string>{"[ab]", "[é]"}));
}

TEST(RegexTest, ABadPatternIsReportedAndMatchesNothing) {
    const Regex re("[unclosed");
    EXPECT_FALSE(re.valid());
    EXPECT_FALSE(re.error().empty());
    Regex::Span m;
    EXPECT_FALSE(re.Find("[unclosed", 0, m));
}

}  // namespace
}  // namespace engine
