#pragma once
// The layout of a save file, shared by its writer and its two readers (internal to the save layer):
// the class and type names the class library's formatter writes, the record's maps with their member
// names and value types, and the helpers that go with them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "narrative/state/NarrativeData.h"
#include "nrbf/Nrbf.h"

namespace Yarnwick::save_detail {

inline constexpr const char* kRecordClass = "Yarnwick.NarrativeData";
inline constexpr const char* kEntryClass = "Yarnwick.DialogueMessageData";
inline constexpr const char* kSystemLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline constexpr const char* kListPrefix = "System.Collections.Generic.List`1";
inline constexpr const char* kDictionaryPrefix = "System.Collections.Generic.Dictionary`2";

std::string FullLibraryName();
std::string SystemType(const char* name);

enum class MapValue { Int32, Single, String };

// The record's eight maps, in the order of the record: member names and value types.
inline constexpr int kMapCount = 8;
inline constexpr const char* kMapNames[kMapCount] = {
    "trigger_counts",    "trigger_interval",    "quests_status",     "quests_progress",
    "custom_values_int", "custom_values_float", "custom_values_str", "actor_values"};
inline constexpr MapValue kMapTypes[kMapCount] = {MapValue::Int32,  MapValue::Single, MapValue::Int32,
                                                  MapValue::Int32,  MapValue::Int32,  MapValue::Single,
                                                  MapValue::String, MapValue::Int32};

// `f` of map number `m` of `d` (its std::optional<RecordMap<V>>, const when `d` is).
template <class D, class F>
decltype(auto) WithMap(D& d, int m, F&& f) {
    switch (m) {
        case 0:
            return f(d.trigger_counts);
        case 1:
            return f(d.trigger_interval);
        case 2:
            return f(d.quests_status);
        case 3:
            return f(d.quests_progress);
        case 4:
            return f(d.custom_values_int);
        case 5:
            return f(d.custom_values_float);
        case 6:
            return f(d.custom_values_str);
        default:
            return f(d.actor_values);
    }
}

// A record to read into: every member the file lacks stays at its empty value, as the home
// platform's formatter leaves it.
std::shared_ptr<NarrativeData> EmptyRecord();

// A DateTime primitive's moment: the kind in the top two bits (1 Utc, 0 Unspecified, else Local).
DateTime MomentOf(const nrbf::Primitive& p);

const char* ValueTypeName(MapValue v);
std::string DictionaryName(MapValue v);
std::string PairName(MapValue v);
std::string ComparerName();

nrbf::MemberType Primitive(nrbf::PrimitiveType p);
nrbf::MemberType StringType();
nrbf::MemberType SystemClass(std::string name);
nrbf::MemberType Class(std::string name, std::int32_t library);

// The smallest prime at least `n` (and at least 3): a hash size as the formatter's home platform
// would pick for that many entries.
std::int32_t HashSize(std::size_t n);

}  // namespace Yarnwick::save_detail
