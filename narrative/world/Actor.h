#pragma once
// A character of the story in the scene: ties a scene object to its definition, keeps the registry
// of actors and tells the events hooked to it when the player interacts or comes near.
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Registry.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick {

class ActorData;
class NarrativeEvent;

class Actor : public engine::Component {
public:
    ActorData* data = nullptr;
    /// World units within which the player can interact and counts as near.
    float trigger_range = 2.0f;
    bool auto_interact_enabled = true;

    engine::Signal<Actor, Actor*> onInteract;
    engine::Signal<Actor, Actor*> onNear;

    /// The player interacts with this actor: raises onInteract when CanInteract(player).
    void Interact(Actor* player) {
        if (CanInteract(player)) onInteract.Invoke(player);
    }
    /// Raises onInteract for `by` without any check, for code that decides the interaction itself
    /// (a scripted scene, a tool).
    void RaiseInteract(Actor* by) { onInteract.Invoke(by); }
    /// `who` comes within range: raises onNear.
    void ComeNear(Actor* who) { onNear.Invoke(who); }

    /// The events whose trigger_actor is this actor's definition (set on the first frame).
    std::vector<engine::Ref<NarrativeEvent>> events_list;
    bool in_range = false;

    bool IsPlayer() const;
    engine::Vector3 GetPosition() const;
    /// Strictly closer than trigger_range.
    bool IsInRange(engine::Vector3 position) const;
    /// A ready manager, a player, this actor active, enabled, not a player, and the player in range.
    bool CanInteract(const Actor* player) const;
    /// The talk key, a click or a tap: interacts with the player when it is close enough.
    void OnClick();
    /// At least one of events_list can start for `player` (every event is evaluated).
    bool HasEvents(Actor* player) const;

    /// First registered enabled actor whose definition is the player's; none otherwise.
    static Actor* GetPlayerActor();
    /// First registered enabled actor of the definition.
    static Actor* Get(const ActorData* actor_data);
    static std::vector<Actor*> GetAllActor(const ActorData* actor_data);
    /// The enabled actor of the definition nearest to `position` and closer than `range`; on equal
    /// distances the one registered first.
    static Actor* GetNearestActor(const ActorData* actor_data, engine::Vector3 position, float range);
    static Actor* GetNearest(engine::Vector3 position, float range);
    /// The registered actors, in creation order.
    static std::vector<Actor*> GetAll() { return actor_list.Snapshot(); }

    static inline engine::Registry<Actor> actor_list;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::RegistrySlot actor_slot_;
};

/// Marks the root of a dialogue template's copy with the template it came from, so that an actor
/// inside the copy whose definition leads back to that template does not copy it again.
class DialogueCopy : public engine::Component {
public:
    const engine::SceneObject* source = nullptr;
};

}  // namespace Yarnwick
