/*
 * Each actor sits in the shared actor_list from Awake to OnDestroy, and the static lookups scan
 * that list. They skip disabled actors, which stay registered. Start then links the actor and its
 * events both ways, so either side can reach the other.
 */
#include "narrative/Actor.h"

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "narrative/ActorData.h"
#include "narrative/NarrativeEvent.h"

namespace Yarnwick {

bool Actor::IsPlayer() const { return data && data->is_player; }

engine::Vector3 Actor::GetPosition() const { return transform().position(); }

bool Actor::IsInRange(engine::Vector3 position) const {
    // Strict comparison: at the default range of 2, an actor exactly 2 units away is out of range.
    return engine::Vector3::Distance(GetPosition(), position) < trigger_range;
}

Actor* Actor::GetPlayerActor() {
    return actor_list.FindFirst([](const Actor* a) { return a->data && a->data->is_player && a->enabled(); });
}

Actor* Actor::Get(const ActorData* actor_data) {
    // Definitions are compared by address, so null finds an enabled actor that has no definition.
    return actor_list.FindFirst(
        [actor_data](const Actor* a) { return a->enabled() && a->data == actor_data; });
}

std::vector<Actor*> Actor::GetAllActor(const ActorData* actor_data) {
    std::vector<Actor*> out;
    for (Actor* a : actor_list)
        if (a->enabled() && a->data == actor_data) out.push_back(a);
    return out;
}

void Actor::Awake() {
    actor_list.Add(*this, actor_slot_);
    // The definition's dialogue template: each actor of it brings its own copy of the events.
    if (data && data->load_dialogue && object().scene()) object().scene()->Instantiate(*data->load_dialogue);
}

void Actor::Start() {
    // A repeated run rebuilds the list instead of doubling it.
    events_list.clear();
    for (NarrativeEvent* e : NarrativeEvent::GetAllOf(this)) {
        events_list.emplace_back(e);
        e->AddActor(this);
    }
}

void Actor::OnDestroy() {
    actor_list.Remove(actor_slot_);
}

}  // namespace Yarnwick
