/*
 * Passes the stored text through NarrativeTool::ReplaceCodes afresh on each call.
 */
#include "narrative/DialogueMessage.h"

#include "narrative/NarrativeTool.h"

namespace Yarnwick {

std::string DialogueMessage::GetText() const { return NarrativeTool::ReplaceCodes(text); }

}  // namespace Yarnwick
