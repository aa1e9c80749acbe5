#pragma once
// A choice offered under a line of dialogue.
#include <string>
#include <vector>

#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"

namespace Yarnwick {

class Actor;
class NarrativeCondition;
class NarrativeEvent;
class NarrativeManager;

class DialogueChoice : public engine::Component {
public:
    std::string text;
    /// Event started at once when the choice is picked.
    engine::Ref<NarrativeEvent> go_to;
    /// Position of the choice in its line, set when the event builds its lines.
    int choice_index = 0;
    engine::BoundEvent<NarrativeManager, int> onSelect;
    /// The condition components on the choice's own object, collected on creation.
    std::vector<engine::Ref<NarrativeCondition>> conditions;

    const std::string& GetText() const { return text; }
    /// Every condition met, in order, stopping at the first that fails.
    bool AreConditionsMet(Actor* triggerer) const;

    void Awake() override;
};

}  // namespace Yarnwick
