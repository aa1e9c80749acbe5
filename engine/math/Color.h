#pragma once

/// An RGBA colour with float channels in 0 .. 1 (1 is full intensity; a = 1 opaque, 0 invisible).
/// Used for UI tints, text and fades.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "engine/math/Mathf.h"

namespace engine {

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    /// Fully transparent black: the usual "faded out" end of a fade.
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    /// A warm yellow rather than pure (1, 1, 0), which looks greenish on most screens.
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    /// The same colour with alpha replaced (0 .. 1).
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    /// Channel-wise blend from a (t = 0) to b (t = 1), t clamped to [0, 1].
    static constexpr Color Lerp(Color a, Color b, float t) {
        t = Clamp01(t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    /// Parses "#RRGGBB" (opaque) or "#RRGGBBAA", hex digits in either case; each byte maps to
    /// byte / 255. Anything else (missing '#', other lengths, non-hex characters) gives nullopt.
    static std::optional<Color> FromHex(std::string_view text);

    /// Exact, channel by channel.
    friend constexpr bool operator==(Color a, Color b) = default;
};

constexpr Color Lerp(Color a, Color b, float t) {
    return Color::Lerp(a, b, t);
}

inline std::optional<Color> Color::FromHex(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    float channels[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int high = digit(text[1 + i * 2]);
        const int low = digit(text[2 + i * 2]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

/// Prints "RGBA(r, g, b, a)".
inline std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

}  // namespace engine
