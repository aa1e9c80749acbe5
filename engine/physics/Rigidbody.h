#pragma once
// A rigid body: the colliders on its object and below it move as one. Dynamic bodies are moved by the
// simulation and write their pose back to the transform after each step; kinematic bodies follow
// their transform (or MovePosition/MoveRotation) and push dynamic ones; neither kind is static.
#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

namespace physics {
struct BodyEntry;
}
class PhysicsWorld;

/// Bits of Rigidbody::constraints.
enum RigidbodyConstraints : int {
    kFreezeNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

class Rigidbody : public Component {
public:
    float mass = 1.0f;              // authored, kg
    float drag = 0.0f;              // authored: linear damping per second, 0 none
    float angular_drag = 0.05f;     // authored
    bool use_gravity = true;        // authored
    bool is_kinematic = false;      // authored
    int constraints = kFreezeNone;  // authored: RigidbodyConstraints bits

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angular_velocity() const;  // radians per second
    void SetAngularVelocity(Vector3 v);
    /// Adds a change of velocity (an impulse divided by mass) to a dynamic body.
    void AddVelocity(Vector3 dv);

    /// The body is at `position` after the next physics step (a kinematic body sweeps there, pushing
    /// what is in the way; a dynamic one is placed there).
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    /// Applies changed authored values to a body that is in the world.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    physics::BodyEntry* entry_ = nullptr;
    Vector3 velocity_;  // kept while the body is out of the world
    Vector3 angular_velocity_;
};

/// Marks the 2D volumes on its object and below it as moving: a 2D trigger meets a 2D shape only
/// when one of the two has a Rigidbody2D. The volumes follow their transforms.
class Rigidbody2D : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
