/*
 * Finds the line and column of a JSON pointer by walking the raw text. PointerPosition splits the
 * pointer into steps and has Walker move from one value's byte offset to the next, passing over
 * siblings without building them. The last offset reached is then turned into a line and column.
 * Text that breaks off or lacks a step ends the walk early instead of raising an error.
 */
#include "apps/check/JsonPosition.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace check {

namespace {

// Returned by the skip functions when the text ends inside a string or container.
constexpr std::size_t kNone = std::string_view::npos;

class Walker {
public:
    explicit Walker(std::string_view text) : text_(text) {}

    std::size_t SkipSpace(std::size_t at) const {
        while (at < text_.size() &&
               (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r'))
            ++at;
        return at;
    }
    // Past the string that starts at `at` (a '"').
    std::size_t SkipString(std::size_t at) const {
        for (++at; at < text_.size(); ++at) {
            // A backslash takes the next character with it, so the inner quote of "a\"b" does not
            // end the string.
            if (text_[at] == '\\')
                ++at;
            else if (text_[at] == '"')
                return at + 1;
        }
        return kNone;
    }
    // Past the value that starts at `at`, nested containers counted without recursion.
    std::size_t SkipValue(std::size_t at) const {
        if (at >= text_.size()) return kNone;
        if (text_[at] == '"') return SkipString(at);
        if (text_[at] != '[' && text_[at] != '{') {
            while (at < text_.size() && text_[at] != ',' && text_[at] != ']' && text_[at] != '}' &&
                   text_[at] != ' ' && text_[at] != '\t' && text_[at] != '\n' && text_[at] != '\r')
                ++at;
            return at;
        }
        // Both kinds of bracket share one counter: [{"a":1}] runs through 1, 2, 1, 0 and ends at
        // the last bracket. Strings are skipped whole, so brackets inside them are not counted.
        int depth = 0;
        for (; at < text_.size(); ++at) {
            const char c = text_[at];
            if (c == '"') {
                at = SkipString(at);
                if (at == kNone) return kNone;
                // SkipString returns the offset after the closing quote. The loop's own increment
                // would jump over the character there, such as the '}' of {"a":"b"}, so it is
                // stepped back first.
                --at;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && --depth == 0) {
                return at + 1;
            }
        }
        return kNone;
    }
    // The member `key` of the object at `at`: where its key starts and where its value starts.
    std::optional<std::pair<std::size_t, std::size_t>> Member(std::size_t at, const std::string& key) const {
        at = SkipSpace(at + 1);
        while (at < text_.size() && text_[at] == '"') {
            const std::size_t key_start = at;
            const std::size_t key_end = SkipString(at);
            if (key_end == kNone) return std::nullopt;
            // The key is parsed with its quotes so that escapes are decoded before the comparison.
            // A key that does not parse is not a string, and the walk goes on to the next member.
            const nlohmann::json k =
                nlohmann::json::parse(text_.substr(key_start, key_end - key_start), nullptr, false);
            std::size_t value = SkipSpace(key_end);
            if (value >= text_.size() || text_[value] != ':') return std::nullopt;
            value = SkipSpace(value + 1);
            if (k.is_string() && k.get_ref<const std::string&>() == key) return std::pair{key_start, value};
            at = SkipValue(value);
            if (at == kNone) return std::nullopt;
            at = SkipSpace(at);
            if (at < text_.size() && text_[at] == ',') at = SkipSpace(at + 1);
        }
        return std::nullopt;
    }
    // Where element `index` of the array at `at` starts.
    std::optional<std::size_t> Element(std::size_t at, std::size_t index) const {
        at = SkipSpace(at + 1);
        // Without this, index 0 of an empty array would give the offset of its closing bracket.
        if (at < text_.size() && text_[at] == ']') return std::nullopt;
        for (std::size_t i = 0; at < text_.size(); ++i) {
            if (i == index) return at;
            at = SkipValue(at);
            if (at == kNone) return std::nullopt;
            at = SkipSpace(at);
            if (at >= text_.size() || text_[at] != ',') return std::nullopt;
            at = SkipSpace(at + 1);
        }
        return std::nullopt;
    }

private:
    std::string_view text_;
};

// One pass from left to right keeps the escapes apart: "~01" becomes "~1", not "/". A '~' before
// any other character stays as it is.
std::string Unescape(std::string_view step) {
    std::string out;
    for (std::size_t i = 0; i < step.size(); ++i) {
        if (step[i] == '~' && i + 1 < step.size() && (step[i + 1] == '0' || step[i + 1] == '1')) {
            out += step[i + 1] == '0' ? '~' : '/';
            ++i;
        } else {
            out += step[i];
        }
    }
    return out;
}

std::optional<std::size_t> Index(const std::string& step) {
    // At most 18 digits keeps the number below 10^18, which a 64-bit size_t holds without
    // overflow. "0" is an index, "01" is not.
    if (step.empty() || step.size() > 18 || (step.size() > 1 && step[0] == '0')) return std::nullopt;
    std::size_t n = 0;
    for (char c : step) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

TextPosition At(std::string_view text, std::size_t offset) {
    TextPosition p{1, 1};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

}  // namespace

TextPosition PointerPosition(std::string_view text, std::string_view pointer) {
    const Walker w(text);
    std::size_t value = w.SkipSpace(0);
    if (value >= text.size()) return {};
    std::size_t shown = value;  // the key of a member rather than its value
    if (pointer == "/") pointer = "";
    std::size_t start = 0;
    while (start < pointer.size()) {
        if (pointer[start] != '/') break;
        // The last step has no slash after it, so find gives npos and the pointer's own length
        // takes its place.
        const std::size_t end = std::min(pointer.find('/', start + 1), pointer.size());
        const std::string step = Unescape(pointer.substr(start + 1, end - start - 1));
        start = end;
        if (text[value] == '{') {
            auto m = w.Member(value, step);
            if (!m) break;
            shown = m->first;
            value = m->second;
        } else if (text[value] == '[') {
            const std::optional<std::size_t> i = Index(step);
            std::optional<std::size_t> e = i ? w.Element(value, *i) : std::nullopt;
            if (!e) break;
            shown = value = *e;
        } else {
            break;
        }
        // A member's value offset can be the end of the text when the file stops after the colon;
        // the next step would read text[value] there.
        if (value >= text.size()) break;
    }
    return At(text, shown);
}

}  // namespace check
