#pragma once
// Gathers the narrative events below it into a priority group with shared conditions.
#include "engine/scene/Component.h"

namespace Yarnwick {

class NarrativeGroup : public engine::Component {
public:
    /// The object's position among its siblings, set on creation.
    int priority = 0;
    int GetPriority() const { return priority; }

    void Awake() override;
};

}  // namespace Yarnwick
