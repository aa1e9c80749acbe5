#pragma once
// The condition types of the record's custom integers, floats and strings, inline: the AutoTrigger
// poll evaluates them every frame for every event. Included by NarrativeCondition.h.
#include <string>

#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/state/RecordLookup.h"

namespace Yarnwick::conditions {

namespace detail {

// A stored value of `data` (the current record, asked for once per evaluation) through a remembered
// look-up, or the record's default for a missing one. Inline, as the remembered read is a handful of
// instructions.
template <class V>
inline V Stored(const NarrativeData* data, RecordLookup& lookup,
                const std::optional<RecordMap<V>> NarrativeData::*map, const engine::RevisedString& id,
                V fallback) {
    return data ? lookup.ValueOr(data->*map, id, fallback) : fallback;
}

inline bool ComparesWithTarget(const NarrativeCondition& c) {
    return c.target_type == NarrativeConditionTargetType::Target;
}

// What a missing or null stored string reads as (made at compile time: no guard to check per read).
inline const std::string kEmpty;

// A stored null string reads as empty, as NarrativeData::GetCustomString answers it.
inline const std::string& StoredString(const NarrativeData* data, RecordLookup& lookup,
                                       const engine::RevisedString& id) {
    const NullableString* value = data ? lookup.Find(data->custom_values_str, id) : nullptr;
    return value && *value ? **value : kEmpty;
}

}  // namespace detail

inline bool CustomInt(const NarrativeCondition& c, Actor*) {
    const NarrativeData* data = NarrativeData::Get();
    const int left = detail::Stored(data, c.lookup, &NarrativeData::custom_values_int, c.target_id, 0);
    const int right =
        detail::ComparesWithTarget(c)
            ? detail::Stored(data, c.other_lookup, &NarrativeData::custom_values_int, c.other_target_id, 0)
            : c.value_int;
    return NarrativeCondition::CompareInt(c.oper, left, right);
}

inline bool CustomFloat(const NarrativeCondition& c, Actor*) {
    const NarrativeData* data = NarrativeData::Get();
    const float left = detail::Stored(data, c.lookup, &NarrativeData::custom_values_float, c.target_id, 0.0f);
    const float right = detail::ComparesWithTarget(c)
                            ? detail::Stored(data, c.other_lookup, &NarrativeData::custom_values_float,
                                             c.other_target_id, 0.0f)
                            : c.value_float;
    return NarrativeCondition::CompareFloat(c.oper, left, right);
}

inline bool CustomString(const NarrativeCondition& c, Actor*) {
    // One record for both reads, so the references stay valid: nothing runs between them.
    const NarrativeData* data = NarrativeData::Get();
    const std::string& left = detail::StoredString(data, c.lookup, c.target_id);
    const std::string& right = detail::ComparesWithTarget(c)
                                   ? detail::StoredString(data, c.other_lookup, c.other_target_id)
                                   : c.value_string;
    return NarrativeCondition::CompareString(c.oper, left, right);
}

}  // namespace Yarnwick::conditions
