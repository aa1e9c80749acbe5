#pragma once
// A button that picks one filter of the journal above it; its highlight is drawn while that filter
// is in force.
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "narrative/ui/QuestFilter.h"

namespace Yarnwick {

class QuestPanel;

class QuestPanelFilter : public engine::Component {
public:
    QuestFilter filter = QuestFilter::None;
    /// Optional.
    engine::Ref<engine::Image> highlight;
    /// Found on the first frame among the object's parents.
    engine::Ref<QuestPanel> quest_panel;

    /// The journal's Filter(filter): the filter in force again switches back to all quests.
    void OnClick();

    void Start() override;
    void Update() override;
};

}  // namespace Yarnwick
