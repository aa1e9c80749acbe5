/*
 * Passes a button click on to the current quest panel, if any.
 */
#include "character/DemoUI.h"

#include "narrative/ui/QuestPanel.h"

namespace Yarnwick::Demo {

void DemoUI::OnClickJournal() {
    if (QuestPanel* journal = QuestPanel::Get()) journal->Show(false);
}

}  // namespace Yarnwick::Demo
