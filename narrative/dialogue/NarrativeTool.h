#pragma once
// Text utilities of the narrative package.
#include <string>
#include <string_view>

namespace Yarnwick {

class NarrativeTool {
public:
    /// The text with every code in square brackets replaced by its value.
    static std::string ReplaceCodes(std::string_view txt);
    /// The place for a translation layer: the text unchanged.
    static std::string Translate(std::string_view txt) { return std::string(txt); }
};

}  // namespace Yarnwick
