#pragma once
// One quest in the journal's grid: its title, description, icon and, once the quest is over, a mark
// of its outcome. The journal copies an authored template of it once per quest.
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Sprite;
}

namespace Yarnwick {

class QuestData;

class QuestPanelLine : public engine::Component {
public:
    engine::Ref<engine::Text> quest_title;
    /// Optional parts, each skipped when not set.
    engine::Ref<engine::Text> quest_text;
    engine::Ref<engine::Image> quest_icon;
    /// The outcome mark: on for a completed or failed quest only.
    engine::Ref<engine::Image> quest_completed;
    engine::Sprite* success_sprite = nullptr;
    engine::Sprite* fail_sprite = nullptr;

    /// Fills the line from `quest` and switches the line on; none leaves it as it was.
    void SetLine(const QuestData* quest);
    void Hide();
};

}  // namespace Yarnwick
