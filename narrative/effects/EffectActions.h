#pragma once
// The actions behind the effect types, one function per type, grouped in files by family. The effect
// looks its type up in a table of these (NarrativeEffect.cpp).
namespace Yarnwick {

class Actor;
class NarrativeEffect;

namespace effects {

using Action = void (*)(NarrativeEffect& effect, Actor* player);

// SceneEffects.cpp
void Move(NarrativeEffect& effect, Actor* player);
void Show(NarrativeEffect& effect, Actor* player);
void Hide(NarrativeEffect& effect, Actor* player);
void Spawn(NarrativeEffect& effect, Actor* player);
void Destroy(NarrativeEffect& effect, Actor* player);

// EventEffects.cpp
void StartEvent(NarrativeEffect& effect, Actor* player);
void StartEventIfMet(NarrativeEffect& effect, Actor* player);

// StoryEffects.cpp
void ActorRelation(NarrativeEffect& effect, Actor* player);
void StartQuest(NarrativeEffect& effect, Actor* player);
void CancelQuest(NarrativeEffect& effect, Actor* player);
void CompleteQuest(NarrativeEffect& effect, Actor* player);
void FailQuest(NarrativeEffect& effect, Actor* player);
void QuestProgress(NarrativeEffect& effect, Actor* player);

// AudioEffects.cpp
void PlaySFX(NarrativeEffect& effect, Actor* player);
void PlayMusic(NarrativeEffect& effect, Actor* player);
void StopMusic(NarrativeEffect& effect, Actor* player);

// ValueEffects.cpp
void RollRandomValue(NarrativeEffect& effect, Actor* player);
void CustomInt(NarrativeEffect& effect, Actor* player);
void CustomFloat(NarrativeEffect& effect, Actor* player);
void CustomString(NarrativeEffect& effect, Actor* player);

// CustomEffect.cpp
void CustomAsset(NarrativeEffect& effect, Actor* player);
void CallFunction(NarrativeEffect& effect, Actor* player);

/// 32-bit two's complement addition, without signed overflow.
inline int WrappingAdd(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

}  // namespace effects
}  // namespace Yarnwick
