#pragma once
// One line of a narrative event, built from a child object of the event: its message, choices,
// conditions and effects.
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick {

class Actor;
class DialogueChoice;
class DialogueMessage;
class NarrativeCondition;
class NarrativeEffect;
class NarrativeEvent;

class NarrativeEventLine : public engine::Trackable {
public:
    engine::Ref<engine::SceneObject> game_obj;
    engine::Ref<NarrativeEvent> parent;
    engine::Ref<DialogueMessage> dialogue;
    std::vector<engine::Ref<DialogueChoice>> choices;
    std::vector<engine::Ref<NarrativeCondition>> conditions;
    std::vector<engine::Ref<NarrativeEffect>> effects;

    /// Every enabled condition met (all evaluated), and the line's object active by its own flag.
    bool AreConditionsMet(Actor* triggerer) const;
    /// The choice at `index`, or none.
    DialogueChoice* GetChoice(int index) const;
    void TriggerLine();
    void TriggerLineIfMet();
    /// Runs the enabled effects in order; returns their total wait.
    float TriggerEffects();
};

}  // namespace Yarnwick
