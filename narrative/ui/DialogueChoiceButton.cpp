/*
 * Shows one choice on a button and passes a click to the narrative manager as the index stored
 * when the button was last shown.
 */
#include "narrative/ui/DialogueChoiceButton.h"

#include "engine/scene/SceneObject.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/ui/PanelParts.h"

namespace Yarnwick {

void DialogueChoiceButton::Awake() {
    rect = GetComponent<engine::RectTransform>();
}

void DialogueChoiceButton::ShowButton(int i, const DialogueChoice& choice) {
    index = i;
    if (engine::Text* t = text.get()) t->SetText(choice.GetText());
    object().SetActive(true);
    // A reused button starts unlit; the panel's update lights the selected one while keyboard
    // controls are on.
    SetHighlight(false);
}

void DialogueChoiceButton::HideButton() {
    object().SetActive(false);
    SetHighlight(false);
}

void DialogueChoiceButton::SetHighlight(bool visible) {
    SwitchOn(highlight.get(), visible);
}

void DialogueChoiceButton::OnClick() {
    if (NarrativeManager* m = NarrativeManager::Get()) m->SelectChoice(index);
}

}  // namespace Yarnwick
