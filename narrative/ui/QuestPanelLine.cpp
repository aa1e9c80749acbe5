/*
 * Copies a quest's texts and icon into the line's parts and reads its outcome from the story data.
 */
#include "narrative/ui/QuestPanelLine.h"

#include "engine/scene/SceneObject.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/PanelParts.h"

namespace Yarnwick {

void QuestPanelLine::SetLine(const QuestData* quest) {
    if (!quest) return;
    if (engine::Text* t = quest_title.get()) t->SetText(quest->GetTitle());
    if (engine::Text* t = quest_text.get()) t->SetText(quest->GetDesc());
    if (engine::Image* i = quest_icon.get()) {
        i->sprite = quest->icon;
        SwitchOn(i, quest->icon != nullptr);
    }
    if (engine::Image* mark = quest_completed.get()) {
        const NarrativeData* data = NarrativeData::Get();
        const bool completed = data && data->IsQuestCompleted(quest->quest_id);
        const bool failed = data && data->IsQuestFailed(quest->quest_id);
        // A quest still open also gets fail_sprite here, but its mark is switched off next;
        // without story data the mark is off too.
        mark->sprite = completed ? success_sprite : fail_sprite;
        SwitchOn(mark, completed || failed);
    }
    // Comes last, so the line appears already filled.
    object().SetActive(true);
}

void QuestPanelLine::Hide() {
    object().SetActive(false);
}

}  // namespace Yarnwick
