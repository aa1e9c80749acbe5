#pragma once
namespace engine {
/// Registers the physics components (colliders, bodies) and PhysicsMaterial for content files. Idempotent.
void RegisterPhysicsTypes();
}  // namespace engine
