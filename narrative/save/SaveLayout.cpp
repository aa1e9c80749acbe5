/*
 * Supplies the names, member types and starting values that a save's layout is built from. Generic
 * type names are assembled from the inside out: ValueTypeName picks the value type, SystemType
 * adds its library and brackets, and DictionaryName or PairName joins the parts.
 */
#include "narrative/save/SaveLayout.h"

#include <algorithm>
#include <utility>

#include "narrative/save/SaveFormat.h"

namespace Yarnwick::save_detail {

// Built anew on each call, so a change to library_name shows in the next one.
std::string FullLibraryName() {
    return SaveFormat::library_name + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

std::string SystemType(const char* name) {
    return std::string("[") + name + ", " + kSystemLibrary + "]";
}

// The optionals are cleared explicitly, whatever NarrativeData starts them with; `time` is not
// touched and keeps its default.
std::shared_ptr<NarrativeData> EmptyRecord() {
    auto data = std::make_shared<NarrativeData>();
    data->filename.reset();
    data->version.reset();
    data->last_save = {};
    data->dialogue_history.reset();
    for (int m = 0; m < kMapCount; ++m)
        WithMap(*data, m, [](auto& map) { map.reset(); });
    return data;
}

DateTime MomentOf(const nrbf::Primitive& p) {
    const int kind = p.Kind();
    return {p.Ticks(), kind == 1   ? DateTime::Kind::Utc
                       : kind == 0 ? DateTime::Kind::Unspecified
                                   : DateTime::Kind::Local};
}

const char* ValueTypeName(MapValue v) {
    switch (v) {
        case MapValue::Int32:
            return "System.Int32";
        case MapValue::Single:
            return "System.Single";
        case MapValue::String:
            break;
    }
    return "System.String";
}

// For Int32 the suffix is "[[System.String, mscorlib, ...],[System.Int32, mscorlib, ...]]"; the
// inner brackets come from SystemType.
std::string DictionaryName(MapValue v) {
    return std::string(kDictionaryPrefix) + "[" + SystemType("System.String") + "," +
           SystemType(ValueTypeName(v)) + "]";
}
std::string PairName(MapValue v) {
    return "System.Collections.Generic.KeyValuePair`2[" + SystemType("System.String") + "," +
           SystemType(ValueTypeName(v)) + "]";
}
std::string ComparerName() {
    return "System.Collections.Generic.GenericEqualityComparer`1[" + SystemType("System.String") + "]";
}

// This helper and the three after it set the fields that their binary type does not use to None,
// an empty name or 0.
nrbf::MemberType Primitive(nrbf::PrimitiveType p) {
    return {nrbf::BinaryType::Primitive, p, {}, 0};
}
nrbf::MemberType StringType() {
    return {nrbf::BinaryType::String, nrbf::PrimitiveType::None, {}, 0};
}
nrbf::MemberType SystemClass(std::string name) {
    return {nrbf::BinaryType::SystemClass, nrbf::PrimitiveType::None, std::move(name), 0};
}
nrbf::MemberType Class(std::string name, std::int32_t library) {
    return {nrbf::BinaryType::Class, nrbf::PrimitiveType::None, std::move(name), library};
}

// For n = 8 it passes over 8 (even), 9 (divisible by 3) and 10, and returns 11; n = 0 gives 3.
// Starting at 3 means the even prime 2 needs no special case.
std::int32_t HashSize(std::size_t n) {
    std::size_t p = std::max<std::size_t>(n, 3);
    for (;; ++p) {
        bool prime = p % 2 != 0;
        for (std::size_t d = 3; prime && d * d <= p; d += 2)
            prime = p % d != 0;
        if (prime) return static_cast<std::int32_t>(p);
    }
}

}  // namespace Yarnwick::save_detail
