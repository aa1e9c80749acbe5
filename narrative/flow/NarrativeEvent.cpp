/*
 * Gathers the conditions, effects, choices and messages found on scene objects into events, lines
 * and groups, and decides when an event may go to the manager. Awake collects the components and
 * builds the lines, Start binds the event to its trigger source, and Update polls the two types
 * that have none. A trigger that passes the checks stores its actor in last_triggerer and queues
 * the event. When the manager starts it, it calls back IncreaseCounter and TriggerEffects and then
 * plays the lines, whose effects and conditions read that same last_triggerer.
 */
#include "narrative/flow/NarrativeEvent.h"

#include <algorithm>
#include <limits>

#include "engine/scene/Scene.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeGroup.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"

namespace Yarnwick {

namespace {
// The triggerer the conditions are asked for: one given, or the player, found the first time a
// condition reads it. The AutoTrigger poll asks every frame for every event, and most conditions
// read stored values only, so finding the player for each of them would be wasted.
class Triggerer {
public:
    explicit Triggerer(Actor* given) : actor_(given), known_(true) {}
    static Triggerer ThePlayer() {
        Triggerer t(nullptr);
        t.known_ = false;
        return t;
    }
    Actor* get() {
        if (!known_) {
            actor_ = Actor::GetPlayerActor();
            known_ = true;
        }
        return actor_;
    }

private:
    Actor* actor_;
    // Separate from a null actor_, because null is also a valid answer: a null triggerer that was
    // given, or a player that was not found, is not looked up again.
    bool known_;
};

// Every enabled condition, evaluated in order even after one fails. Inline: events poll it every frame.
inline bool AllMet(const std::vector<engine::Ref<NarrativeCondition>>& conditions, Triggerer& triggerer) {
    // An empty list counts as met, and so does one whose entries are all disabled or gone.
    bool met = true;
    for (const auto& ref : conditions) {
        const NarrativeCondition* c = ref.get();
        if (c && c->enabled() && !c->IsMet(c->UsesPlayer() ? triggerer.get() : nullptr)) met = false;
    }
    return met;
}

// AreConditionsMet for the triggerer given.
inline bool AllConditionsMet(const NarrativeEvent& event, Triggerer& triggerer) {
    const bool met = AllMet(event.conditions, triggerer);
    // The limit is read only once the conditions have passed, but the conditions run even when the
    // limit is used up.
    return met && event.IsWithinTriggerLimit() && event.object().active_self();
}

// The effects all run now, one after another; only their waits add up. Waits of 1.5 and 0.5 return
// 2.0, which the manager takes as the pause before the flow goes on.
float RunEffects(const std::vector<engine::Ref<NarrativeEffect>>& effects, Actor* triggerer) {
    float wait = 0;
    // Indices: an effect may change what the event refers to.
    for (std::size_t i = 0; i < effects.size(); ++i) {
        NarrativeEffect* e = effects[i].get();
        if (!e || !e->enabled()) continue;
        e->Trigger(triggerer);
        wait += e->GetWaitTime();
    }
    return wait;
}

template <class T>
void CollectComponents(const engine::SceneObject& object, std::vector<engine::Ref<T>>& out) {
    // The cast also matches classes derived from T. Matches are appended in component order, so
    // whatever is already in the list stays in front.
    for (const auto& c : object.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.emplace_back(t);
}
}  // namespace

// --- lines

bool NarrativeEventLine::AreConditionsMet(Actor* triggerer) const {
    Triggerer given(triggerer);
    const bool met = AllMet(conditions, given);
    // Unlike an event, a line has no start limit, and a line whose object is gone is never met.
    const engine::SceneObject* object = game_obj.get();
    return met && object && object->active_self();
}

DialogueChoice* NarrativeEventLine::GetChoice(int index) const {
    // The negative test must come before the cast to an unsigned index, which would turn -1 into a
    // huge position.
    if (index < 0 || index >= static_cast<int>(choices.size())) return nullptr;
    return choices[static_cast<std::size_t>(index)].get();
}

void NarrativeEventLine::TriggerLine() {
    if (NarrativeManager* m = NarrativeManager::Get()) m->StartEventLine(this);
}

void NarrativeEventLine::TriggerLineIfMet() {
    NarrativeEvent* p = parent.get();
    if (AreConditionsMet(p ? p->last_triggerer.get() : nullptr)) TriggerLine();
}

float NarrativeEventLine::TriggerEffects() {
    NarrativeEvent* p = parent.get();
    return RunEffects(effects, p ? p->last_triggerer.get() : nullptr);
}

// --- groups

namespace {
// A scene switches its objects on from the top down, so while the group is created its descendants
// are not active yet: their own flags tell which of them will be.
void CollectGroupEvents(const engine::SceneObject& object, std::vector<NarrativeEvent*>& out) {
    object.GetComponents(out);
    // Only the flags of the children are tested, not that of the group's own object. The walk does
    // not stop at a nested group, so an event below two groups takes the conditions of both.
    for (const auto& child : object.children())
        if (child->active_self()) CollectGroupEvents(*child, out);
}
}  // namespace

void NarrativeGroup::Awake() {
    // The manager picks the lowest group priority first, so groups higher up among their siblings
    // win.
    priority = object().sibling_index();
    std::vector<engine::Ref<NarrativeCondition>> own;
    CollectComponents(object(), own);
    if (own.empty()) return;
    std::vector<NarrativeEvent*> events;
    CollectGroupEvents(object(), events);
    for (NarrativeEvent* e : events)
        e->AddConditions(own);
}

// --- events

void NarrativeEvent::Awake() {
    // From here on Get, GetAllOf and ResetAll can reach the event; the slot is what OnDestroy
    // later removes it by.
    event_list.Add(*this, event_slot_);
    CollectComponents(object(), conditions);
    CollectComponents(object(), effects);
    group = object().GetComponentInParent<NarrativeGroup>();
    priority = object().sibling_index();
    BuildLines();
}

// Lines follow the order of the children, and the manager queues them in that order. The event
// owns them, while the manager keeps only references that it checks before use.
void NarrativeEvent::BuildLines() {
    for (const auto& child : object().children()) {
        DialogueMessage* message = child->GetComponent<DialogueMessage>();
        std::vector<engine::Ref<NarrativeEffect>> child_effects;
        CollectComponents(*child, child_effects);
        // A child with neither a message nor an effect makes no line, even if it carries
        // conditions or choices.
        if (!message && child_effects.empty()) continue;
        auto line = std::make_unique<NarrativeEventLine>();
        line->game_obj = child.get();
        line->parent = this;
        line->dialogue = message;
        CollectComponents(*child, line->conditions);
        line->effects = std::move(child_effects);
        CollectComponents(*child, line->choices);
        // The index equals the position GetChoice looks up, so the number handed to onSelect
        // matches the one the choice was selected by.
        for (std::size_t i = 0; i < line->choices.size(); ++i)
            line->choices[i]->choice_index = static_cast<int>(i);
        event_lines.push_back(std::move(line));
    }
}

void NarrativeEvent::OnDestroy() {
    event_list.Remove(event_slot_);
    // Running, it ends as a stop would while its object (and the listeners of its onEnd, which
    // AfterEvent events put there) still exists: a listener that hides the dialogue on the end
    // hears of it. A scene that closes, or a manager that goes with the event, takes the listeners
    // with it, so nobody is told then.
    NarrativeManager* m = NarrativeManager::Get();
    const engine::Scene* scene = object().scene();
    if (m && m->GetCurrent() == this && !m->destroying() && scene && !scene->closing()) m->StopEvent();
}

void NarrativeEvent::Start() {
    engine::SceneObject* target = trigger_target.get();
    switch (trigger_type) {
        case NarrativeEventType::AtStart:
            // Tried once only: if the manager is not ready or a condition fails at this moment,
            // nothing here tries again.
            OnTriggerEvent();
            break;
        case NarrativeEventType::InteractActor:
        case NarrativeEventType::NearActor:
            // With trigger_actor set, the target is not hooked here; AddActor makes the same hook
            // for an actor passed to it.
            if (target && !trigger_actor) {
                if (Actor* actor = target->GetComponent<Actor>()) {
                    auto& callback =
                        trigger_type == NarrativeEventType::InteractActor ? actor->onInteract : actor->onNear;
                    callback.Add(*this, [this](Actor* a) { OnTriggerEvent(a); });
                }
            }
            break;
        case NarrativeEventType::EnterRegion:
        case NarrativeEventType::LeaveRegion:
            if (target) {
                if (Region* region = target->GetComponent<Region>()) {
                    auto& callback = trigger_type == NarrativeEventType::EnterRegion ? region->onEnterRegion
                                                                                     : region->onExitRegion;
                    callback.Add(*this, [this](Actor* a) { OnTriggerEvent(a); });
                }
            }
            break;
        case NarrativeEventType::AfterEvent:
            if (target) {
                if (NarrativeEvent* other = target->GetComponent<NarrativeEvent>()) {
                    // Held as a reference, not a raw pointer, because the callback runs later and
                    // must cope with the other event being gone. Its triggerer is handed on, so a
                    // chain of events keeps the actor that began it.
                    engine::Ref<NarrativeEvent> before(other);
                    other->onEnd.Add(*this, [this, before] {
                        NarrativeEvent* o = before.get();
                        Actor* t = o ? o->last_triggerer.get() : nullptr;
                        if (NarrativeManager::IsReady() && AreConditionsMet(t)) Trigger(t);
                    });
                }
            }
            break;
        case NarrativeEventType::Manual:
        case NarrativeEventType::AutoTrigger:
        case NarrativeEventType::Interval:
            break;
    }
}

void NarrativeEvent::Update() {
    if (trigger_type != NarrativeEventType::AutoTrigger && trigger_type != NarrativeEventType::Interval)
        return;
    if (!NarrativeManager::IsReady()) return;
    if (trigger_type == NarrativeEventType::AutoTrigger) {
        Triggerer player = Triggerer::ThePlayer();
        // While the conditions hold this triggers every frame. Trigger ignores the running event
        // and the manager's list refuses duplicates, so the event still waits there only once.
        if (AllConditionsMet(*this, player)) Trigger(player.get());
        return;
    }
    NarrativeData* data = NarrativeData::Get();
    const float now = NarrativeManager::Get()->GetTimestamp();
    // Without a record the lowest float stands in, so the first comparison passes whatever the
    // interval.
    const float last = data ? data->GetLastInterval(event_id) : std::numeric_limits<float>::lowest();
    // With a last start at 100 and a trigger_value of 30, the event is due once the time is above
    // 130, not at 130 itself. The time is stored when the event starts, not when it is queued.
    if (now > last + trigger_value && AreConditionsMet(nullptr)) Trigger(Actor::GetPlayerActor());
}

void NarrativeEvent::OnTriggerEvent() {
    if (!NarrativeManager::IsReady()) return;
    Actor* player = Actor::GetPlayerActor();
    if (AreConditionsMet(player)) Trigger(player);
}

void NarrativeEvent::OnTriggerEvent(Actor* actor) {
    if (NarrativeManager::IsReady() && AreConditionsMet(actor)) Trigger(actor);
}

void NarrativeEvent::Trigger() {
    Trigger(Actor::GetPlayerActor());
}

void NarrativeEvent::Trigger(Actor* player) {
    NarrativeManager* m = NarrativeManager::Get();
    // Leaving before last_triggerer is written keeps the running event's remaining lines on the
    // actor they started with. An event that is merely queued does take the newer actor.
    if (!m || m->GetCurrent() == this) return;
    last_triggerer = player;
    m->AddToTriggerList(this);
}

void NarrativeEvent::TriggerIfConditionsMet(Actor* player) {
    if (AreConditionsMet(player)) Trigger(player);
}

void NarrativeEvent::TriggerImmediately(Actor* player) {
    NarrativeManager* m = NarrativeManager::Get();
    if (!m || m->GetCurrent() == this) return;
    // Must be set before StartEvent, which runs the event's effects for this actor before it
    // returns.
    last_triggerer = player;
    m->StartEvent(this);
}

bool NarrativeEvent::AreConditionsMet(Actor* triggerer) const {
    Triggerer given(triggerer);
    return AllConditionsMet(*this, given);
}

namespace {
// Counts wrap around in 32 bits, as on the save format's home platform.
int Wrapped(int value, int add) {
    // Unsigned addition wraps by definition where signed overflow would be undefined: 2147483647
    // plus 1 gives -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(add));
}
}  // namespace

// The manager calls this before the effects, so an effect that reads the count sees this start
// included. An event with a blank id is counted only in trigger_count, which lasts as long as the
// loaded scene.
void NarrativeEvent::IncreaseCounter() {
    NarrativeData* data = NarrativeData::Get();
    if (data && !NarrativeData::IsBlank(event_id))
        data->SetTriggerCount(event_id, Wrapped(data->GetTriggerCount(event_id), 1));
    trigger_count = Wrapped(trigger_count, 1);
    if (data && trigger_type == NarrativeEventType::Interval && !NarrativeData::IsBlank(event_id)) {
        NarrativeManager* m = NarrativeManager::Get();
        // Uses the same clock that Update compares against; the record's own time serves only when
        // there is no manager.
        data->SetLastInterval(event_id, m ? m->GetTimestamp() : data->time);
    }
}

float NarrativeEvent::TriggerEffects() {
    return RunEffects(effects, last_triggerer.get());
}

void NarrativeEvent::AddActor(Actor* actor) {
    if (!actor) return;
    // Other trigger types are left unhooked without notice.
    if (trigger_type == NarrativeEventType::InteractActor)
        actor->onInteract.Add(*this, [this](Actor* a) { OnTriggerEvent(a); });
    else if (trigger_type == NarrativeEventType::NearActor)
        actor->onNear.Add(*this, [this](Actor* a) { OnTriggerEvent(a); });
}

void NarrativeEvent::AddConditions(const std::vector<engine::Ref<NarrativeCondition>>& group_conditions) {
    // Appending, here and in the event's Awake, keeps both sets of conditions whichever of the two
    // Awakes runs first.
    conditions.insert(conditions.end(), group_conditions.begin(), group_conditions.end());
}

Actor* NarrativeEvent::GetLastTriggerer() const {
    return last_triggerer.get();
}
NarrativeGroup* NarrativeEvent::GetGroup() const {
    return group.get();
}

// The pointers are borrowed: they hold only as long as the event keeps its lines.
std::vector<NarrativeEventLine*> NarrativeEvent::GetLines() const {
    std::vector<NarrativeEventLine*> out;
    for (const auto& l : event_lines)
        out.push_back(l.get());
    return out;
}

int NarrativeEvent::GetGroupPriority() const {
    const NarrativeGroup* g = group.get();
    // An event without a group ranks as group 0, level with a group that is the first sibling; the
    // event's own priority then decides between them.
    return g ? g->GetPriority() : 0;
}

NarrativeEvent* NarrativeEvent::Get(std::string_view id) {
    return event_list.FindFirst([id](const NarrativeEvent* e) { return e->event_id == id; });
}

std::vector<NarrativeEvent*> NarrativeEvent::GetAllOf(const Actor* actor) {
    std::vector<NarrativeEvent*> out;
    if (!actor) return out;
    for (NarrativeEvent* e : event_list)
        if (e->trigger_actor && e->trigger_actor == actor->data) out.push_back(e);
    return out;
}

void NarrativeEvent::ResetAll() {
    NarrativeData* data = NarrativeData::Get();
    for (NarrativeEvent* e : event_list) {
        // Both counts must go back, since the limit check needs each of them below the limit.
        // Stored interval times stay, as do the saved counts of events that are not registered
        // now.
        e->trigger_count = 0;
        if (data && !NarrativeData::IsBlank(e->event_id)) data->SetTriggerCount(e->event_id, 0);
    }
}

}  // namespace Yarnwick
