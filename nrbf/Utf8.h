#pragma once
// UTF-8 validation for text read from a stream. Strict: overlong forms, surrogates (CESU-8 encodes a
// supplementary character as two of them) and code points above U+10FFFF are refused, as the
// reference reader refuses them.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nrbf::detail {

/// Length of the valid UTF-8 sequence at `p` (at most `n` bytes available), or 0 when invalid.
inline std::size_t Utf8SequenceLength(const std::uint8_t* p, std::size_t n) {
    const std::uint8_t b0 = p[0];
    if (b0 < 0x80) return 1;
    auto cont = [&](std::size_t i, std::uint8_t lo = 0x80, std::uint8_t hi = 0xBF) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // E0 needs A0.. (else overlong); ED stops at 9F (else a surrogate).
        const std::uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t hi = b0 == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // F0 needs 90.. (else overlong); F4 stops at 8F (else above U+10FFFF).
        const std::uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

/// Offset of the first byte that starts no valid sequence, or `n` when all of `p` is valid UTF-8.
inline std::size_t FirstInvalidUtf8(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // Most text is ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(p + i, n - i);
        if (len == 0) return i;
        i += len;
    }
    return n;
}

}  // namespace nrbf::detail
