#pragma once
// An action that a narrative event or one of its lines performs when it starts: change the scene,
// start other events, change the state record and quests, play sounds, roll random values, ask for
// a wait, or call an extension hook.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Asset.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick {

class Actor;
class CustomEffect;
class NarrativeEffect;

namespace effects {
void CallFunction(NarrativeEffect& effect, Actor* player);
}

/// What an effect does. Stored as a 32-bit integer; values outside this list do nothing.
enum class NarrativeEffectType {
    None = 0,
    Move = 5,
    Show = 10,
    Hide = 11,
    Spawn = 15,
    Destroy = 16,
    StartEvent = 20,
    StartEventIfMet = 21,
    ActorRelation = 25,
    StartQuest = 30,
    CancelQuest = 31,
    CompleteQuest = 32,
    FailQuest = 33,
    QuestProgress = 37,
    PlaySFX = 40,
    PlayMusic = 42,
    StopMusic = 44,
    RollRandomValue = 90,
    CustomInt = 91,
    CustomFloat = 92,
    CustomString = 93,
    Wait = 95,
    CustomEffect = 97,
    CallFunction = 99,
};

/// How the value-changing types apply `value_int` / `value_float`. Other values make them do nothing.
enum class NarrativeEffectOperator {
    Add = 0,
    Set = 1,
};

class NarrativeEffect : public engine::Component {
public:
    // Authored, in this order.
    NarrativeEffectType type = NarrativeEffectType::None;
    /// Region id, custom value id, progress name or random value id, by type.
    std::string target_id;
    NarrativeEffectOperator oper = NarrativeEffectOperator::Add;
    /// The object to move, show, hide, copy or destroy, or the object holding the event to start.
    /// Content may name a template here instead (`{"template": ...}`), which only Spawn uses: it is
    /// kept in `value_template`.
    engine::Ref<engine::SceneObject> value_object;
    /// An ActorData or QuestData; a definition of the wrong kind for the type counts as none.
    engine::Asset* value_data = nullptr;
    engine::AudioClip* value_audio = nullptr;
    CustomEffect* value_custom = nullptr;
    /// Amount, value or upper bound, by type.
    int value_int = 0;
    /// Volume of the sound types, seconds of Wait, amount of CustomFloat.
    float value_float = 1.0f;
    /// Audio channel of the sound types, value of CustomString.
    std::string value_string;
    /// Listeners called by CallFunction (bound in content).
    engine::BoundEvent<NarrativeEffect> callfunc_evt;

    /// The template that `value_object` names in content, when it names one (Spawn copies it).
    const engine::SceneObject* value_template = nullptr;

    /// Performs the effect now for `player` (the event's triggerer; may be none).
    void Trigger(Actor* player);
    /// How long the flow waits after this effect: value_float for Wait, else 0.
    float GetWaitTime() const;

    /// Registers the definition it refers to, and starts its custom effect asset once.
    void Start() override;

private:
    // Only the effect raises its event; the CallFunction action asks it to.
    friend void effects::CallFunction(NarrativeEffect& effect, Actor* player);
    void RaiseCallFunction() { callfunc_evt.Invoke(); }
};

}  // namespace Yarnwick
