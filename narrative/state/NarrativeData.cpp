#include "narrative/state/NarrativeData.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "engine/storage/AppInfo.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/save/SaveSystem.h"

namespace Yarnwick {

namespace {

constexpr const char* kDefaultSaveName = "player";

/// The white-space code points of Unicode (categories Zs, Zl, Zp and the controls TAB..CR and NEL):
/// authored ids are UTF-8, and an id of, say, ideographic spaces is as blank as one of ASCII spaces.
bool IsWhiteSpaceCodePoint(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

/// Decodes the code point at `pos` and moves `pos` past it when it is white space; false otherwise
/// (malformed UTF-8 included). No white space lies beyond U+FFFF, so three bytes are enough.
bool SkipWhiteSpace(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t b0 = byte(pos);
    std::uint32_t c = 0;
    std::size_t length = 0;
    if (b0 < 0x80) {
        c = b0;
        length = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        c = b0 & 0x1Fu;
        length = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
        c = b0 & 0x0Fu;
        length = 3;
    } else {
        return false;
    }
    if (pos + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3Fu);
    }
    if (!IsWhiteSpaceCodePoint(c)) return false;
    pos += length;
    return true;
}

// Every operation may meet a record whose containers a host emptied out by hand (the fields are
// public); reads then answer the default and writes bring the container back instead of failing.
template <class V>
RecordMap<V>& Ensure(std::optional<RecordMap<V>>& map) {
    if (!map) map.emplace();
    return *map;
}

template <class V>
const V* Find(const std::optional<RecordMap<V>>& map, std::string_view key) {
    if (!map) return nullptr;
    const auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

template <class V>
void Store(std::optional<RecordMap<V>>& map, std::string_view key, V value) {
    Ensure(map).Set(key, std::move(value));
}

template <class V>
bool Contains(const std::optional<RecordMap<V>>& map, std::string_view key) {
    return Find(map, key) != nullptr;
}

template <class V>
void Erase(std::optional<RecordMap<V>>& map, std::string_view key) {
    if (map) map->Remove(key);
}

template <class V>
V ValueOr(const std::optional<RecordMap<V>>& map, std::string_view key, V fallback) {
    const V* value = Find(map, key);
    return value ? *value : fallback;
}

std::string LastSaveOrDefault() {
    std::string name = SaveSystem::GetLastSave();
    return name.empty() ? std::string(kDefaultSaveName) : name;
}

}  // namespace

NarrativeData::NarrativeData(std::string filename)
    : filename(std::move(filename)),
      version(std::string(engine::Version())),
      last_save(DateTime::Now()),
      time(0),
      dialogue_history(std::in_place),
      trigger_counts(std::in_place),
      trigger_interval(std::in_place),
      quests_status(std::in_place),
      quests_progress(std::in_place),
      custom_values_int(std::in_place),
      custom_values_float(std::in_place),
      custom_values_str(std::in_place),
      actor_values(std::in_place) {}

void NarrativeData::FixData() {
    if (!dialogue_history) dialogue_history.emplace();
    Ensure(trigger_counts);
    Ensure(trigger_interval);
    Ensure(quests_status);
    Ensure(quests_progress);
    Ensure(custom_values_int);
    Ensure(custom_values_float);
    Ensure(custom_values_str);
    Ensure(actor_values);
}

void NarrativeData::AddToHistory(DialogueMessageData msg) {
    if (!dialogue_history) dialogue_history.emplace();
    dialogue_history->push_back(std::move(msg));
}

void NarrativeData::SetTriggerCount(std::string_view event_id, int value) {
    if (!IsBlank(event_id)) Store(trigger_counts, event_id, value);
}

int NarrativeData::GetTriggerCount(std::string_view event_id) const {
    return ValueOr(trigger_counts, event_id, 0);
}

void NarrativeData::SetLastInterval(std::string_view event_id, float value) {
    if (!IsBlank(event_id)) Store(trigger_interval, event_id, value);
}

float NarrativeData::GetLastInterval(std::string_view event_id) const {
    return ValueOr(trigger_interval, event_id, std::numeric_limits<float>::lowest());
}

// The quest operations take any id, blank ones included: a quest id is an ordinary key here.
void NarrativeData::StartQuest(std::string_view quest_id) {
    if (GetQuestStatus(quest_id) <= 0) Store(quests_status, quest_id, 1);
}

void NarrativeData::CancelQuest(std::string_view quest_id) {
    if (GetQuestStatus(quest_id) > 0) Store(quests_status, quest_id, 0);
}

void NarrativeData::CompleteQuest(std::string_view quest_id) {
    if (GetQuestStatus(quest_id) > 0) Store(quests_status, quest_id, 2);
}

void NarrativeData::FailQuest(std::string_view quest_id) {
    if (GetQuestStatus(quest_id) > 0) Store(quests_status, quest_id, 3);
}

int NarrativeData::GetQuestStatus(std::string_view quest_id) const {
    return ValueOr(quests_status, quest_id, 0);
}

std::string NarrativeData::ProgressKey(std::string_view quest_id, std::string_view progress) {
    std::string key;
    key.reserve(quest_id.size() + 1 + progress.size());
    key.append(quest_id).append("-").append(progress);
    return key;
}

void NarrativeData::AddQuestProgress(std::string_view quest_id, std::string_view progress, int value) {
    const std::string key = ProgressKey(quest_id, progress);
    const int current = ValueOr(quests_progress, key, 0);
    // Counters wrap around like the 32-bit integers of the save format; signed overflow would be
    // undefined, so the sum is taken unsigned and brought back (a modular conversion since C++20).
    const std::uint32_t sum = static_cast<std::uint32_t>(current) + static_cast<std::uint32_t>(value);
    Store(quests_progress, key, static_cast<int>(static_cast<std::int32_t>(sum)));
}

void NarrativeData::SetQuestProgress(std::string_view quest_id, std::string_view progress, int value) {
    Store(quests_progress, ProgressKey(quest_id, progress), value);
}

int NarrativeData::GetQuestProgress(std::string_view quest_id, std::string_view progress) const {
    return ValueOr(quests_progress, ProgressKey(quest_id, progress), 0);
}

bool NarrativeData::IsQuestProgressCompleted(std::string_view quest_id, std::string_view progress,
                                             int max) const {
    const int* value = Find(quests_progress, ProgressKey(quest_id, progress));
    return value && *value >= max;
}

void NarrativeData::SetActorValue(const ActorData* actor, int value) {
    if (actor && !IsBlank(actor->actor_id)) Store(actor_values, actor->actor_id, value);
}

bool NarrativeData::HasActorValue(const ActorData* actor) const {
    return actor && Contains(actor_values, actor->actor_id);
}

int NarrativeData::GetActorValue(const ActorData* actor) const {
    return actor ? ValueOr(actor_values, actor->actor_id, 0) : 0;
}

void NarrativeData::SetCustomInt(std::string_view val_id, int value) {
    if (!IsBlank(val_id)) Store(custom_values_int, val_id, value);
}

void NarrativeData::SetCustomFloat(std::string_view val_id, float value) {
    if (!IsBlank(val_id)) Store(custom_values_float, val_id, value);
}

void NarrativeData::SetCustomString(std::string_view val_id, NullableString value) {
    if (!IsBlank(val_id)) Store(custom_values_str, val_id, std::move(value));
}

bool NarrativeData::HasCustomInt(std::string_view val_id) const {
    return Contains(custom_values_int, val_id);
}

bool NarrativeData::HasCustomFloat(std::string_view val_id) const {
    return Contains(custom_values_float, val_id);
}

bool NarrativeData::HasCustomString(std::string_view val_id) const {
    return Contains(custom_values_str, val_id);
}

int NarrativeData::GetCustomInt(std::string_view val_id) const {
    return ValueOr(custom_values_int, val_id, 0);
}

float NarrativeData::GetCustomFloat(std::string_view val_id) const {
    return ValueOr(custom_values_float, val_id, 0.0f);
}

std::string NarrativeData::GetCustomString(std::string_view val_id) const {
    const NullableString* value = Find(custom_values_str, val_id);
    return value && *value ? **value : std::string();
}

void NarrativeData::DeleteCustomInt(std::string_view val_id) {
    Erase(custom_values_int, val_id);
}

void NarrativeData::DeleteCustomFloat(std::string_view val_id) {
    Erase(custom_values_float, val_id);
}

void NarrativeData::DeleteCustomString(std::string_view val_id) {
    Erase(custom_values_str, val_id);
}

void NarrativeData::Save() {
    // The name of the current record, not this instance's own filename; copied because Save below
    // assigns file_loaded.
    const std::string name = file_loaded;
    if (IsBlank(name)) return;
    if (std::shared_ptr<NarrativeData> self = weak_from_this().lock()) {
        Save(name, std::move(self));
        return;
    }
    // A record that no shared_ptr owns (one on the stack, say) cannot itself become the current one,
    // so a copy does; this instance still gets the fields a save stamps on it.
    auto copy = std::make_shared<NarrativeData>(*this);
    Save(name, copy);
    filename = copy->filename;
    version = copy->version;
    last_save = copy->last_save;
}

bool operator==(const NarrativeData& a, const NarrativeData& b) {
    return a.filename == b.filename && a.version == b.version && a.last_save == b.last_save &&
           a.time == b.time && a.dialogue_history == b.dialogue_history &&
           a.trigger_counts == b.trigger_counts && a.trigger_interval == b.trigger_interval &&
           a.quests_status == b.quests_status && a.quests_progress == b.quests_progress &&
           a.custom_values_int == b.custom_values_int && a.custom_values_float == b.custom_values_float &&
           a.custom_values_str == b.custom_values_str && a.actor_values == b.actor_values;
}

NarrativeData* NarrativeData::NewGame() {
    return NewGame(LastSaveOrDefault());
}

NarrativeData* NarrativeData::NewGame(const std::string& filename) {
    file_loaded = filename;
    narrative_data = std::make_shared<NarrativeData>(filename);
    narrative_data->FixData();
    return narrative_data.get();
}

NarrativeData* NarrativeData::Load(const std::string& filename) {
    if (narrative_data && file_loaded == filename) return narrative_data.get();
    if (!SaveSystem::IsValidFilename(filename)) return nullptr;  // the current record stays
    std::shared_ptr<NarrativeData> loaded = SaveSystem::LoadFile(filename);
    file_loaded = filename;
    if (!loaded) {
        // The game goes on keeping its story: a new record of that name becomes current, so quests,
        // history and play time are still kept (and the next save of the name writes them), while
        // the caller is told that nothing was loaded.
        NewGame(filename);
        return nullptr;
    }
    narrative_data = std::move(loaded);
    narrative_data->FixData();
    return narrative_data.get();
}

NarrativeData* NarrativeData::LoadLast() {
    // A settings store that lost the last-save name must not make a whole save on disk look lost.
    std::string name;
    if (!narrative_data) {
        if (std::shared_ptr<NarrativeData> newest = SaveSystem::LoadNewestAfterLoss(name)) {
            file_loaded = name;
            narrative_data = std::move(newest);
            narrative_data->FixData();
        }
    }
    return AutoLoad(LastSaveOrDefault());
}

NarrativeData* NarrativeData::AutoLoad(const std::string& filename) {
    if (!narrative_data) Load(filename);
    if (!narrative_data) NewGame(filename);
    return narrative_data.get();
}

std::string NarrativeData::GetLastSave() {
    return LastSaveOrDefault();
}

NarrativeData::SaveResult NarrativeData::Save(const std::string& filename,
                                              std::shared_ptr<NarrativeData> data) {
    if (!data || IsBlank(filename)) return {};
    // `filename` may be file_loaded itself (see the instance Save), so it is read before being assigned.
    const std::string name = filename;
    data->filename = name;
    data->last_save = DateTime::Now();
    data->version = std::string(engine::Version());
    file_loaded = name;
    narrative_data = data;
    // Both ignore a name that is no valid file name: such a save still becomes current. The name
    // becomes the last save only once its file is whole on disk: a failed save must not send the
    // next start to a file that is not there (or is an older one) while a good save exists.
    SaveResult result;
    result.written = SaveSystem::SaveFile(name, *data);
    result.last_save_kept = result.written && SaveSystem::SetLastSave(name);
    return result;
}

void NarrativeData::Unload() {
    file_loaded.clear();
    narrative_data.reset();
}

void NarrativeData::Delete(const std::string& filename) {
    const std::string name = filename;
    if (file_loaded == name) {
        narrative_data = std::make_shared<NarrativeData>(name);
        narrative_data->FixData();
    }
    SaveSystem::DeleteFile(name);
}

void NarrativeData::Override(std::shared_ptr<NarrativeData> data) {
    narrative_data = std::move(data);
}

bool NarrativeData::IsLoaded() {
    return narrative_data != nullptr && !file_loaded.empty();
}

bool NarrativeData::IsBlank(std::string_view id) {
    std::size_t pos = 0;
    while (pos < id.size()) {
        if (!SkipWhiteSpace(id, pos)) return false;
    }
    return true;
}

}  // namespace Yarnwick
