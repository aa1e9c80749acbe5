#pragma once
namespace engine {
/// Registers the physics components (colliders, bodies), PhysicsMaterial and Renderer for content files.
/// Idempotent.
void RegisterPhysicsTypes();
}  // namespace engine
