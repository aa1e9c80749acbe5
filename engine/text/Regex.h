#pragma once
// Regular expressions over UTF-8 text (PCRE2, 8-bit, UTF and Unicode-property mode). A pattern is
// compiled once, with the JIT where the machine has one, and matched without allocating: its match
// data is made with it and reused by every search.
#include <cstddef>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace engine {

class Regex {
public:
    /// Where a match lies: bytes [begin, end) of the searched text.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    /// Compiles `pattern` (case-sensitive, single line). Text that is not valid UTF-8 may still be
    /// searched: its invalid bytes match nothing, and matches are found in the valid stretches between.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    /// False when the pattern did not compile (error() says why); such a pattern matches nothing.
    bool valid() const { return code_ != nullptr; }
    /// True when searches run on JIT-compiled code, false when they run in the interpreter.
    bool jit() const { return jit_; }
    const std::string& error() const { return error_; }

    /// Finds the first match that starts at or after byte `start` of `text`. False when there is none,
    /// and when the search failed (it then reports nothing rather than a partial result).
    bool Find(std::string_view text, std::size_t start, Span& match) const;

private:
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* match_data_ = nullptr;
    bool jit_ = false;
    std::string error_;
};

}  // namespace engine
