/*
 * Turns trigger contacts into a running count and answers position queries about the volume. The
 * 3D and 2D callbacks alike pass through CountedActor and then Enter or Exit, which share that
 * count. Awake has to run first: it registers the region for Get and GetNearest and stores the box
 * that the point tests and random picks read.
 */
#include "narrative/world/Region.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeRandom.h"
#include "narrative/world/Actor.h"

namespace Yarnwick {

void Region::Enter(Actor* actor) {
    ++nb_in_region;
    if (nb_in_region >= 1) {
        // The event is tried before the callback, which is raised even when the event's conditions
        // fail.
        if (NarrativeEvent* event = trigger_event.get(); event && event->AreConditionsMet(actor))
            event->Trigger(actor);
        onEnterRegion.Invoke(actor);
    }
}

void Region::Exit(Actor* actor) {
    --nb_in_region;
    // One actor with two shapes takes the count to 1 and 2, then back to 1 and 0: two enter
    // callbacks, one exit.
    if (nb_in_region == 0) onExitRegion.Invoke(actor);
}

bool Region::IsInside(engine::Vector3 p) const {
    const engine::Vector3 min = bounds.Min();
    const engine::Vector3 max = bounds.Max();
    // A box with no depth on some axis holds no point here, as nothing lies strictly between equal
    // limits.
    return min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y && min.z < p.z && p.z < max.z;
}

bool Region::IsInsideXZ(engine::Vector3 p) const {
    const engine::Vector3 min = bounds.Min();
    const engine::Vector3 max = bounds.Max();
    return min.x < p.x && p.x < max.x && min.z < p.z && p.z < max.z;
}

bool Region::IsInsideXY(engine::Vector3 p) const {
    const engine::Vector3 min = bounds.Min();
    const engine::Vector3 max = bounds.Max();
    return min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y;
}

engine::Vector3 Region::PickRandomPosition() const {
    const engine::Vector3 min = bounds.Min();
    const engine::Vector3 max = bounds.Max();
    // Drawn x, then y, then z, so that a seed gives the same point everywhere.
    const float x = NarrativeRandom::Float(min.x, max.x);
    const float y = NarrativeRandom::Float(min.y, max.y);
    const float z = NarrativeRandom::Float(min.z, max.z);
    // A point drawn right on an edge fails the strict tests above.
    return {x, y, z};
}

Region* Region::Get(std::string_view id) {
    return region_list.FindFirst([id](const Region* r) { return r->region_id == id; });
}

Region* Region::GetNearest(engine::Vector3 position, float range) {
    Region* nearest = nullptr;
    // Starting at the limit lets one comparison check both range and rank: with range 10 and
    // distances 12, 6 and 6, the first 6 wins.
    float best = range;
    for (Region* r : region_list) {
        const float distance = engine::Vector3::Distance(r->transform().position(), position);
        if (distance < best) {
            best = distance;
            nearest = r;
        }
    }
    return nearest;
}

void Region::Awake() {
    region_list.Add(*this, region_slot_);
    if (engine::Renderer* renderer = GetComponent<engine::Renderer>()) renderer->SetEnabled(false);
    collide = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
    collide2d = engine::Ref<engine::Collider2D>(GetComponent<engine::Collider2D>());
    if (engine::Collider2D* flat = collide2d.get()) bounds = flat->bounds();
    // Comes second so that the 3D volume's box wins when the object has both kinds.
    if (engine::Collider* solid = collide.get()) bounds = solid->bounds();
    nb_in_region = 0;
}

void Region::OnDestroy() {
    region_list.Remove(region_slot_);
}

Actor* Region::CountedActor(engine::PhysicsShape& shape) const {
    Actor* actor = shape.GetComponent<Actor>();
    if (!actor) return nullptr;
    // An actor without a definition counts as no player, so a player-only region ignores it.
    const bool is_player = actor->data && actor->data->is_player;
    if (!is_player && player_only) return nullptr;
    return actor;
}

void Region::OnTriggerEnter(engine::Collider& other) {
    if (Actor* actor = CountedActor(other)) Enter(actor);
}

void Region::OnTriggerExit(engine::Collider& other) {
    if (Actor* actor = CountedActor(other)) Exit(actor);
}

void Region::OnTriggerEnter2D(engine::Collider2D& other) {
    if (Actor* actor = CountedActor(other)) Enter(actor);
}

void Region::OnTriggerExit2D(engine::Collider2D& other) {
    if (Actor* actor = CountedActor(other)) Exit(actor);
}

}  // namespace Yarnwick
