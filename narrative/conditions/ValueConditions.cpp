// The condition types of plain values: the manager's rolled random values and the record's custom
// integers, floats and strings.
#include <string>

#include "narrative/conditions/ConditionFamilies.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick::conditions {

namespace {

// A stored value of `data` (the current record, asked for once per evaluation) through a remembered
// look-up, or the record's default for a missing one.
template <class V>
V Stored(const NarrativeData* data, RecordLookup& lookup,
         const std::optional<RecordMap<V>> NarrativeData::*map, std::string_view id, V fallback) {
    const V* value = data ? lookup.Find(data->*map, id) : nullptr;
    return value ? *value : fallback;
}

bool ComparesWithTarget(const NarrativeCondition& c) {
    return c.target_type == NarrativeConditionTargetType::Target;
}

// A stored null string reads as empty, as NarrativeData::GetCustomString answers it.
const std::string& StoredString(const NarrativeData* data, RecordLookup& lookup, std::string_view id) {
    static const std::string kEmpty;
    const NullableString* value = data ? lookup.Find(data->custom_values_str, id) : nullptr;
    return value && *value ? **value : kEmpty;
}

}  // namespace

bool RandomValue(const NarrativeCondition& c, Actor*) {
    const NarrativeManager* m = NarrativeManager::Get();
    return NarrativeCondition::CompareInt(c.oper, m ? m->GetRandomValue(c.target_id) : 0, c.value_int);
}

bool CustomInt(const NarrativeCondition& c, Actor*) {
    const NarrativeData* data = NarrativeData::Get();
    const int left = Stored(data, c.lookup, &NarrativeData::custom_values_int, c.target_id, 0);
    const int right = ComparesWithTarget(c) ? Stored(data, c.other_lookup, &NarrativeData::custom_values_int,
                                                     c.other_target_id, 0)
                                            : c.value_int;
    return NarrativeCondition::CompareInt(c.oper, left, right);
}

bool CustomFloat(const NarrativeCondition& c, Actor*) {
    const NarrativeData* data = NarrativeData::Get();
    const float left = Stored(data, c.lookup, &NarrativeData::custom_values_float, c.target_id, 0.0f);
    const float right =
        ComparesWithTarget(c)
            ? Stored(data, c.other_lookup, &NarrativeData::custom_values_float, c.other_target_id, 0.0f)
            : c.value_float;
    return NarrativeCondition::CompareFloat(c.oper, left, right);
}

bool CustomString(const NarrativeCondition& c, Actor*) {
    // One record for both reads, so the references stay valid: nothing runs between them.
    const NarrativeData* data = NarrativeData::Get();
    const std::string& left = StoredString(data, c.lookup, c.target_id);
    const std::string& right =
        ComparesWithTarget(c) ? StoredString(data, c.other_lookup, c.other_target_id) : c.value_string;
    return NarrativeCondition::CompareString(c.oper, left, right);
}

}  // namespace Yarnwick::conditions
