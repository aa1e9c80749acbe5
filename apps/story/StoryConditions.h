#pragma once
// The shipped game's custom conditions.

namespace story {

void RegisterStoryConditions();

}  // namespace story
