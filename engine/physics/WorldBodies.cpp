// Shapes and bodies entering and leaving the world, and the compounds of the bodies.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldEntries.h"
#include "engine/scene/Time.h"

namespace engine {

namespace physics {
namespace {
// Unity-style drag (a share of the speed lost per second, growing with speed) in Bullet's damping,
// which keeps (1 - d) of the speed per second.
btScalar DampingOf(float drag) {
    // Zero or negative drag means no damping. Otherwise a single step keeps 1 / (1 + drag * dt) of
    // the speed, and this is compounded over the 1 / dt steps of a second. With drag 1 and a step
    // of 0.02 s, 0.9804 to the power 50 is about 0.37, so the damping is about 0.63. The lower
    // limit on dt keeps 1 / dt finite.
    if (drag <= 0) return 0;
    const double dt = std::max(1e-4, static_cast<double>(Time::StepDuration()));
    const double kept_per_second = std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - kept_per_second, 0.0, 1.0));
}
}  // namespace
}  // namespace physics

using namespace physics;

// Finds the nearest body on the object or above it. A Rigidbody without an entry is not in the
// world and is passed over, so the search goes on to its parents; AddBody and RemoveBody rely on
// this when they place shapes again.
BodyEntry* PhysicsWorld::FindBody(const SceneObject& object) const {
    for (const SceneObject* o = &object; o; o = o->parent()) {
        if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->entry_) return rb->entry_;
    }
    return nullptr;
}

// ---- shapes

void PhysicsWorld::AddShape(PhysicsShape& shape) {
    if (shape.entry_) return;
    auto e = std::make_unique<ShapeEntry>();
    e->shape = &shape;
    e->ref = &shape;
    e->id = ++next_id_;
    // The index mirrors the entry's position in shapes_, which lets RemoveShape find it without a
    // search.
    e->index = shapes_.size();
    shape.entry_ = e.get();
    // The unique_ptr is empty after the move below, so the reference is taken first. Entries live
    // on the heap and keep their address when the vector grows.
    ShapeEntry& ref = *e;
    shapes_.push_back(std::move(e));
    Place(ref);
}

void PhysicsWorld::RemoveShape(PhysicsShape& shape) {
    ShapeEntry* e = shape.entry_;
    if (!e) return;
    // Has to come before the pop below, which destroys the entry together with its Bullet objects.
    Unplace(*e);
    shape.entry_ = nullptr;
    // Contacts of a shape that left end without an exit call.
    std::erase_if(previous_, [id = e->id](const PairRecord& p) { return p.a == id || p.b == id; });
    const std::size_t i = e->index;
    // The last entry takes the freed place and learns its new index: removing index 1 of 4 moves
    // entry 3 to 1. Order in shapes_ is therefore not stable.
    std::swap(shapes_[i], shapes_.back());
    shapes_[i]->index = i;
    shapes_.pop_back();
}

// A solid 3D shape under a body becomes a child of that body's compound; triggers, 2D shapes and
// solids without a body get a collision object of their own. The entry must not be placed already:
// callers pass a new one, or one that Unplace or RemoveBody has detached.
void PhysicsWorld::Place(ShapeEntry& e) {
    PhysicsShape& s = *e.shape;
    const Vector3 scale = s.object().transform().lossy_scale();
    e.bt_shape.reset(s.MakeShape(scale));
    e.owner = Owner{};
    e.owner.flat = s.flat();
    e.owner.trigger = s.is_trigger || s.flat();
    e.owner.layer = s.object().layer();
    if (!s.flat()) {
        const auto& c = static_cast<const Collider&>(s);
        // Negative (or NaN) friction would pull instead of brake, bounciness above 1 would add speed.
        const float f = c.SurfaceFriction(), b = c.SurfaceBounciness();
        // Comparisons with NaN are false, so NaN ends up as 0 in both values. A friction of -0.2
        // becomes 0 and a bounciness of 1.5 becomes 1.
        e.friction = f > 0 ? f : 0.0f;
        e.bounciness = b > 0 ? std::min(b, 1.0f) : 0.0f;
    }
    BodyEntry* body = s.flat() ? nullptr : FindBody(s.object());
    e.body = body;
    if (body && !s.is_trigger) {
        // The child joins the list first because RebuildBody fills the compound from that list.
        body->children.push_back(&e);
        RebuildBody(*body);
        return;
    }
    e.owner.shape = &e;
    e.owner.body = body;
    if (s.flat()) {
        for (const SceneObject* o = &s.object(); o && !e.owner.moving; o = o->parent())
            if (auto* rb2 = o->GetComponent<Rigidbody2D>(); rb2 && rb2->IsActiveAndEnabled())
                e.owner.moving = true;
    } else {
        e.owner.moving = body != nullptr;
    }
    if (body) body->attached.push_back(&e);
    e.own = std::make_unique<btCollisionObject>();
    e.own->setCollisionShape(e.bt_shape.get());
    e.own->setUserPointer(&e.owner);
    SetSurface(*e.own, e);
    // Triggers and 2D shapes report contacts but push nothing. A solid shape that gets here has no
    // body, so it responds to contacts as static geometry.
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (!s.is_trigger && !s.flat()) flags = 0;
    flags |= e.owner.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    e.own->setCollisionFlags(flags);
    // Bullet would otherwise let the object fall asleep while its transform can still move it.
    if (e.owner.moving) e.own->setActivationState(DISABLE_DEACTIVATION);
    e.last = ShapePose(s, s.LocalCenter());
    e.own->setWorldTransform(ToBt(e.last));
    AddToWorld(*e.own, e.owner.layer, false);
}

