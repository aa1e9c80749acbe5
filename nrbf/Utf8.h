#pragma once
// UTF-8 validation for text read from a stream, and repair of text about to be written. Strict: overlong
// forms, surrogates (CESU-8 encodes a supplementary character as two of them) and code points above U+10FFFF
// are refused, as the reference reader refuses them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

inline bool IsValidUtf8(std::string_view text) {
    return FirstInvalidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) == text.size();
}

/// `text` with every ill-formed part replaced by U+FFFD, one for each maximal subpart (the longest
/// start of a sequence that could have been valid, or else one byte), as Unicode recommends.
inline std::string ToValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n + 8);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t bad = i + FirstInvalidUtf8(p + i, n - i);
        out.append(text.data() + i, bad - i);
        if (bad == n) break;
        // How many bytes after the lead still fit a sequence it begins.
        const std::uint8_t b0 = p[bad];
        std::size_t need = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t len = 1;
        while (len <= need && bad + len < n && p[bad + len] >= lo && p[bad + len] <= hi) {
            ++len;
            lo = 0x80;
            hi = 0xBF;
        }
        out.append("\xEF\xBF\xBD");
        i = bad + len;
    }
    return out;
}

}  // namespace nrbf::detail
