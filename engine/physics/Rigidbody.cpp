/*
 * Passes a rigid body's enabling, velocities and moves on to the physics world of its scene.
 * Enabling creates that world if needed; the other calls only look it up, and without one they use
 * at most the component's own fields or transform. The 2D component registers no body and only has
 * the shapes placed again.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void Rigidbody::OnEnable() {
    if (Scene* s = scene()) PhysicsWorld::Ensure(*s).AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->RemoveBody(*this);
}

void Rigidbody::Refresh() {
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->RefreshBody(*this);
}

Vector3 Rigidbody::velocity() const {
    const PhysicsWorld* w = PhysicsWorld::Of(scene());
    return w ? w->Velocity(*this, false) : velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    // Stored here too, so the value can be read back while the scene has no world.
    velocity_ = v;
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->SetVelocity(*this, v, false);
}

Vector3 Rigidbody::angular_velocity() const {
    const PhysicsWorld* w = PhysicsWorld::Of(scene());
    return w ? w->Velocity(*this, true) : angular_velocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 v) {
    angular_velocity_ = v;
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->SetVelocity(*this, v, true);
}

void Rigidbody::AddVelocity(Vector3 dv) {
    // Kinematic bodies ignore the change; on a dynamic one, (1,0,0) plus (0,2,0) sets (1,2,0).
    if (!is_kinematic) SetVelocity(velocity() + dv);
}

void Rigidbody::MovePosition(Vector3 position) {
    // Without an entry there is no body to move, so the transform is set at once.
    if (PhysicsWorld* w = PhysicsWorld::Of(scene()); w && entry_)
        w->Move(*this, &position, nullptr);
    else
        transform().SetPosition(position);
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    if (PhysicsWorld* w = PhysicsWorld::Of(scene()); w && entry_)
        w->Move(*this, nullptr, &rotation);
    else
        transform().SetRotation(rotation);
}

void Rigidbody2D::OnEnable() {
    if (Scene* s = scene()) PhysicsWorld::Ensure(*s).Rehome(object());
}

void Rigidbody2D::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->Rehome(object());
}

}  // namespace engine
