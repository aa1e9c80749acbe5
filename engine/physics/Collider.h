#pragma once
// Colliders: the shapes of the physics world. A collider on an object with a Rigidbody, or below one
// in the hierarchy, is part of that body (a compound); a collider with no body above it is static.
// A trigger shape pushes nothing: it reports the shapes it meets through OnTriggerEnter/Exit.
//
// 2D colliders are flat volumes in the plane z = 0 of the same world: they follow their object's x, y
// and its rotation about z, and meet only other 2D shapes.
#include <cstdint>

#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

class btCollisionShape;

namespace engine {

class Rigidbody;
class PhysicsWorld;
class PhysicsMaterial;

namespace physics {
struct ShapeEntry;
}

/// What the 3D and 2D colliders share: the trigger flag and the link to the world.
class PhysicsShape : public Component {
public:
    bool is_trigger = false;  // authored

    /// True for the 2D volumes.
    virtual bool flat() const = 0;
    /// The shape's box in world space, from its own geometry (centre, size) and its object's current
    /// transform and scale: the physics margin and least thickness are left out, so a box of height 0
    /// gives a box of height 0. A 2D volume's box lies at its object's z, with no depth.
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    /// Applies changed authored values (size, trigger flag ...) to a shape that is in the world.
    void Refresh();

protected:
    friend class PhysicsWorld;
    /// The shape around its own centre, with the object's scale applied (origin at the centre).
    virtual btCollisionShape* MakeShape(Vector3 scale) const = 0;
    /// Centre of the shape in the object's local frame.
    virtual Vector3 LocalCenter() const = 0;
    /// Half the size of the shape's box on the world axes, with the object's scale applied and the
    /// shape turned by `rotation`.
    virtual Vector3 Extents(Vector3 scale, Quaternion rotation) const = 0;

    physics::ShapeEntry* entry_ = nullptr;
};

/// How two solid shapes in contact rub and bounce: the friction is the product of theirs, so a
/// shape of friction 0 slides on every floor (a walking character needs only its own to be 0); the
/// bounciness is the larger of theirs, so a bouncy ball bounces on any floor.
class Collider : public PhysicsShape {
public:
    Vector3 center;                       // authored: the shape's centre in the object's frame
    float friction = 0.6f;                // authored; the material's when there is one
    float bounciness = 0.0f;              // authored; the material's when there is one
    PhysicsMaterial* material = nullptr;  // authored

    bool flat() const final { return false; }
    /// The friction and bounciness in use: the material's, or the collider's own without one.
    float SurfaceFriction() const;
    float SurfaceBounciness() const;
    /// The body this collider is part of, or nullptr for a static one.
    Rigidbody* attached_rigidbody() const;

protected:
    Vector3 LocalCenter() const override { return center; }
};

class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::One();  // authored

protected:
    btCollisionShape* MakeShape(Vector3 scale) const override;
    Vector3 Extents(Vector3 scale, Quaternion rotation) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // authored

protected:
    btCollisionShape* MakeShape(Vector3 scale) const override;
    Vector3 Extents(Vector3 scale, Quaternion rotation) const override;
};

/// Along the object's y axis; `height` is the whole length, caps included.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // authored
    float height = 2.0f;  // authored

protected:
    btCollisionShape* MakeShape(Vector3 scale) const override;
    Vector3 Extents(Vector3 scale, Quaternion rotation) const override;
};

class Collider2D : public PhysicsShape {
public:
    Vector2 offset;  // authored: the centre in the object's x, y

    bool flat() const final { return true; }

protected:
    Vector3 LocalCenter() const override { return {offset.x, offset.y, 0}; }
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size = Vector2::One();  // authored

protected:
    btCollisionShape* MakeShape(Vector3 scale) const override;
    Vector3 Extents(Vector3 scale, Quaternion rotation) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;  // authored

protected:
    btCollisionShape* MakeShape(Vector3 scale) const override;
    Vector3 Extents(Vector3 scale, Quaternion rotation) const override;
};

}  // namespace engine
