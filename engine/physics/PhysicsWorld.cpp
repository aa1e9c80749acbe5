#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <chrono>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldEntries.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Runtime.h"

namespace engine {

namespace physics {
namespace {
// The layer matrix and the kinds of shape decide which pairs the broad phase keeps; Bullet's own
// filter would drop a kinematic body against a static trigger.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both directions must agree: each side's group has to be in the other side's mask.
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        const Owner* a = OwnerOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Owner* b = OwnerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // An object without an Owner is judged by its layers alone.
        if (!a || !b) return true;
        if (a->flat != b->flat) return false;
        // Two resting things are dropped here, so a static trigger never reports a static collider
        // inside it.
        if (!a->moving && !b->moving) return false;
        // A trigger riding on a body does not pair with that body's solid shapes. Two objects
        // without a body both hold nullptr, which does not count as sharing one.
        return !(a->body && a->body == b->body);
    }
};

// Triggers and 2D volumes are measured by FindPairs; the solver only needs solid pairs with a
// simulated body in them.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const Owner* a = OwnerOf(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    const Owner* b = OwnerOf(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    if (a && b) {
        // Returning early means Bullet makes no manifold, so such a pair gets no push apart and no
        // kCollision record.
        if (a->trigger || b->trigger || a->flat || b->flat) return;
        // Kinematic against kinematic or static has nothing the solver could move, so those pairs
        // give no collision events either.
        if (!a->dynamic && !b->dynamic) return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The bouncier of two surfaces decides; Bullet's own product would let a floor of bounciness 0 stop
// every ball. Friction keeps Bullet's product: a surface of friction 0 slides on anything.
btScalar CombinedBounciness(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}
btScalar CombinedFriction(btScalar a, btScalar b) {
    return std::min(a * b, btScalar(10));
}

void SurfaceOf(const btCollisionObjectWrapper* w, int index, btScalar& friction, btScalar& bounciness) {
    const btCollisionObject* o = w->getCollisionObject();
    friction = o->getFriction();
    bounciness = o->getRestitution();
    if (const ShapeEntry* e = ShapeAt(o, index)) {
        friction = e->friction;
        bounciness = e->bounciness;
    }
}

// Called for the contacts of bodies made of several shapes: each contact takes the surface of the
// child shape it touches (the compound's child index).
bool PerShapeSurface(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                     const btCollisionObjectWrapper* w1, int, int index1) {
    btScalar f0, b0, f1, b1;
    SurfaceOf(w0, index0, f0, b0);
    SurfaceOf(w1, index1, f1, b1);
    cp.m_combinedFriction = CombinedFriction(f0, f1);
    cp.m_combinedRestitution = std::max(b0, b1);
    return true;
}
// Bullet's default pools hold 4096 contacts and 4096 pair tests, some 4 MB written through as they
// are made: about 2 ms of every scene load that makes a world, for scenes whose touching pairs number
// in the tens. Pairs past the pools still work (Bullet falls back to the heap for them).
std::unique_ptr<btDefaultCollisionConfiguration> MakeConfiguration() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = PhysicsWorld::kPooledPairs;
    info.m_defaultMaxCollisionAlgorithmPoolSize = PhysicsWorld::kPooledPairs;
    return std::make_unique<btDefaultCollisionConfiguration>(info);
}

}  // namespace
}  // namespace physics

using namespace physics;

PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene),
      config_(MakeConfiguration()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      filter_(std::make_unique<PairFilter>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get())) {
    world_->setGravity(btVector3(0, -9.81f, 0));
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    dispatcher_->setNearCallback(&NearCallback);
    // Bullet's hooks are process-wide; every world sets the same ones.
    gCalculateCombinedRestitutionCallback = &CombinedBounciness;
    gContactAddedCallback = &PerShapeSurface;
    matrix_version_ = Layers::version();
    shapes_.reserve(64);
    bodies_.reserve(64);
    runtime_ = Runtime::Get();
    if (runtime_) {
        // A scene's hook runs only while that scene is the running one.
        hook_ = runtime_->AddStepHook(scene_, [this](float dt) { Step(dt); });
    }
}

