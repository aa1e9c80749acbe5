/*
 * Codes are replaced on each call, so the result follows the story's current values while `text`
 * keeps its codes.
 */
#include "narrative/dialogue/DialogueMessage.h"

#include "narrative/dialogue/NarrativeTool.h"

namespace Yarnwick {

std::string DialogueMessage::GetText() const {
    return NarrativeTool::ReplaceCodes(text);
}

}  // namespace Yarnwick
