#include "narrative/flow/NarrativeRandom.h"

#include <cmath>
#include <random>
#include <utility>

namespace Yarnwick {

namespace {

std::uint64_t DeviceSeed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
}

struct Source {
    std::uint64_t seed = DeviceSeed();
    // mt19937_64's output for a given seed is fixed by the standard, unlike the distributions.
    std::mt19937_64 engine{seed};
};

Source& TheSource() {
    static Source source;
    return source;
}

/// A draw from 0 to `span`, both included, without bias: raw values below 2^64 mod (span + 1) are
/// drawn again, so the rest is a whole number of copies of the range.
std::uint64_t Below(std::uint64_t span) {
    if (span == UINT64_MAX) return NarrativeRandom::Bits();
    const std::uint64_t n = span + 1;
    const std::uint64_t reject_below = (std::uint64_t{0} - n) % n;
    std::uint64_t x = NarrativeRandom::Bits();
    while (x < reject_below)
        x = NarrativeRandom::Bits();
    return x % n;
}

}  // namespace

void NarrativeRandom::Seed(std::uint64_t seed) {
    Source& s = TheSource();
    s.seed = seed;
    s.engine.seed(seed);
}

void NarrativeRandom::SeedRandomly() {
    Seed(DeviceSeed());
}

std::uint64_t NarrativeRandom::seed() {
    return TheSource().seed;
}

std::uint64_t NarrativeRandom::Bits() {
    return TheSource().engine();
}

int NarrativeRandom::Int(int min, int max) {
    if (min > max) std::swap(min, max);
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(Below(span)));
}

float NarrativeRandom::Float(float lo, float hi) {
    const auto k = static_cast<std::uint32_t>(Below(kFloatSteps));
    if (k == kFloatSteps) return hi;
    // One correctly rounded fused step, so that no compiler's choice to fuse or not changes the point.
    const float t = static_cast<float>(k) / static_cast<float>(kFloatSteps);
    return std::fma(hi - lo, t, lo);
}

}  // namespace Yarnwick
