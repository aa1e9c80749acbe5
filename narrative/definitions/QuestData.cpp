/*
 * Quest assets hold no status of their own: changes are handed to the narrative manager, and reads
 * come from the state record under the quest's id. Without a manager a change is dropped; without
 * a record, status and progress read as 0. The static functions share one registry of pointers,
 * which the lookup and the status filters scan in registration order.
 */
#include "narrative/definitions/QuestData.h"

#include <algorithm>

#include "narrative/definitions/QuestAutoData.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick {

void QuestData::Start() {
    if (NarrativeManager* m = NarrativeManager::Get()) m->StartQuest(this);
}
void QuestData::Complete() {
    if (NarrativeManager* m = NarrativeManager::Get()) m->CompleteQuest(this);
}
void QuestData::Fail() {
    if (NarrativeManager* m = NarrativeManager::Get()) m->FailQuest(this);
}
void QuestData::Cancel() {
    if (NarrativeManager* m = NarrativeManager::Get()) m->CancelQuest(this);
}
void QuestData::AddQuestProgress(const std::string& progress, int value) {
    if (NarrativeManager* m = NarrativeManager::Get()) m->AddQuestProgress(this, progress, value);
}
void QuestData::SetQuestProgress(const std::string& progress, int value) {
    if (NarrativeManager* m = NarrativeManager::Get()) m->SetQuestProgress(this, progress, value);
}

int QuestData::GetQuestStatus() const {
    NarrativeData* data = NarrativeData::Get();
    return data ? data->GetQuestStatus(quest_id) : 0;
}

int QuestData::GetQuestProgress(const std::string& progress) const {
    NarrativeData* data = NarrativeData::Get();
    return data ? data->GetQuestProgress(quest_id, progress) : 0;
}

void QuestData::Load(QuestData* quest) {
    if (!quest || std::find(quest_list.begin(), quest_list.end(), quest) != quest_list.end()) return;
    quest_list.push_back(quest);
    // The quest is already listed when its hook runs, so a hook that loads the same quest again
    // stops at the duplicate test above.
    if (auto* auto_quest = dynamic_cast<QuestAutoData*>(quest)) auto_quest->OnLoad();
}

QuestData* QuestData::Get(std::string_view id) {
    // The manager only gates this lookup; GetAll() and the filters read the registry without one.
    if (!NarrativeManager::Get()) return nullptr;
    for (QuestData* q : quest_list)
        if (q->quest_id == id) return q;
    return nullptr;
}

const std::vector<QuestData*>& QuestData::GetAll() {
    return quest_list;
}

namespace {
// Asks each registered quest for its status anew, so the result is a snapshot that later changes
// don't alter. Without a state record every status is 0, which none of the filters below accepts.
template <class Keep>
std::vector<QuestData*> Filter(Keep keep) {
    std::vector<QuestData*> out;
    for (QuestData* q : QuestData::quest_list)
        if (keep(q->GetQuestStatus())) out.push_back(q);
    return out;
}
}  // namespace

std::vector<QuestData*> QuestData::GetAllActive() {
    return Filter([](int s) { return s == 1; });
}
std::vector<QuestData*> QuestData::GetAllStarted() {
    // Completed (2) and failed (3) quests pass as well, so a quest that has ended still counts as
    // started.
    return Filter([](int s) { return s > 0; });
}
std::vector<QuestData*> QuestData::GetAllActiveOrCompleted() {
    return Filter([](int s) { return s == 1 || s == 2; });
}
std::vector<QuestData*> QuestData::GetAllActiveOrFailed() {
    return Filter([](int s) { return s == 1 || s == 3; });
}

}  // namespace Yarnwick
