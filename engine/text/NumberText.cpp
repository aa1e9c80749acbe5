#include "engine/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace engine {
namespace {

constexpr int kDigits = 7;

// Significant digits and decimal exponent of a number in the scientific form that std::to_chars
// writes: "d.ddde±XX" (no sign).
struct Decimal {
    char digits[kDigits + 1] = {};
    int count = 0;
    int exponent = 0;
};

Decimal Parse(const char* begin, const char* end) {
    Decimal d;
    const char* p = begin;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.' && d.count < kDigits + 1) d.digits[d.count++] = *p;
    if (p != end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, d.exponent);
    return d;
}

// Rounds the eight digits of `d` to seven, up when `up`.
Decimal RoundToSeven(Decimal d, bool up) {
    d.count = kDigits;
    if (!up) return d;
    int i = kDigits - 1;
    while (i >= 0 && d.digits[i] == '9')
        d.digits[i--] = '0';
    if (i >= 0) {
        ++d.digits[i];
    } else {
        d.digits[0] = '1';  // 9999999.5 → 1.000000E+07
        ++d.exponent;
    }
    return d;
}

// The 7 significant digits of |value|, rounded half away from zero on its exact value. Rounded to
// eight digits first (std::to_chars rounds exactly), an eighth digit other than 5 decides the
// rounding by itself; a 5 may be an exact tie (12345665 gives 1.234567E+07), which rounds up, or
// have been rounded from either side, which only the exact value tells.
Decimal SevenDigits(float magnitude) {
    char buf[160];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, kDigits);
    const Decimal eight = Parse(buf, r.ptr);
    if (eight.count != kDigits + 1) return eight;  // to_chars always writes eight; not reached
    if (eight.digits[kDigits] != '5') return RoundToSeven(eight, eight.digits[kDigits] > '5');
    // The exact expansion of a float has at most 112 significant digits.
    r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(magnitude), std::chars_format::scientific,
                      120);
    int seen = 0;
    bool tie = true;
    for (const char* p = buf; p != r.ptr && *p != 'e'; ++p) {
        if (*p == '.') continue;
        if (++seen > kDigits + 1 && *p != '0') tie = false;
    }
    if (tie) return RoundToSeven(eight, true);
    // Not a tie: to nearest is the same as half away from zero.
    r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, kDigits - 1);
    return Parse(buf, r.ptr);
}

}  // namespace

void AppendInteger(std::string& out, long long value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendGeneralFloat(std::string& out, float value, std::string_view decimal_separator) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (value == 0) {  // negative zero too
        out += '0';
        return;
    }
    if (value < 0) out += '-';
    Decimal d = SevenDigits(std::fabs(value));
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
    const int e = d.exponent;
    if (e >= kDigits || e <= -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimal_separator;
            out += digits.substr(1);
        }
        out += 'E';
        out += e < 0 ? '-' : '+';
        const int magnitude = std::abs(e);
        if (magnitude < 10) out += '0';
        AppendInteger(out, magnitude);
    } else if (e < 0) {
        out += '0';
        out += decimal_separator;
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += digits;
    } else {
        const std::size_t whole = static_cast<std::size_t>(e) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole);
            out += decimal_separator;
            out += digits.substr(whole);
        }
    }
}

}  // namespace engine
