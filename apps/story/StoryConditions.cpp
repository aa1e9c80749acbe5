#include "apps/story/StoryConditions.h"

namespace story {

void RegisterStoryConditions() {}

}  // namespace story
