#pragma once
// A narrative event: the unit of story placed in a scene. It hooks itself to its trigger source and,
// when that fires and its conditions hold, goes on the narrative manager's trigger list; the manager
// then plays its lines.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Registry.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "narrative/flow/NarrativeEventLine.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/state/RecordLookup.h"

namespace Yarnwick {

class Actor;
class ActorData;
class NarrativeCondition;
class NarrativeEffect;
class NarrativeGroup;
class NarrativeManager;

class NarrativeEvent : public engine::Component {
public:
    // What the every-frame poll reads, together at the front so that checking an event touches few
    // cache lines (authored and run-time fields mixed; the rest follow below).
    NarrativeEventType trigger_type = NarrativeEventType::InteractActor;
    /// Starts allowed; 0 means no limit, a negative limit never passes.
    int trigger_limit = 1;
    /// Starts since the scene was loaded (not saved).
    int trigger_count = 0;
    std::vector<engine::Ref<NarrativeCondition>> conditions;
    std::string event_id;
    /// Where the record's start count of this event was last found: the AutoTrigger poll reads it
    /// every frame.
    mutable RecordLookup trigger_count_lookup;

    // Authored
    engine::Ref<engine::SceneObject> trigger_target;
    ActorData* trigger_actor = nullptr;
    float trigger_value = 0;
    DialogueMessageType dialogue_type = DialogueMessageType::DialoguePanel;
    bool pause_gameplay = false;
    bool skipable = false;
    std::string comment;
    engine::BoundEvent<NarrativeManager> onStart;
    engine::BoundEvent<NarrativeManager> onEnd;

    // Run time
    engine::Ref<Actor> last_triggerer;
    engine::Ref<NarrativeGroup> group;
    /// The object's position among its siblings.
    int priority = 0;
    std::vector<engine::Ref<NarrativeEffect>> effects;
    std::vector<std::unique_ptr<NarrativeEventLine>> event_lines;

    static inline engine::Registry<NarrativeEvent> event_list;

    /// Puts the event on the trigger list for the player actor (no condition check).
    void Trigger();
    void Trigger(Actor* player);
    void TriggerIfConditionsMet(Actor* player);
    /// Starts the event at once, ending the running one (no condition or limit check).
    void TriggerImmediately(Actor* player);
    /// Every enabled condition met (all evaluated), within the trigger limit, object active itself.
    bool AreConditionsMet(Actor* triggerer) const;
    /// No limit, or fewer starts than the limit both in the record (GetTriggerCount) and since the
    /// scene was loaded.
    bool IsWithinTriggerLimit() const {
        // Without a limit the count does not matter, so the poll does not read it.
        if (trigger_limit == 0) return true;
        const NarrativeData* data = NarrativeData::Get();
        const int* stored = data ? trigger_count_lookup.Find(data->trigger_counts, event_id) : nullptr;
        const int saved = stored ? *stored : 0;
        return saved < trigger_limit && trigger_count < trigger_limit;
    }
    void IncreaseCounter();
    /// Runs the enabled effects in order for the last triggerer; returns their total wait.
    float TriggerEffects();
    /// Hooks the event to one actor's interaction (InteractActor) or nearness (NearActor).
    void AddActor(Actor* actor);
    void AddConditions(const std::vector<engine::Ref<NarrativeCondition>>& group_conditions);

    int GetTriggerCount() const { return trigger_count; }
    Actor* GetLastTriggerer() const;
    NarrativeGroup* GetGroup() const;
    std::vector<NarrativeEventLine*> GetLines() const;
    int GetPriority() const { return priority; }
    int GetGroupPriority() const;

    /// First registered event with this id (exact), or none.
    static NarrativeEvent* Get(std::string_view event_id);
    static std::vector<NarrativeEvent*> GetAll() { return event_list.Snapshot(); }
    /// Registered events whose trigger_actor is the actor's definition, in registry order.
    static std::vector<NarrativeEvent*> GetAllOf(const Actor* actor);
    /// Every registered event back to zero starts, in the scene and in the state record.
    static void ResetAll();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::RegistrySlot event_slot_;

    void OnTriggerEvent();
    void OnTriggerEvent(Actor* actor);
    void BuildLines();
};

}  // namespace Yarnwick
