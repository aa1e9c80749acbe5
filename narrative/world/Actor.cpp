/*
 * Keeps the registry of actors, answers look-ups over it and turns player presses and approaches
 * into signals. Awake registers the actor and may instantiate its definition's dialogue template;
 * Start then collects the events for this actor and subscribes OnClick to the talk signals; Update
 * watches the player's distance. Interaction and approach both pass through CanInteract, while
 * OnDestroy takes the actor out of the registry. The look-ups skip disabled actors.
 */
#include "narrative/world/Actor.h"

#include <algorithm>

#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/ui/NarrativeControls.h"

namespace Yarnwick {

namespace {
// Templates being copied right now: a copy's actors are created inside Instantiate, before the copy's
// root can be marked, and a template that holds an actor leading back to it would copy itself forever.
std::vector<const engine::SceneObject*>& CopiesUnderway() {
    // Works as a stack, because copies can nest: while template A is being copied, an actor in it
    // may start a copy of B, and an actor in B that leads to A must still find A here.
    static std::vector<const engine::SceneObject*> underway;
    return underway;
}

bool InsideCopyOf(const engine::SceneObject& object, const engine::SceneObject* source) {
    const auto& underway = CopiesUnderway();
    if (std::find(underway.begin(), underway.end(), source) != underway.end()) return true;
    // Parts of a copy that are switched on later are created after the copy has been marked.
    for (const engine::SceneObject* o = &object; o; o = o->parent()) {
        const DialogueCopy* mark = o->GetComponent<DialogueCopy>();
        if (mark && mark->source == source) return true;
    }
    return false;
}

// An object outside a scene, or in a scene that has not started, counts as a template. One in a
// started scene is already live, so Awake does not copy it.
bool IsTemplate(const engine::SceneObject& object) {
    const engine::Scene* scene = object.scene();
    return !scene || !scene->started();
}

template <class Keep>
Actor* Nearest(engine::Vector3 position, float range, Keep keep) {
    Actor* best = nullptr;
    // Starting from the range makes one strict comparison serve both as limit and as minimum. With
    // range 5 and actors at 5, 3 and 3, the first is rejected, the second is taken and the third
    // does not replace it.
    float best_distance = range;
    for (Actor* a : Actor::actor_list) {
        if (!a->enabled() || !keep(a)) continue;
        const float d = engine::Vector3::Distance(a->GetPosition(), position);
        if (d < best_distance) {
            best = a;
            best_distance = d;
        }
    }
    return best;
}
}  // namespace

bool Actor::IsPlayer() const {
    return data && data->is_player;
}

engine::Vector3 Actor::GetPosition() const {
    return transform().position();
}

bool Actor::IsInRange(engine::Vector3 position) const {
    return engine::Vector3::Distance(GetPosition(), position) < trigger_range;
}

bool Actor::CanInteract(const Actor* player) const {
    // The manager is asked first, so without an active, ready one no interaction is possible,
    // whatever the distance.
    if (!NarrativeManager::IsActive() || !NarrativeManager::IsReady()) return false;
    if (!player || !player->IsPlayer()) return false;
    if (!object().active_self() || !enabled()) return false;
    if (IsPlayer()) return false;
    return IsInRange(player->GetPosition());
}

void Actor::OnClick() {
    if (!auto_interact_enabled || !NarrativeManager::IsReady()) return;
    // Every subscribed actor gets the same talk press, so the range test inside Interact decides
    // who responds. Two actors both in range both raise onInteract.
    Actor* player = GetPlayerActor();
    if (player && player != this) Interact(player);
}

bool Actor::HasEvents(Actor* player) const {
    bool any = false;
    for (const auto& ref : events_list) {
        const NarrativeEvent* e = ref.get();
        if (e && e->AreConditionsMet(player)) any = true;
    }
    return any;
}

Actor* Actor::GetPlayerActor() {
    return actor_list.FindFirst([](const Actor* a) { return a->data && a->data->is_player && a->enabled(); });
}

Actor* Actor::Get(const ActorData* actor_data) {
    // A null definition matches enabled actors that have no data.
    return actor_list.FindFirst(
        [actor_data](const Actor* a) { return a->enabled() && a->data == actor_data; });
}

std::vector<Actor*> Actor::GetAllActor(const ActorData* actor_data) {
    std::vector<Actor*> out;
    for (Actor* a : actor_list)
        if (a->enabled() && a->data == actor_data) out.push_back(a);
    return out;
}

Actor* Actor::GetNearestActor(const ActorData* actor_data, engine::Vector3 position, float range) {
    return Nearest(position, range, [actor_data](const Actor* a) { return a->data == actor_data; });
}

Actor* Actor::GetNearest(engine::Vector3 position, float range) {
    return Nearest(position, range, [](const Actor*) { return true; });
}

void Actor::Awake() {
    // Registration comes before the early returns, so an actor without a definition or dialogue is
    // still listed.
    actor_list.Add(*this, actor_slot_);
    if (!data) return;
    const engine::SceneObject* dialogue = data->load_dialogue;
    engine::Scene* scene = object().scene();
    if (!dialogue || !scene || !IsTemplate(*dialogue) || InsideCopyOf(object(), dialogue)) return;
    // Each actor of the definition brings its own copy; the copy's events register at once, before
    // any actor's first frame looks them up.
    CopiesUnderway().push_back(dialogue);
    // Awake of the actors in the copy runs inside this call, so the template has to be on the
    // stack before it and off right after. Nested copies push and pop in pairs, which leaves this
    // template last when pop_back runs.
    engine::SceneObject& copy = scene->Instantiate(*dialogue);
    CopiesUnderway().pop_back();
    if (copy.alive()) copy.AddComponent<DialogueCopy>().source = dialogue;
}

void Actor::Start() {
    events_list.clear();
    for (NarrativeEvent* e : NarrativeEvent::GetAllOf(this)) {
        // The link is made both ways: the actor lists the event and the event learns of the actor.
        events_list.emplace_back(e);
        e->AddActor(this);
    }
    // The controls are looked up only here, so they have to be awake before this actor starts for
    // its talk presses to arrive.
    if (NarrativeControls* controls = NarrativeControls::Get()) {
        controls->onPressTalk.Add(*this, [this] { OnClick(); });
        controls->onPressTalkMouse.Add(*this, [this] { OnClick(); });
    }
}

void Actor::Update() {
    // Nothing is watched while an event runs, so an approach during it shows in the first frame after.
    if (!NarrativeManager::IsReady()) return;
    Actor* player = GetPlayerActor();
    if (!player || player == this) return;
    const bool near = IsInRange(player->GetPosition());
    if (!in_range) {
        // A player who is near while CanInteract refuses leaves in_range false, so the approach is
        // tried again next frame and onNear is raised once it is allowed. After that it stays
        // quiet until the player leaves: with a range of 2, a distance of 1.9 enters and 2.0
        // already leaves.
        if (near && CanInteract(player)) {
            in_range = true;
            onNear.Invoke(player);
        }
    } else if (!near) {
        in_range = false;
    }
}

void Actor::OnDestroy() {
    actor_list.Remove(actor_slot_);
}

}  // namespace Yarnwick
