#pragma once
// An action that a narrative event or one of its lines performs when it starts.
#include "engine/scene/Component.h"

namespace Yarnwick {

class Actor;

enum class NarrativeEffectType {
    None = 0,
    Wait = 95,
};

class NarrativeEffect : public engine::Component {
public:
    NarrativeEffectType type = NarrativeEffectType::None;
    /// Seconds of a Wait effect.
    float value_float = 1.0f;

    /// Performs the effect now for `player` (the event's triggerer; may be none).
    void Trigger(Actor* player);
    /// How long the flow waits after this effect: value_float for Wait, else 0.
    float GetWaitTime() const;
};

}  // namespace Yarnwick
