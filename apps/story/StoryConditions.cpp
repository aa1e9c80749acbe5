#include "apps/story/StoryConditions.h"

#include "engine/scene/Reflect.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/state/NarrativeData.h"

namespace story {

bool PlayTimeCondition::IsMet(Yarnwick::Actor*) {
    const Yarnwick::NarrativeData* data = Yarnwick::NarrativeData::Get();
    return data && data->time >= seconds;
}

void RegisterStoryConditions() {
    // The base first, so that the subclass inherits its fields even when the narrative types were not
    // registered yet.
    Yarnwick::RegisterConditionTypes();
    engine::RegisterAsset<PlayTimeCondition, Yarnwick::CustomCondition>("PlayTimeCondition")
        .Field("seconds", &PlayTimeCondition::seconds);
}

}  // namespace story
