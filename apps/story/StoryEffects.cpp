/*
 * Implements an effect that logs its text after "Note: ", and registers it with that text as a
 * field.
 */
#include "apps/story/StoryEffects.h"

#include "engine/core/Log.h"
#include "engine/scene/Reflect.h"

namespace story {

void NoteEffect::DoEffect(Yarnwick::Actor*) {
    engine::Log::Info("Note: " + text);
}

void RegisterStoryEffects() {
    engine::RegisterAsset<NoteEffect, Yarnwick::CustomEffect>("NoteEffect").Field("text", &NoteEffect::text);
}

}  // namespace story
