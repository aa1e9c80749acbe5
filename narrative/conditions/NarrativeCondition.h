#pragma once
// A test that gates a narrative event, one of its lines or a dialogue choice.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick {

class Actor;

enum class NarrativeConditionType {
    None = 0,
};

enum class NarrativeConditionOperator2 {
    IsTrue = 0,
    IsFalse = 1,
};

class NarrativeCondition : public engine::Component {
public:
    NarrativeConditionType type = NarrativeConditionType::None;
    NarrativeConditionOperator2 oper2 = NarrativeConditionOperator2::IsTrue;

    /// Whether the condition holds now for `player` (the triggerer; may be none).
    bool IsMet(Actor* player) const;
};

}  // namespace Yarnwick
