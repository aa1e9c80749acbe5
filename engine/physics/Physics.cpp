/*
 * Forwards static ray and overlap queries to the physics world of the active scene. Without such a
 * world a query finds nothing: it returns false or 0.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Runtime.h"

namespace engine {

namespace {
const PhysicsWorld* RunningWorld() {
    return PhysicsWorld::Of(ActiveScene());
}
}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit& hit, LayerMask mask,
                      bool hit_triggers) {
    const PhysicsWorld* w = RunningWorld();
    // Passing a single hit and no list asks for one result; the returned count becomes the bool.
    // With no world, `hit` is left as the caller set it.
    return w && w->Raycast(origin, direction, max_distance, nullptr, &hit, mask, hit_triggers) > 0;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float max_distance, LayerMask mask,
                      bool hit_triggers) {
    RaycastHit hit;
    // The local hit selects the overload above and is then dropped.
    return Raycast(origin, direction, max_distance, hit, mask, hit_triggers);
}

int Physics::RaycastAll(Vector3 origin, Vector3 direction, float max_distance, std::vector<RaycastHit>& out,
                        LayerMask mask, bool hit_triggers) {
    // Cleared before the world check, so old results never survive a query made without a world.
    out.clear();
    const PhysicsWorld* w = RunningWorld();
    return w ? w->Raycast(origin, direction, max_distance, &out, nullptr, mask, hit_triggers) : 0;
}

int Physics::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, LayerMask mask,
                           bool hit_triggers) {
    out.clear();
    const PhysicsWorld* w = RunningWorld();
    return w ? w->OverlapSphere(center, radius, out, mask, hit_triggers) : 0;
}

}  // namespace engine
