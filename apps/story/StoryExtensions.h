#pragma once
// The shipped game's own extensions of the narrative package: custom condition and effect assets
// that its content files name by type.

namespace story {

/// Registers every extension type for content files (after Yarnwick::RegisterNarrativeTypes). Idempotent.
void RegisterStoryExtensions();

}  // namespace story
