#pragma once
// Registers the effect component, its enumerations and the CustomEffect asset base for content files.

namespace Yarnwick {

/// Called by RegisterNarrativeTypes (after the engine's and the definitions' types). Idempotent.
void RegisterEffectTypes();

}  // namespace Yarnwick
