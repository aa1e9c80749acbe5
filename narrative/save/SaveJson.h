#pragma once
// The state record as JSON: what the save-file tool prints and reads.
//
//   { "filename": "slot1" | null, "version": "1.0" | null,
//     "last_save": { "ticks": 638500000000000000, "kind": "Local" | "Utc" | "Unspecified" },
//     "time": 1.5,                                   (also "NaN", "Infinity", "-Infinity")
//     "dialogue_history": [ [actor_id, actor_title, text], ... ] | null,   (null for a null string)
//     "trigger_counts": { "id": 2 } | null, ... one object per map, null for a null map }
//
// Floats are written in the shortest form that reads back to the same 32-bit float.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Expected.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick {

/// The largest JSON file the save-file tool reads, checked before it is read: as large as a save file
/// may be (SaveFormat reads no larger), since the JSON of a save is about as large as the save.
inline constexpr std::uint64_t kMaxSaveJsonBytes = std::uint64_t{1} << 30;

nlohmann::ordered_json SaveToJson(const NarrativeData& data);
/// The record described by `j`; a fault names the JSON location.
engine::Expected<NarrativeData> SaveFromJson(const nlohmann::json& j);

}  // namespace Yarnwick
