/*
 * Ties a button to its journal: a click sets the panel's filter, and every frame the highlight is
 * matched against it.
 */
#include "narrative/ui/QuestPanelFilter.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "narrative/ui/PanelParts.h"
#include "narrative/ui/QuestPanel.h"

namespace Yarnwick {

void QuestPanelFilter::Start() {
    // An authored panel is kept; otherwise the search starts at the parent, not at this object.
    if (!quest_panel.get())
        if (engine::SceneObject* up = object().parent())
            quest_panel = up->GetComponentInParent<QuestPanel>(true);
    if (engine::Button* b = GetComponent<engine::Button>()) b->onClick.Add(*this, [this] { OnClick(); });
}

void QuestPanelFilter::Update() {
    const QuestPanel* panel = quest_panel.get();
    engine::Image* h = highlight.get();
    // Checked each frame, so filter changes by arrows or reopening show here too.
    if (panel && h) SwitchOn(h, filter == panel->GetFilter());
}

void QuestPanelFilter::OnClick() {
    if (QuestPanel* panel = quest_panel.get()) panel->Filter(filter);
}

}  // namespace Yarnwick
