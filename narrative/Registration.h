#pragma once
// The narrative package's types for content files: every component, asset and enumeration of its
// rooms, registered by the names that content files use.

namespace Yarnwick {

/// Registers every narrative component and asset type for content files. Idempotent.
void RegisterNarrativeTypes();

}  // namespace Yarnwick
