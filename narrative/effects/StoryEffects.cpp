// Effects on the story record: actor relation values, quests and quest progress. Quest changes go
// through the manager's relays, so that its callbacks and the automatic quests' hooks run.
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/effects/EffectActions.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick::effects {

namespace {
// Comes back null when value_data is empty or is not a quest. The callers below pass the result on
// unchecked, because the manager's quest functions return early on a null quest.
QuestData* Quest(const NarrativeEffect& effect) {
    return dynamic_cast<QuestData*>(effect.value_data);
}
}  // namespace

// Set replaces the stored relation and Add builds on it: with 40 in the record and a value_int of
// -15, Add stores 25. With another operator the record stays as it is.
void ActorRelation(NarrativeEffect& effect, Actor*) {
    auto* actor = dynamic_cast<ActorData*>(effect.value_data);
    NarrativeData* data = NarrativeData::Get();
    if (!actor || !data) return;
    if (effect.oper == NarrativeEffectOperator::Set)
        data->SetActorValue(actor, effect.value_int);
    else if (effect.oper == NarrativeEffectOperator::Add)
        data->SetActorValue(actor, WrappingAdd(data->GetActorValue(actor), effect.value_int));
}

// The manager ignores this when the quest is already active.
void StartQuest(NarrativeEffect& effect, Actor*) {
    if (NarrativeManager* m = NarrativeManager::Get()) m->StartQuest(Quest(effect));
}

void CancelQuest(NarrativeEffect& effect, Actor*) {
    if (NarrativeManager* m = NarrativeManager::Get()) m->CancelQuest(Quest(effect));
}

void CompleteQuest(NarrativeEffect& effect, Actor*) {
    if (NarrativeManager* m = NarrativeManager::Get()) m->CompleteQuest(Quest(effect));
}

void FailQuest(NarrativeEffect& effect, Actor*) {
    if (NarrativeManager* m = NarrativeManager::Get()) m->FailQuest(Quest(effect));
}

// target_id names the progress entry within the quest. The manager's two progress functions only
// write the record and invoke no quest callback, unlike the four effects above.
void QuestProgress(NarrativeEffect& effect, Actor*) {
    NarrativeManager* m = NarrativeManager::Get();
    if (!m) return;
    if (effect.oper == NarrativeEffectOperator::Set)
        m->SetQuestProgress(Quest(effect), effect.target_id, effect.value_int);
    else if (effect.oper == NarrativeEffectOperator::Add)
        m->AddQuestProgress(Quest(effect), effect.target_id, effect.value_int);
}

}  // namespace Yarnwick::effects
