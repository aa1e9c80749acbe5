#pragma once
// A character of the story in the scene: ties a scene object to its definition, keeps the registry
// of actors and tells the events hooked to it when the player interacts or comes near.
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Registry.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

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

    /// `by` (the player, usually) interacts with this actor: raises onInteract.
    void Interact(Actor* by) { onInteract.Invoke(by); }
    /// `who` comes within range: raises onNear.
    void ComeNear(Actor* who) { onNear.Invoke(who); }

    /// The events whose trigger_actor is this actor's definition (set on the first frame).
    std::vector<engine::Ref<NarrativeEvent>> events_list;
    bool in_range = false;

    bool IsPlayer() const;
    engine::Vector3 GetPosition() const;
    bool IsInRange(engine::Vector3 position) const;

    /// First registered enabled actor whose definition is the player's; none otherwise.
    static Actor* GetPlayerActor();
    /// First registered enabled actor of the definition.
    static Actor* Get(const ActorData* actor_data);
    static std::vector<Actor*> GetAllActor(const ActorData* actor_data);
    /// The registered actors, in creation order.
    static std::vector<Actor*> GetAll() { return actor_list.Snapshot(); }

    static inline engine::Registry<Actor> actor_list;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::RegistrySlot actor_slot_;
};

}  // namespace Yarnwick
