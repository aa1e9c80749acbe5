#pragma once
namespace engine {
/// Registers the physics components (colliders, bodies) for content files. Idempotent.
void RegisterPhysicsTypes();
}  // namespace engine