void PhysicsWorld::Unplace(ShapeEntry& e) {
    if (e.own) {
        world_->removeCollisionObject(e.own.get());
        e.own.reset();
    }
    if (BodyEntry* b = e.body) {
        std::erase(b->attached, &e);
        // The rebuild takes the raw pointer to this shape out of the compound, or out of the body
        // itself when the shape was used directly. It must therefore happen before bt_shape is
        // freed below.
        if (std::find(b->children.begin(), b->children.end(), &e) != b->children.end()) {
            std::erase(b->children, &e);
            RebuildBody(*b);
        }
    }
    e.body = nullptr;
    e.bt_shape.reset();
}

void PhysicsWorld::Rehome(SceneObject& root) {
    std::vector<PhysicsShape*> shapes;
    root.GetComponentsInChildren<PhysicsShape>(shapes, false);
    for (PhysicsShape* s : shapes) {
        if (!s->entry_) continue;
        Unplace(*s->entry_);
        Place(*s->entry_);
    }
}

// ---- bodies

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.entry_) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = &rb;
    b->index = bodies_.size();
    b->compound = std::make_unique<btCompoundShape>(false, 0);
    // Stands in as the collision shape while the body has no solid children, since a Bullet body
    // needs one.
    b->empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->empty.get());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(&b->owner);
    b->owner.body = b.get();
    b->owner.moving = true;
    b->last = ObjectPose(rb.object());
    b->pulled = b->last;
    b->last_version = rb.transform().version();
    b->body->setWorldTransform(ToBt(b->last));
    // Bullet derives a kinematic body's velocity from the gap between these two transforms, so
    // they start out equal.
    b->body->setInterpolationWorldTransform(b->body->getWorldTransform());
    // Must be set before Rehome, because FindBody recognises a body by its entry.
    rb.entry_ = b.get();
    BodyEntry& ref = *b;
    bodies_.push_back(std::move(b));
    RebuildBody(ref);
    b = nullptr;
    ref.body->setLinearVelocity(ToBt(rb.velocity_));
    ref.body->setAngularVelocity(ToBt(rb.angular_velocity_));
    // Shapes already in the world below this object now belong to it.
    Rehome(rb.object());
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    // Saved on the component because the Bullet body is about to be destroyed; AddBody gives the
    // values back.
    rb.velocity_ = FromBt(b->body->getLinearVelocity());
    rb.angular_velocity_ = FromBt(b->body->getAngularVelocity());
    if (b->in_world) world_->removeRigidBody(b->body.get());
    b->in_world = false;
    if (b->owner.dynamic) --dynamic_count_;
    b->owner.dynamic = false;
    // A copy, since both lists are cleared before the shapes are placed again.
    std::vector<ShapeEntry*> riders = b->children;
    riders.insert(riders.end(), b->attached.begin(), b->attached.end());
    for (ShapeEntry* e : riders) {
        if (e->own) world_->removeCollisionObject(e->own.get());
        e->own.reset();
        e->body = nullptr;
    }
    b->children.clear();
    b->attached.clear();
    // Cleared before Place runs, so that FindBody skips this body and can find one further up.
    rb.entry_ = nullptr;
    const std::size_t i = b->index;
    std::swap(bodies_[i], bodies_.back());
    bodies_[i]->index = i;
    bodies_.pop_back();
    // They stay in the world: static now, or part of a body further up.
    for (ShapeEntry* e : riders)
        Place(*e);
}

void PhysicsWorld::RefreshBody(Rigidbody& rb) {
    if (rb.entry_) RebuildBody(*rb.entry_);
}

