#pragma once
// A quest that starts and completes itself: by default when the player stands inside a region.
// Subclasses override the hooks for other rules.
#include <string>

#include "narrative/definitions/QuestData.h"

namespace Yarnwick {

class Actor;

class QuestAutoData : public QuestData {
public:
    std::string region_start;
    std::string region_end;

    virtual void OnLoad() {}
    virtual void Update() {}
    virtual void OnStart() {}
    virtual void OnComplete() {}
    virtual void OnFail() {}
    virtual void OnCancel() {}
    /// Base: the player stands strictly inside region_start on x and z (false when it is blank).
    virtual bool AreStartConditionsMet(Actor* player);
    /// Base: the player stands strictly inside region_end on x and z (true when it is blank).
    virtual bool AreConditionsMet(Actor* player);
};

}  // namespace Yarnwick
