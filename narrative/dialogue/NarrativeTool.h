#pragma once
// Text utilities of the narrative package: the text codes that show live values of the story in a
// message ([i:gold], [f:speed], [s:name]) and the hook for a translation layer.
#include <string>
#include <string_view>

namespace Yarnwick {

class NarrativeTool {
public:
    /// A code: "[", one word character (the kind), ":", one or more word characters (the value id), "]".
    /// Word characters are Unicode letters, non-spacing marks, decimal digits and connector punctuation.
    static constexpr std::string_view kCodePattern =
        R"(\[[\p{L}\p{Mn}\p{Nd}\p{Pc}]:[\p{L}\p{Mn}\p{Nd}\p{Pc}]+\])";

    /// The text with every code replaced by its value: the codes are found in `txt`, and for each in
    /// turn every occurrence of its text in the text so far is replaced by its value.
    static std::string ReplaceCodes(std::string_view txt);
    /// As ReplaceCodes, into `out` (its content replaced), and true; false, with `out` untouched, when
    /// `txt` holds no code. Text without codes costs no allocation.
    static bool ReplaceCodesInto(std::string_view txt, std::string& out);
    /// The value of one code given with its brackets, such as "[i:gold]"; empty for a kind other than
    /// i, f and s (in either case) and for text that is no code.
    static std::string GetCodeValue(std::string_view code);
    /// The place for a translation layer: the text unchanged.
    static std::string Translate(std::string_view txt) { return std::string(txt); }
};

}  // namespace Yarnwick
