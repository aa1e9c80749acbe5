#pragma once
// The shipped game's custom conditions.
#include "narrative/conditions/CustomCondition.h"

namespace story {

/// Met once the current record's play time has reached `seconds` (not met without a record).
class PlayTimeCondition : public Yarnwick::CustomCondition {
public:
    /// Play time, in seconds, from which the condition holds.
    float seconds = 0;

    bool IsMet(Yarnwick::Actor* player) override;
};

/// Registers the custom condition assets ("PlayTimeCondition") for content files. Idempotent.
void RegisterStoryConditions();

}  // namespace story
