#pragma once
// The shipped game's custom effects.

namespace story {

void RegisterStoryEffects();

}  // namespace story
