#include "apps/story/StoryEffects.h"

namespace story {

void RegisterStoryEffects() {}

}  // namespace story
