#pragma once
// UTF-8 as typed text arrives from front ends and scripts: read one code point at a time, strictly
// (no overlong forms, no surrogates, nothing above U+10FFFF), and write code points back.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct Utf8Char {
    char32_t code_point = 0xFFFD;  // when not valid
    std::size_t length = 1;  // bytes read; for a malformed sequence, its longest valid beginning (≥ 1)
    bool valid = false;
};

/// Reads the code point starting at `at` (which must be less than text.size()).
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);
/// Appends `code_point` (a Unicode scalar value) in UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
/// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace engine
