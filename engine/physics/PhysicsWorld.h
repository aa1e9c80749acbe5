#pragma once
// One physics world per scene (the scene's service), on Bullet. Components add and remove their
// shapes and bodies as they are enabled and disabled; the frame loop steps the world of the running
// scene in every physics step, and contacts found in a step are delivered right after it.
//
// Which pairs meet: two shapes whose layers collide in the layer matrix, both 3D or both 2D, at least
// one of them moving (on a Rigidbody, kinematic included, or for 2D on a Rigidbody2D), not both on the
// same body. Such a pair involving a trigger raises OnTriggerEnter/Exit (2D: ...2D); two solid shapes
// that touch raise OnCollisionEnter/Exit when at least one of them is on a dynamic body.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

class btCollisionObject;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
struct btOverlapFilterCallback;

namespace engine {

class PhysicsShape;
class Rigidbody;

namespace physics {
struct ShapeEntry;
struct BodyEntry;
/// A pair of shapes that met in the last step (ids in order) and of what kind.
struct PairRecord {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint8_t kind = 0;  // ContactKind
    Ref<PhysicsShape> shape_a;
    Ref<PhysicsShape> shape_b;
};
}  // namespace physics

class PhysicsWorld final : public Scene::Service {
public:
    /// Touching pairs whose contacts and pair tests the world keeps in pools made with it; pairs
    /// beyond these take their memory from the heap.
    static constexpr int kPooledPairs = 256;

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The scene's world, or nullptr when nothing physical was ever enabled in it.
    static PhysicsWorld* Of(const Scene* scene);
    static PhysicsWorld& Ensure(Scene& scene);

    Scene& scene() const { return scene_; }
    Vector3 gravity() const;
    void SetGravity(Vector3 g);

    /// One step: transforms pushed to the bodies that follow them, the simulation, dynamic poses
    /// written back, contacts compared with the last step's and delivered.
    void Step(float dt);

    int body_count() const { return static_cast<int>(bodies_.size()); }
    int shape_count() const { return static_cast<int>(shapes_.size()); }
    /// Pairs of shapes touching after the last step (triggers and collisions).
    int contact_count() const { return static_cast<int>(previous_.size()); }
    /// Seconds spent inside the simulation proper (Bullet's stepSimulation) since the world was made.
    double simulation_seconds() const { return simulation_seconds_; }
    /// Seconds spent in Step altogether (the simulation included, the contact hooks' own work too).
    double step_seconds() const { return step_seconds_; }

    // Queries (see Physics).
    int Raycast(Vector3 origin, Vector3 direction, float max_distance, std::vector<RaycastHit>* all,
                RaycastHit* closest, LayerMask mask, bool hit_triggers) const;
    int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, LayerMask mask,
                      bool hit_triggers) const;

    // Called by the components.
    void AddShape(PhysicsShape& shape);
    void RemoveShape(PhysicsShape& shape);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void RefreshBody(Rigidbody& body);
    /// Places again every shape on `root` and below it (a Rigidbody2D came or went).
    void Rehome(SceneObject& root);
    Vector3 Velocity(const Rigidbody& body, bool angular) const;
    void SetVelocity(Rigidbody& body, Vector3 v, bool angular);
    void Move(Rigidbody& body, const Vector3* position, const Quaternion* rotation);

private:
    void Place(physics::ShapeEntry& e);
    void Unplace(physics::ShapeEntry& e);
    void RebuildBody(physics::BodyEntry& b);
    void AddToWorld(btCollisionObject& o, int layer, bool rigid);
    void PushPoses();
    void PullPoses();
    void SyncFilters();
    void FindPairs();
    void Deliver();
    physics::BodyEntry* FindBody(const SceneObject& object) const;

    Scene& scene_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::vector<std::unique_ptr<physics::ShapeEntry>> shapes_;
    std::vector<std::unique_ptr<physics::BodyEntry>> bodies_;
    std::vector<physics::PairRecord> previous_;
    std::vector<physics::PairRecord> current_;
    struct Event {
        physics::PairRecord pair;
        bool enter;
    };
    std::vector<Event> events_;
    std::uint32_t next_id_ = 0;
    std::uint32_t matrix_version_ = 0;
    bool delivering_ = false;
    int dynamic_count_ = 0;
    double simulation_seconds_ = 0;
    double step_seconds_ = 0;
    class Runtime* runtime_ = nullptr;
    std::uint32_t hook_ = 0;
};

}  // namespace engine
