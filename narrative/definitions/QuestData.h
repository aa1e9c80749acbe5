#pragma once
// A quest, authored as a data asset. Its status and progress live in the state record; changes go
// through the narrative manager, so that its callbacks fire.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Asset.h"

namespace engine {
class Sprite;
}

namespace Yarnwick {

class QuestData : public engine::Asset {
public:
    std::string quest_id;
    std::string title;
    std::string desc;
    int sort_order = 0;
    /// The journal's picture of the quest; none draws no icon.
    engine::Sprite* icon = nullptr;

    void Start();
    void Complete();
    void Fail();
    void Cancel();
    void AddQuestProgress(const std::string& progress, int value);
    void SetQuestProgress(const std::string& progress, int value);
    bool IsStarted() const { return GetQuestStatus() > 0; }
    bool IsActive() const { return GetQuestStatus() == 1; }
    bool IsCompleted() const { return GetQuestStatus() == 2; }
    bool IsFailed() const { return GetQuestStatus() == 3; }
    int GetQuestStatus() const;
    int GetQuestProgress(const std::string& progress) const;
    const std::string& GetTitle() const { return title; }
    const std::string& GetDesc() const { return desc; }

    /// Registers the quest unless it is none or already registered; an automatic quest gets its
    /// OnLoad() the first time.
    static void Load(QuestData* quest);
    /// First registered quest with this id; none without a narrative manager.
    static QuestData* Get(std::string_view quest_id);
    static const std::vector<QuestData*>& GetAll();
    static std::vector<QuestData*> GetAllActive();
    static std::vector<QuestData*> GetAllStarted();
    static std::vector<QuestData*> GetAllActiveOrCompleted();
    static std::vector<QuestData*> GetAllActiveOrFailed();

    static inline std::vector<QuestData*> quest_list;
};

}  // namespace Yarnwick
