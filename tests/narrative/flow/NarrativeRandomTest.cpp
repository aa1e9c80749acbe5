// The story's random source: a seed gives the same draws on every standard library, because the engine's
// sequence is fixed by the C++ standard and the mapping to a range is plain arithmetic on its bits.
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeRandom.h"

namespace Yarnwick {
namespace {

std::vector<std::uint64_t> RawBits(std::uint64_t seed, int n) {
    NarrativeRandom::Seed(seed);
    std::vector<std::uint64_t> bits;
    for (int i = 0; i < n; ++i)
        bits.push_back(NarrativeRandom::Bits());
    return bits;
}

TEST(NarrativeRandom, TheEngineIsTheStandardsSixtyFourBitMersenneTwister) {
    // The standard fixes the 10,000th value after the default seed 5489.
    NarrativeRandom::Seed(5489);
    std::uint64_t x = 0;
    for (int i = 0; i < 10000; ++i)
        x = NarrativeRandom::Bits();
    EXPECT_EQ(x, 9981545732273789042ull);
    EXPECT_EQ(NarrativeRandom::seed(), 5489u);
}

TEST(NarrativeRandom, ASeedRestartsTheSameDraws) {
    const auto first = RawBits(77, 8);
    EXPECT_EQ(RawBits(77, 8), first);
    EXPECT_NE(RawBits(78, 8), first);
    NarrativeRandom::SeedRandomly();
    const std::uint64_t chosen = NarrativeRandom::seed();
    EXPECT_EQ(RawBits(chosen, 8), RawBits(chosen, 8));
}

// A range whose size is a power of two takes the low bits of each draw as they are, so these values
// are the same wherever the engine is.
TEST(NarrativeRandom, WholeNumbersAreTheLowBitsForPowerOfTwoRanges) {
    const auto raw = RawBits(9, 4);
    NarrativeRandom::Seed(9);
    EXPECT_EQ(NarrativeRandom::Int(0, 255), static_cast<int>(raw[0] & 255));
    EXPECT_EQ(NarrativeRandom::Int(4, -3), -3 + static_cast<int>(raw[1] & 7));  // bounds in either order
    EXPECT_EQ(NarrativeRandom::Int(INT_MIN, INT_MAX),
              static_cast<int>(static_cast<std::int64_t>(INT_MIN) +
                               static_cast<std::int64_t>(raw[2] & 0xFFFFFFFF)));
    EXPECT_EQ(NarrativeRandom::Int(6, 6), 6);
}

TEST(NarrativeRandom, WholeNumbersOfOtherRangesAreEvenlySpread) {
    NarrativeRandom::Seed(3);
    std::map<int, int> seen;
    constexpr int kDraws = 60000;
    for (int i = 0; i < kDraws; ++i)
        ++seen[NarrativeRandom::Int(1, 3)];
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [value, count] : seen)
        EXPECT_NEAR(count, kDraws / 3, 600) << value;  // about 5 standard deviations
}

TEST(NarrativeRandom, NumbersBetweenTwoEndsAreOnAGridThatHoldsBoth) {
    NarrativeRandom::Seed(11);
    const auto raw = RawBits(11, 1000);
    NarrativeRandom::Seed(11);
    for (std::uint64_t bits : raw) {
        const float v = NarrativeRandom::Float(-2.0f, 6.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 6.0f);
        // Raw values below 2^64 mod (2^24 + 1) would be drawn again; none of these is.
        const std::uint64_t k = bits % (NarrativeRandom::kFloatSteps + 1);
        EXPECT_EQ(v, k == NarrativeRandom::kFloatSteps
                         ? 6.0f
                         : -2.0f + 8.0f * (static_cast<float>(k) / 16777216.0f));
    }
    EXPECT_EQ(NarrativeRandom::Float(1.5f, 1.5f), 1.5f);
}

TEST(NarrativeRandom, TheManagersRollsDrawFromIt) {
    NarrativeManager manager;
    NarrativeRandom::Seed(5);
    const auto raw = RawBits(5, 2);
    NarrativeRandom::Seed(5);
    manager.RollRandomValue("d16", 1, 16);
    manager.RollRandomValue("d4", 1, 4);
    EXPECT_EQ(manager.GetRandomValue("d16"), 1 + static_cast<int>(raw[0] & 15));
    EXPECT_EQ(manager.GetRandomValue("d4"), 1 + static_cast<int>(raw[1] & 3));
}

}  // namespace
}  // namespace Yarnwick
