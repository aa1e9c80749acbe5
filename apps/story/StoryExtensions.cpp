/*
 * Gathers the registration of the story's condition and effect assets in one call.
 */
#include "apps/story/StoryExtensions.h"

#include "apps/story/StoryConditions.h"
#include "apps/story/StoryEffects.h"

namespace story {

void RegisterStoryExtensions() {
    RegisterStoryConditions();
    RegisterStoryEffects();
}

}  // namespace story
