#pragma once
// The state record: everything the story remembers, and the life cycle of the current record.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "narrative/state/DateTime.h"
#include "narrative/state/RecordMap.h"

namespace Yarnwick {

class ActorData;

/// A string that may also be null, as strings in a save file may be.
using NullableString = std::optional<std::string>;

/// One dialogue message as it was shown: the speaker's id and title, and the text after its codes
/// were replaced.
class DialogueMessageData {
public:
    DialogueMessageData(NullableString actor_id, NullableString actor_title, NullableString text)
        : actor_id(std::move(actor_id)), actor_title(std::move(actor_title)), text(std::move(text)) {}

    NullableString actor_id;
    NullableString actor_title;
    NullableString text;

    friend bool operator==(const DialogueMessageData&, const DialogueMessageData&) = default;
};

class NarrativeData : public std::enable_shared_from_this<NarrativeData> {
public:
    explicit NarrativeData(std::string filename = "");

    // The record, in the order it is saved.
    NullableString filename;
    NullableString version;
    DateTime last_save;
    float time = 0;
    std::optional<std::vector<DialogueMessageData>> dialogue_history;
    std::optional<RecordMap<int>> trigger_counts;
    std::optional<RecordMap<float>> trigger_interval;
    std::optional<RecordMap<int>> quests_status;
    std::optional<RecordMap<int>> quests_progress;
    std::optional<RecordMap<int>> custom_values_int;
    std::optional<RecordMap<float>> custom_values_float;
    std::optional<RecordMap<NullableString>> custom_values_str;
    std::optional<RecordMap<int>> actor_values;

    /// Creates every container that is missing.
    void FixData();

    void AddToHistory(DialogueMessageData msg);

    void SetTriggerCount(std::string_view event_id, int value);
    int GetTriggerCount(std::string_view event_id) const;
    void SetLastInterval(std::string_view event_id, float value);
    /// The lowest finite float when none is stored, so a first interval is always due.
    float GetLastInterval(std::string_view event_id) const;

    void StartQuest(std::string_view quest_id);
    void CancelQuest(std::string_view quest_id);
    void CompleteQuest(std::string_view quest_id);
    void FailQuest(std::string_view quest_id);
    int GetQuestStatus(std::string_view quest_id) const;
    bool IsQuestStarted(std::string_view quest_id) const { return GetQuestStatus(quest_id) > 0; }
    bool IsQuestActive(std::string_view quest_id) const { return GetQuestStatus(quest_id) == 1; }
    bool IsQuestCompleted(std::string_view quest_id) const { return GetQuestStatus(quest_id) == 2; }
    bool IsQuestFailed(std::string_view quest_id) const { return GetQuestStatus(quest_id) == 3; }

    /// Progress counters are keyed by quest id + "-" + progress name. Additions wrap around in 32 bits.
    void AddQuestProgress(std::string_view quest_id, std::string_view progress, int value);
    void SetQuestProgress(std::string_view quest_id, std::string_view progress, int value);
    int GetQuestProgress(std::string_view quest_id, std::string_view progress) const;
    bool IsQuestProgressCompleted(std::string_view quest_id, std::string_view progress, int max) const;
    static std::string ProgressKey(std::string_view quest_id, std::string_view progress);

    void SetActorValue(const ActorData* actor, int value);
    bool HasActorValue(const ActorData* actor) const;
    int GetActorValue(const ActorData* actor) const;

    void SetCustomInt(std::string_view val_id, int value);
    void SetCustomFloat(std::string_view val_id, float value);
    void SetCustomString(std::string_view val_id, NullableString value);
    bool HasCustomInt(std::string_view val_id) const;
    bool HasCustomFloat(std::string_view val_id) const;
    bool HasCustomString(std::string_view val_id) const;
    int GetCustomInt(std::string_view val_id) const;
    float GetCustomFloat(std::string_view val_id) const;
    /// The stored string (a stored null reads as empty), or empty when none is stored.
    std::string GetCustomString(std::string_view val_id) const;
    void DeleteCustomInt(std::string_view val_id);
    void DeleteCustomFloat(std::string_view val_id);
    void DeleteCustomString(std::string_view val_id);

    /// Saves under the name of the current record.
    void Save();

    friend bool operator==(const NarrativeData&, const NarrativeData&);

    // The current record.
    /// A host that keeps the record itself may supply it here; Get() then answers what it gives.
    static inline std::function<NarrativeData*()> getData;
    static inline std::string file_loaded;
    static inline std::shared_ptr<NarrativeData> narrative_data;

    static NarrativeData* Get() { return getData ? getData() : narrative_data.get(); }
    static NarrativeData* NewGame();
    static NarrativeData* NewGame(const std::string& filename);
    /// The record loaded from the save `filename` (or the current one, when it has that name). When
    /// the file yields nothing (missing, unreadable), none is answered but a new record of that name
    /// becomes current, so the story goes on being kept; an invalid name changes nothing.
    static NarrativeData* Load(const std::string& filename);
    static NarrativeData* LoadLast();
    static NarrativeData* AutoLoad(const std::string& filename);
    static std::string GetLastSave();
    /// What a save achieved; true when both happened.
    struct SaveResult {
        bool written = false;         ///< the file is whole on disk
        bool last_save_kept = false;  ///< and its name is kept in the settings store as the last save
        explicit operator bool() const { return written && last_save_kept; }
    };
    /// Makes `data` current under `filename` and writes it; the name becomes the last save only once
    /// its file is whole on disk.
    static SaveResult Save(const std::string& filename, std::shared_ptr<NarrativeData> data);
    static void Unload();
    static void Delete(const std::string& filename);
    static void Override(std::shared_ptr<NarrativeData> data);
    static bool IsLoaded();

    /// A blank id is empty or only white space.
    static bool IsBlank(std::string_view id);
};

}  // namespace Yarnwick
