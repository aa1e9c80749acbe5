// The comparison rules of conditions: integers and floats by their signs (floats exactly, NaN met by
// every operator but Equal), strings by ordinal equality only, and any other operator value met.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "narrative/conditions/NarrativeCondition.h"

namespace Yarnwick::testing {
namespace {

using Op = NarrativeConditionOperator;

constexpr Op kEqual = Op::Equal, kNotEqual = Op::NotEqual, kGreaterEqual = Op::GreaterEqual,
             kLessEqual = Op::LessEqual, kGreater = Op::Greater, kLess = Op::Less;
// No named operator has these values. They are expected to be met for every pair below, even where
// Equal or Less is not.
const Op kOutside[] = {static_cast<Op>(6), static_cast<Op>(-1), static_cast<Op>(1000)};

TEST(ConditionCompare, IntegersCompareByTheOperatorsSign) {
    struct Case {
        int left, right;
        // Equal, NotEqual, GreaterEqual, LessEqual, Greater, Less
        bool met[6];
    };
    // The row with the two int limits rules out comparing by subtraction: the smallest int minus
    // the largest wraps to 1, which would make the smaller side look greater.
    const std::vector<Case> cases = {
        {3, 3, {true, false, true, true, false, false}},
        {4, 3, {false, true, true, false, true, false}},
        {2, 3, {false, true, false, true, false, true}},
        {std::numeric_limits<int>::min(),
         std::numeric_limits<int>::max(),
         {false, true, false, true, false, true}},
        {-1, 0, {false, true, false, true, false, true}},
    };
    // The order must match the columns of met, since one index o picks both the operator and its
    // expected result.
    const Op ops[] = {kEqual, kNotEqual, kGreaterEqual, kLessEqual, kGreater, kLess};
    for (const Case& c : cases) {
        for (int o = 0; o < 6; ++o)
            EXPECT_EQ(NarrativeCondition::CompareInt(ops[o], c.left, c.right), c.met[o])
                << c.left << " op " << o << " " << c.right;
        for (Op outside : kOutside)
            EXPECT_TRUE(NarrativeCondition::CompareInt(outside, c.left, c.right));
    }
}

TEST(ConditionCompare, FloatsCompareExactlyAndNotANumberMeetsEveryOperatorButEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tenth = 0.1f;
    // The nearest float above 0.1f. A comparison with any tolerance would call the two equal.
    const float next = std::nextafter(tenth, 1.0f);
    struct Case {
        const char* what;
        float left, right;
        bool met[6];  // Equal, NotEqual, GreaterEqual, LessEqual, Greater, Less
    };
    // The NaN rows fit a rule where an operator fails only when its opposite holds: GreaterEqual
    // fails on left < right, which is false for NaN, so it is met. Equal stays unmet even with NaN
    // on both sides. Plain C++ operators would give false for the four ordered columns.
    const std::vector<Case> cases = {
        {"same bits", tenth, 0.1f, {true, false, true, true, false, false}},
        {"one step apart: no tolerance", next, tenth, {false, true, true, false, true, false}},
        {"the double nearest 0.1 made float",
         static_cast<float>(0.1),
         tenth,
         {true, false, true, true, false, false}},
        {"minus zero is zero", -0.0f, 0.0f, {true, false, true, true, false, false}},
        {"infinities", -inf, inf, {false, true, false, true, false, true}},
        {"left NaN", nan, 1.0f, {false, true, true, true, true, true}},
        {"right NaN", 1.0f, nan, {false, true, true, true, true, true}},
        {"both NaN", nan, nan, {false, true, true, true, true, true}},
    };
    const Op ops[] = {kEqual, kNotEqual, kGreaterEqual, kLessEqual, kGreater, kLess};
    for (const Case& c : cases) {
        for (int o = 0; o < 6; ++o)
            EXPECT_EQ(NarrativeCondition::CompareFloat(ops[o], c.left, c.right), c.met[o])
                << c.what << " op " << o;
        for (Op outside : kOutside)
            EXPECT_TRUE(NarrativeCondition::CompareFloat(outside, c.left, c.right)) << c.what;
    }
}

TEST(ConditionCompare, StringsAreEqualOrNotButNeverOrdered) {
    struct Case {
        std::string left, right;
        bool equal;
    };
    // The explicit length 3 keeps the zero byte and what follows it; built from the bare literal,
    // both strings would end at "a" and be equal. The last row is one accented letter written as a
    // single code point and as a letter plus a combining mark.
    const std::vector<Case> cases = {
        {"Wren", "Wren", true},
        {"Wren", "wren", false},  // case-sensitive
        {"apple", "banana", false},
        {"banana", "apple", false},
        {"", "", true},
        {"a", "a ", false},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},  // every byte counts
        {"\xc3\xa9", "e\xcc\x81", false},                         // ordinal: no Unicode normalisation
    };
    for (const Case& c : cases) {
        // Operators that include equality act as Equal, and the other three as NotEqual. So
        // "apple" against "banana" meets both Greater and Less, whichever side each is on.
        for (Op o : {kEqual, kGreaterEqual, kLessEqual})
            EXPECT_EQ(NarrativeCondition::CompareString(o, c.left, c.right), c.equal)
                << c.left << "|" << c.right;
        for (Op o : {kNotEqual, kGreater, kLess})
            EXPECT_EQ(NarrativeCondition::CompareString(o, c.left, c.right), !c.equal)
                << c.left << "|" << c.right;
        for (Op outside : kOutside)
            EXPECT_TRUE(NarrativeCondition::CompareString(outside, c.left, c.right));
    }
}

}  // namespace
}  // namespace Yarnwick::testing
