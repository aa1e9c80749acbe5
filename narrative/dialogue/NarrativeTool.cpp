#include "narrative/dialogue/NarrativeTool.h"

namespace Yarnwick {

// Text codes are not replaced yet: the text is shown and recorded as authored.
std::string NarrativeTool::ReplaceCodes(std::string_view txt) {
    return std::string(txt);
}

}  // namespace Yarnwick