// Rebuilds compound, mass and settings from the component and the child list. The body leaves the
// world for this and is added again, so its collision data there matches the new shape and flags.
void PhysicsWorld::RebuildBody(BodyEntry& b) {
    if (b.in_world) world_->removeRigidBody(b.body.get());
    b.in_world = false;
    Rigidbody& rb = *b.rb;
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    const Pose body_pose = ObjectPose(rb.object());
    const Quaternion inverse = body_pose.rotation.Inverse();
    bool single_at_origin = false;
    for (ShapeEntry* e : b.children) {
        const Pose p = ShapePose(*e->shape, e->shape->LocalCenter());
        // The shape's pose as seen from the body: with an unrotated body at x = 10 and a shape
        // centred at x = 12, the child sits at x = 2.
        const Pose local{inverse * (p.position - body_pose.position), inverse * p.rotation};
        // A lone shape that coincides with the body's origin is used directly, without the
        // compound around it.
        if (b.children.size() == 1 && (local.position - Vector3::Zero()).SqrLength() < 1e-12f &&
            Quaternion::Angle(local.rotation, Quaternion::Identity()) < 1e-3f)
            single_at_origin = true;
        // Children are added in list order because ShapeAt uses Bullet's child index as an index
        // into this list.
        b.compound->addChildShape(ToBt(local), e->bt_shape.get());
    }
    b.compound->recalculateLocalAabb();
    btCollisionShape* shape = b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                              : single_at_origin ? b.children[0]->bt_shape.get()
                                                 : b.compound.get();
    b.body->setCollisionShape(shape);

    const bool dynamic = !rb.is_kinematic;
    // The count changes only when the kind flips. A new entry starts as not dynamic, so its first
    // build counts it.
    if (b.owner.dynamic != dynamic) dynamic_count_ += dynamic ? 1 : -1;
    b.owner.dynamic = dynamic;
    b.owner.layer = rb.object().layer();
    int flags = b.body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!b.children.empty()) SetSurface(*b.body, *b.children[0]);
    if (b.children.size() > 1) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    b.body->setCollisionFlags(flags);
    if (dynamic) {
        // Bullet treats mass 0 as immovable, so a dynamic body keeps at least a tiny mass.
        const btScalar mass = std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        // With no shape to derive it from, the inertia is that of a solid sphere of radius 1: mass
        // 2 gives 0.8 about each axis.
        if (b.children.empty())
            inertia = btVector3(1, 1, 1) * mass * 0.4f;
        else
            shape->calculateLocalInertia(mass, inertia);
        b.body->setMassProps(mass, inertia);
    } else {
        b.body->setMassProps(0, btVector3(0, 0, 0));
    }
    b.body->updateInertiaTensor();
    b.body->setDamping(DampingOf(rb.drag), DampingOf(rb.angular_drag));
    const int c = rb.constraints;
    // A factor of 0 cancels motion along that world axis; kFreezePositionY alone gives (1, 0, 1).
    b.body->setLinearFactor(
        btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
    b.body->setAngularFactor(
        btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
    b.body->setActivationState(DISABLE_DEACTIVATION);
    AddToWorld(*b.body, b.owner.layer, true);
    b.in_world = true;
    // The world sets its gravity on a body as it is added.
    int bflags = b.body->getFlags();
    if (rb.use_gravity) {
        b.body->setFlags(bflags & ~BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(world_->getGravity());
    } else {
        // The flag also keeps later changes of the world's gravity from reaching this body; the
        // zero below removes what adding it may have set.
        b.body->setFlags(bflags | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(btVector3(0, 0, 0));
    }
}

Vector3 PhysicsWorld::Velocity(const Rigidbody& rb, bool angular) const {
    if (!rb.entry_) return angular ? rb.angular_velocity_ : rb.velocity_;
    return FromBt(angular ? rb.entry_->body->getAngularVelocity() : rb.entry_->body->getLinearVelocity());
}

// Acts only on a body in the world; without an entry the kept velocity is not touched here.
void PhysicsWorld::SetVelocity(Rigidbody& rb, Vector3 v, bool angular) {
    if (!rb.entry_) return;
    if (angular)
        rb.entry_->body->setAngularVelocity(ToBt(v));
    else
        rb.entry_->body->setLinearVelocity(ToBt(v));
}

void PhysicsWorld::Move(Rigidbody& rb, const Vector3* position, const Quaternion* rotation) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    // The first request starts from the current pose and later ones change only their own part, so
    // a position and a rotation asked for separately combine into one move.
    if (!b->has_move) b->move = ObjectPose(rb.object());
    b->has_move = true;
    if (position) b->move.position = *position;
    if (rotation) b->move.rotation = *rotation;
}

}  // namespace engine
