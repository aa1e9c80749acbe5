#pragma once
// A zone of the world: a component beside a trigger volume (3D or 2D) on the same object. It counts
// the actors whose shapes touch the volume, triggers its event on each counted entry and raises enter
// and exit callbacks, and answers point tests against the box the volume had when the region was made.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/math/Bounds.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
class Collider2D;
class PhysicsShape;
}  // namespace engine

namespace Yarnwick {

class Actor;
class NarrativeEvent;

class Region : public engine::Component {
public:
    std::string region_id;
    /// Only the player actor is counted; other actors pass through unnoticed.
    bool player_only = true;
    /// Tried on every counted entry, whether or not the manager is free.
    engine::Ref<NarrativeEvent> trigger_event;

    /// A counted actor entered (once per shape contact). Subscribe with Add or Connect, unsubscribe
    /// with Remove or by dropping the connection.
    engine::Signal<Region, Actor*> onEnterRegion;
    /// The last counted contact left: raised once, with the actor that left last.
    engine::Signal<Region, Actor*> onExitRegion;

    /// Counted entries minus counted exits. Per shape: an actor with two shapes counts twice.
    int nb_in_region = 0;
    engine::Ref<engine::Collider> collide;
    engine::Ref<engine::Collider2D> collide2d;
    /// The volume's world box when the region was made, from its own geometry (all zero without a
    /// volume). It does not follow the object afterwards, so moving a region does not move the zone the
    /// tests see. A 2D volume's box lies at the object's z with no depth: IsInsideXY is its test.
    engine::Bounds bounds;

    /// A counted contact begins: the event is tried and onEnterRegion raised.
    void Enter(Actor* actor);
    /// A counted contact ends: onExitRegion is raised when none is left.
    void Exit(Actor* actor);

    bool IsActivated() const { return nb_in_region > 0; }
    /// Strictly inside the box on every axis.
    bool IsInside(engine::Vector3 position) const;
    /// Strictly inside the box on x and z (height ignored).
    bool IsInsideXZ(engine::Vector3 position) const;
    /// Strictly inside the box on x and y (depth ignored).
    bool IsInsideXY(engine::Vector3 position) const;
    /// Each axis drawn uniformly and independently from the box's min to its max, both included.
    engine::Vector3 PickRandomPosition() const;

    /// First registered region with this id, or none.
    static Region* Get(std::string_view region_id);
    /// The region whose object is nearest to `position` among those strictly closer than `range`
    /// (the earlier one on a tie), or none.
    static Region* GetNearest(engine::Vector3 position, float range);
    /// The registered regions, in creation order.
    static std::vector<Region*> GetAll() { return region_list.Snapshot(); }
    static inline engine::Registry<Region> region_list;

    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

private:
    /// The actor on the shape's object when it is one this region counts, else none.
    Actor* CountedActor(engine::PhysicsShape& shape) const;

    engine::RegistrySlot region_slot_;
};

}  // namespace Yarnwick
