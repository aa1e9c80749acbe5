// The condition types of the story's definitions: an actor's relation value, and a quest's status and
// progress counters in the state record.
#include "narrative/conditions/ConditionFamilies.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick::conditions {

namespace {

// The record's readers with their defaults for what is not stored (0), through the condition's
// remembered look-up.
int QuestStatus(const NarrativeCondition& c, const QuestData& quest) {
    const NarrativeData* data = NarrativeData::Get();
    const int* status = data ? c.lookup.Find(data->quests_status, quest.quest_id) : nullptr;
    return status ? *status : 0;
}

template <class Test>
bool QuestStatusIs(const NarrativeCondition& c, Test test) {
    const QuestData* quest = c.GetQuestData();
    if (!quest) return false;
    return c.ApplyPolarity(test(QuestStatus(c, *quest)));
}

}  // namespace

bool ActorRelation(const NarrativeCondition& c, Actor*) {
    const ActorData* actor = c.GetActorData();
    if (!actor) return false;
    const NarrativeData* data = NarrativeData::Get();
    const int* value = data ? c.lookup.Find(data->actor_values, actor->actor_id) : nullptr;
    return NarrativeCondition::CompareInt(c.oper, value ? *value : 0, c.value_int);
}

bool QuestStarted(const NarrativeCondition& c, Actor*) {
    return QuestStatusIs(c, [](int status) { return status > 0; });
}

bool QuestActive(const NarrativeCondition& c, Actor*) {
    return QuestStatusIs(c, [](int status) { return status == 1; });
}

bool QuestCompleted(const NarrativeCondition& c, Actor*) {
    return QuestStatusIs(c, [](int status) { return status == 2; });
}

bool QuestFailed(const NarrativeCondition& c, Actor*) {
    return QuestStatusIs(c, [](int status) { return status == 3; });
}

bool QuestProgress(const NarrativeCondition& c, Actor*) {
    const QuestData* quest = c.GetQuestData();
    if (!quest) return false;
    const NarrativeData* data = NarrativeData::Get();
    // The counter's key is the quest id, "-" and the progress name, as NarrativeData::ProgressKey makes it.
    const int* value =
        data ? c.lookup.Find(data->quests_progress, quest->quest_id, '-', c.target_id) : nullptr;
    return NarrativeCondition::CompareInt(c.oper, value ? *value : 0, c.value_int);
}

}  // namespace Yarnwick::conditions
