#include "narrative/effects/NarrativeEffect.h"

#include <array>
#include <cstddef>
#include <utility>

#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/effects/CustomEffect.h"
#include "narrative/effects/EffectActions.h"

namespace Yarnwick {

namespace {

using Type = NarrativeEffectType;

// Types that act in Trigger. None and Wait do nothing there (a wait acts through GetWaitTime).
constexpr std::pair<Type, effects::Action> kActions[] = {
    {Type::Move, effects::Move},
    {Type::Show, effects::Show},
    {Type::Hide, effects::Hide},
    {Type::Spawn, effects::Spawn},
    {Type::Destroy, effects::Destroy},
    {Type::StartEvent, effects::StartEvent},
    {Type::StartEventIfMet, effects::StartEventIfMet},
    {Type::ActorRelation, effects::ActorRelation},
    {Type::StartQuest, effects::StartQuest},
    {Type::CancelQuest, effects::CancelQuest},
    {Type::CompleteQuest, effects::CompleteQuest},
    {Type::FailQuest, effects::FailQuest},
    {Type::QuestProgress, effects::QuestProgress},
    {Type::PlaySFX, effects::PlaySFX},
    {Type::PlayMusic, effects::PlayMusic},
    {Type::StopMusic, effects::StopMusic},
    {Type::RollRandomValue, effects::RollRandomValue},
    {Type::CustomInt, effects::CustomInt},
    {Type::CustomFloat, effects::CustomFloat},
    {Type::CustomString, effects::CustomString},
    {Type::CustomEffect, effects::CustomAsset},
    {Type::CallFunction, effects::CallFunction},
};

// Every type value is below this, so the lookup is one index into a table built at compile time.
constexpr std::size_t kSlots = 100;

constexpr std::array<effects::Action, kSlots> BuildTable() {
    std::array<effects::Action, kSlots> table{};
    for (const auto& [type, action] : kActions)
        table[static_cast<std::size_t>(type)] = action;
    return table;
}

constexpr std::array<effects::Action, kSlots> kTable = BuildTable();

}  // namespace

void NarrativeEffect::Trigger(Actor* player) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(kSlots)) return;
    if (effects::Action action = kTable[static_cast<std::size_t>(index)]) action(*this, player);
}

float NarrativeEffect::GetWaitTime() const {
    return type == NarrativeEffectType::Wait ? value_float : 0.0f;
}

void NarrativeEffect::Start() {
    // Definitions that only effects refer to are registered here, so that they are known by id,
    // take part in the automatic-quest pass and appear in the journal.
    if (auto* actor = dynamic_cast<ActorData*>(value_data))
        ActorData::Load(actor);
    else if (auto* quest = dynamic_cast<QuestData*>(value_data))
        QuestData::Load(quest);
    if (value_custom && !value_custom->inited) {
        value_custom->inited = true;
        value_custom->Start();
    }
}

}  // namespace Yarnwick
