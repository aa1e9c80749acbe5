#pragma once
// Queries of the running scene's physics world. They read the world as the last step left it (and
// every shape added or moved since): a query in a frame update sees the poses of the last step.
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/LayerMask.h"

namespace engine {

class Collider;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider is part of, if any
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

class Physics {
public:
    /// 1e4 m: what "no limit" means for a ray.
    static constexpr float kInfinity = 1e4f;
    /// The mask of rays given none: every layer but 2, "Ignore Raycast" (LayerMask::DefaultRaycastLayers).
    static constexpr LayerMask kDefaultRaycastLayers = LayerMask::DefaultRaycastLayers();

    /// The closest shape along the ray, within `max_distance`. Shapes on layers outside `mask` (by
    /// default every layer but 2) are skipped, trigger shapes unless `hit_triggers`, and a shape that
    /// contains the ray's origin is never reported. 2D volumes are not hit.
    static bool Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit& hit,
                        LayerMask mask = kDefaultRaycastLayers, bool hit_triggers = false);
    static bool Raycast(Vector3 origin, Vector3 direction, float max_distance = kInfinity,
                        LayerMask mask = kDefaultRaycastLayers, bool hit_triggers = false);
    /// Every shape along the ray, nearest first (`out` is cleared first). Returns the count.
    static int RaycastAll(Vector3 origin, Vector3 direction, float max_distance, std::vector<RaycastHit>& out,
                          LayerMask mask = kDefaultRaycastLayers, bool hit_triggers = false);
    /// Every 3D collider that overlaps the sphere (`out` is cleared first), each once. Returns the count.
    /// Not a ray: every layer unless `mask` says otherwise.
    static int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out,
                             LayerMask mask = LayerMask::Everything(), bool hit_triggers = false);
};

}  // namespace engine