PhysicsWorld::~PhysicsWorld() {
    // The hook belongs to the runtime seen at construction, so it is removed only if that one is
    // still current.
    if (runtime_ && Runtime::Get() == runtime_) runtime_->RemoveStepHook(hook_);
    for (auto& e : shapes_) {
        // The world holds raw pointers, so objects leave it before their entries are freed.
        // Clearing entry_ lets a component that outlives this world call RemoveShape or RemoveBody
        // later without effect.
        if (e->own) world_->removeCollisionObject(e->own.get());
        e->shape->entry_ = nullptr;
    }
    for (auto& b : bodies_) {
        if (b->in_world) world_->removeRigidBody(b->body.get());
        b->rb->entry_ = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Of(const Scene* scene) {
    // Gives nullptr for a null scene, for a scene without a service and for one whose service is
    // of another type.
    return scene ? dynamic_cast<PhysicsWorld*>(scene->service()) : nullptr;
}

PhysicsWorld& PhysicsWorld::Ensure(Scene& scene) {
    if (PhysicsWorld* w = Of(&scene)) return *w;
    auto world = std::make_unique<PhysicsWorld>(scene);
    // The reference is taken before the scene receives ownership; the object itself does not move.
    PhysicsWorld& ref = *world;
    scene.SetService(std::move(world));
    return ref;
}

Vector3 PhysicsWorld::gravity() const {
    return FromBt(world_->getGravity());
}

void PhysicsWorld::SetGravity(Vector3 g) {
    world_->setGravity(ToBt(g));
    // Bullet keeps a gravity on each body, so the new value is also set there. Bodies that do not
    // use gravity keep the zero set by RebuildBody.
    for (auto& b : bodies_)
        if (b->rb->use_gravity) b->body->setGravity(ToBt(g));
}

void PhysicsWorld::AddToWorld(btCollisionObject& o, int layer, bool rigid) {
    // The layer's own mask becomes the group and its row of the matrix becomes the filter mask.
    // Bullet keeps both from the moment of adding, so a later layer change needs a removal and a
    // new call, as SyncFilters does.
    const int group = static_cast<int>(LayerMask::Of(layer).value);
    const int mask = static_cast<int>(Layers::CollisionMask(layer));
    if (rigid)
        world_->addRigidBody(static_cast<btRigidBody*>(&o), group, mask);
    else
        world_->addCollisionObject(&o, group, mask);
}

// ---- the step

void PhysicsWorld::SyncFilters() {
    const bool matrix_changed = matrix_version_ != Layers::version();
    matrix_version_ = Layers::version();
    // A body is filed under the layer of its own object, whatever the layers of its child shapes.
    for (auto& b : bodies_) {
        if (matrix_changed || b->owner.layer != b->rb->object().layer()) RebuildBody(*b);
    }
    for (auto& e : shapes_) {
        // Children of a body have no object to file; the loop above covers them.
        if (!e->own) continue;
        const int layer = e->shape->object().layer();
        if (!matrix_changed && layer == e->owner.layer) continue;
        e->owner.layer = layer;
        world_->removeCollisionObject(e->own.get());
        AddToWorld(*e->own, layer, false);
    }
}

void PhysicsWorld::PushPoses() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        Transform& t = b.rb->transform();
        if (b.has_move) {
            b.has_move = false;
            t.SetPositionAndRotation(b.move.position, b.move.rotation);
        }
        // An unchanged version is an unchanged pose: nothing to measure.
        if (t.version() == b.last_version) continue;
        b.last_version = t.version();
        const Pose now = ObjectPose(b.rb->object());
        if (now == b.last) continue;
        b.last = now;
        b.pulled = now;
        b.body->setWorldTransform(ToBt(now));
        // A kinematic body sweeps from where it was, so that Bullet gives it the velocity that
        // pushes; a dynamic body moved by hand is placed there.
        if (b.owner.dynamic) b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    }
    for (auto& ep : shapes_) {
        ShapeEntry& e = *ep;
        if (!e.own) continue;
        const std::uint64_t version = e.shape->object().transform().version();
        if (version == e.last_version) continue;
        e.last_version = version;
        const Pose now = ShapePose(*e.shape, e.shape->LocalCenter());
        if (now == e.last) continue;
        e.last = now;
        e.own->setWorldTransform(ToBt(now));
        world_->updateSingleAabb(e.own.get());
    }
}

void PhysicsWorld::PullPoses() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        if (!b.owner.dynamic) continue;
        const btTransform& w = b.body->getWorldTransform();
        const Pose now{FromBt(w.getOrigin()), FromBt(w.getRotation())};
        // A body at rest leaves its transform alone, so that it does not count as moved.
        if (now == b.pulled) continue;
        b.pulled = now;
        Transform& t = b.rb->transform();
        t.SetPositionAndRotation(now.position, now.rotation);
        b.last = ObjectPose(b.rb->object());
        b.last_version = t.version();
    }
}

void PhysicsWorld::Step(float dt) {
    if (delivering_) return;
    const auto step_start = std::chrono::steady_clock::now();
    SyncFilters();
    PushPoses();
    const auto start = std::chrono::steady_clock::now();
    // With 0 substeps Bullet advances once by exactly dt, without splitting or interpolating, so
    // one call here is one physics step.
    world_->stepSimulation(dt, 0);
    simulation_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Without dynamic bodies the simulation moves no transform, so the pairs found during it still
    // hold.
    if (dynamic_count_ > 0) {
        PullPoses();
        // Shapes riding on dynamic bodies follow them before the pairs are measured.
        PushPoses();
        // The riding shapes have new boxes, so the pair list has to be brought up to date before
        // FindPairs reads it.
        world_->computeOverlappingPairs();
    }
    FindPairs();
    Deliver();
    step_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - step_start).count();
}

}  // namespace engine
