#include "engine/text/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace engine {
namespace {

std::string General(float value, std::string_view separator = ".") {
    std::string out = "x";  // appended to, not replaced
    AppendGeneralFloat(out, value, separator);
    return out.substr(1);
}

TEST(NumberTextTest, IntegersAreDecimalWithALeadingMinus) {
    std::string out;
    for (long long v : {0LL, 7LL, -42LL, static_cast<long long>(INT_MAX), static_cast<long long>(INT_MIN)}) {
        AppendInteger(out, v);
        out += ' ';
    }
    EXPECT_EQ(out, "0 7 -42 2147483647 -2147483648 ");
}

// The rounding is half away from zero on the float's exact value: std::to_chars alone rounds these
// ties to even and writes 1.234566E+07, 1234566 and 8388606.
TEST(NumberTextTest, ExactTiesAtTheEighthDigitRoundAwayFromZero) {
    EXPECT_EQ(General(12345665.0f), "1.234567E+07");
    EXPECT_EQ(General(12345675.0f), "1.234568E+07");
    EXPECT_EQ(General(1234566.5f), "1234567");
    EXPECT_EQ(General(-1234566.5f), "-1234567");
    EXPECT_EQ(General(8388606.5f), "8388607");
    // Near a tie but not on one: the nearest value wins.
    EXPECT_EQ(General(1.0000005f), "1");  // the float is 1.00000048
    EXPECT_EQ(General(16777215.0f), "1.677722E+07");
}

TEST(NumberTextTest, ExtremesAndSpecialValues) {
    EXPECT_EQ(General(std::numeric_limits<float>::max()), "3.402823E+38");
    EXPECT_EQ(General(std::numeric_limits<float>::lowest()), "-3.402823E+38");
    EXPECT_EQ(General(std::numeric_limits<float>::min()), "1.175494E-38");
    EXPECT_EQ(General(std::numeric_limits<float>::denorm_min()), "1.401298E-45");
    EXPECT_EQ(General(-0.0f), "0");
    EXPECT_EQ(General(std::numeric_limits<float>::infinity(), ","), "Infinity");
    EXPECT_EQ(General(-std::numeric_limits<float>::infinity(), ","), "-Infinity");
    EXPECT_EQ(General(std::numeric_limits<float>::quiet_NaN(), ","), "NaN");
    EXPECT_EQ(General(-std::numeric_limits<float>::quiet_NaN()), "NaN");
}

TEST(NumberTextTest, TheSeparatorMayBeLongerThanOneByte) {
    EXPECT_EQ(General(-1.5f, "\u066B"), "-1\u066B5");
    EXPECT_EQ(General(1.25e-7f, "\u066B"), "1\u066B25E-07");
    EXPECT_EQ(General(0.001f, ""), "0001");  // nothing is assumed about its length
}

}  // namespace
}  // namespace engine
