/*
 * Describes the physics components and the surface material to the reflection registry, tying each
 * type and its authored fields to string names. A second template argument names the base type, so
 * BoxCollider builds on Collider and that on PhysicsShape, and bases are registered ahead of the
 * types derived from them. Fields are given as member pointers, so the string stays the same when
 * a member is renamed.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Reflect.h"

namespace engine {

void RegisterPhysicsTypes() {
    RegisterComponent<PhysicsShape>("PhysicsShape").Field("is_trigger", &PhysicsShape::is_trigger);
    RegisterAsset<PhysicsMaterial>("PhysicsMaterial")
        .Field("friction", &PhysicsMaterial::friction)
        .Field("bounciness", &PhysicsMaterial::bounciness);
    // The collider has friction and bounciness of its own besides the material it may refer to,
    // and all three are registered.
    RegisterComponent<Collider, PhysicsShape>("Collider")
        .Field("center", &Collider::center)
        .Field("friction", &Collider::friction)
        .Field("bounciness", &Collider::bounciness)
        .Field("material", &Collider::material);
    RegisterComponent<BoxCollider, Collider>("BoxCollider").Field("size", &BoxCollider::size);
    RegisterComponent<SphereCollider, Collider>("SphereCollider").Field("radius", &SphereCollider::radius);
    RegisterComponent<CapsuleCollider, Collider>("CapsuleCollider")
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height);
    RegisterComponent<Collider2D, PhysicsShape>("Collider2D").Field("offset", &Collider2D::offset);
    RegisterComponent<BoxCollider2D, Collider2D>("BoxCollider2D").Field("size", &BoxCollider2D::size);
    RegisterComponent<CircleCollider2D, Collider2D>("CircleCollider2D")
        .Field("radius", &CircleCollider2D::radius);
    RegisterComponent<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angular_drag", &Rigidbody::angular_drag)
        .Field("use_gravity", &Rigidbody::use_gravity)
        .Field("is_kinematic", &Rigidbody::is_kinematic)
        .Field("constraints", &Rigidbody::constraints);
    // Registered without fields, so the type is known by name but has no values to set.
    RegisterComponent<Rigidbody2D>("Rigidbody2D");
}

}  // namespace engine
