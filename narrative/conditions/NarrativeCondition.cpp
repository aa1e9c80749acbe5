#include "narrative/conditions/NarrativeCondition.h"

namespace Yarnwick {

bool NarrativeCondition::IsMet(Actor*) const {
    switch (type) {
        case NarrativeConditionType::None:
            return oper2 != NarrativeConditionOperator2::IsFalse;
    }
    return false;
}

}  // namespace Yarnwick
