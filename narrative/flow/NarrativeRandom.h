#pragma once
// The one source of chance in the story: random values that effects roll and points picked in regions
// all draw from it. Seeded, it plays a story the same way on every machine: the engine's sequence is
// fixed by the C++ standard, and the mapping of its bits to a range is our own (the standard
// distributions differ between standard libraries).
//
//   Yarnwick::NarrativeRandom::Seed(42);            // yw-run --seed 42
//   int roll = Yarnwick::NarrativeRandom::Int(1, 6);
#include <cstdint>

namespace Yarnwick {

class NarrativeRandom {
public:
    /// Restarts the draws from `seed`: the same seed gives the same draws, in the same order.
    static void Seed(std::uint64_t seed);
    /// Restarts the draws from a seed of the system's random device, as the process starts.
    static void SeedRandomly();
    /// The seed the current draws started from.
    static std::uint64_t seed();

    /// A whole number from `min` to `max`, both included, each equally likely; the bounds may come in
    /// either order and span the whole int range.
    static int Int(int min, int max);
    /// A number from `lo` to `hi`, both included: one of 2^24 + 1 evenly spaced points (a continuous
    /// draw would never give its upper end), each equally likely.
    static float Float(float lo, float hi);
    /// The next 64 bits of the engine, each equally likely.
    static std::uint64_t Bits();

    /// The steps of Float between its two ends.
    static constexpr std::uint32_t kFloatSteps = 1u << 24;
};

}  // namespace Yarnwick
