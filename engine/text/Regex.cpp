#include "engine/text/Regex.h"

#include <pcre2.h>

namespace engine {

Regex::Regex(std::string_view pattern) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // MATCH_INVALID_UTF: authored or stored text that is not valid UTF-8 is searched rather than
    // refused; a match never covers an invalid byte.
    code_ =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code, &error_offset, nullptr);
    if (!code_) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error_code, message, sizeof message);
        error_ = reinterpret_cast<const char*>(message);
        error_ += " at offset " + std::to_string(error_offset);
        return;
    }
    // Without a JIT (unsupported machine, no executable memory) the interpreter gives the same matches.
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
    match_data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!match_data_) {
        pcre2_code_free(code_);
        code_ = nullptr;
        error_ = "out of memory";
    }
}

Regex::~Regex() {
    pcre2_match_data_free(match_data_);
    pcre2_code_free(code_);
}

bool Regex::Find(std::string_view text, std::size_t start, Span& match) const {
    if (!code_ || start > text.size()) return false;
    // pcre2_match picks the JIT code by itself when there is some.
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0,
                               match_data_, nullptr);
    if (rc < 0) return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data_);
    match.begin = ovector[0];
    match.end = ovector[1];
    return true;
}

}  // namespace engine
