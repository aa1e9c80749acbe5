#pragma once
// The character room's types for content files, registered by the names that content files use.

namespace Yarnwick::Demo {

/// Registers every component of the walking character, its controls and its camera. Idempotent.
void RegisterCharacterTypes();

}  // namespace Yarnwick::Demo
