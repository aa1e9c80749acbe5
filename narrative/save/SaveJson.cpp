/*
 * Turns a state record into ordered JSON and back. Reading is strict: the object must have exactly
 * the record's members, and each value must have the right type and range. The small readers share
 * one signature (value, destination, location), which lets ReadMember and MapOf combine them, and
 * each reports a fault with the JSON location it was given. A null string, map or history stays
 * distinct from an empty one in both directions.
 */
#include "narrative/save/SaveJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Yarnwick {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// JSON has no number for NaN or the infinities, so they become the three strings that ReadFloat
// accepts. A plain widening to double would print 0.1f as 0.10000000149011612; going through the
// text "0.1" gives the double that prints as 0.1.
ordered_json FloatJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back to this float, held as the double it spells: JSON output of
    // that double is then the same short text.
    char buf[64];
    // The shortest form of a float is far below 64 characters, so the error code can be ignored
    // and there is room for the terminator, which to_chars does not write and strtod needs.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    (void)ec;
    *end = '\0';
    return std::strtod(buf, nullptr);
}

ordered_json StringJson(const NullableString& s) {
    return s ? ordered_json(*s) : ordered_json(nullptr);
}

// A missing map gives null and an empty one gives {}. The members keep the order in which the map
// is iterated, because ordered_json does not sort them.
template <class V, class F>
ordered_json MapJson(const std::optional<RecordMap<V>>& map, F value) {
    if (!map) return nullptr;
    ordered_json out = ordered_json::object();
    for (const auto& [k, v] : *map)
        out[k] = value(v);
    return out;
}

const char* KindName(DateTime::Kind k) {
    switch (k) {
        case DateTime::Kind::Local:
            return "Local";
        case DateTime::Kind::Utc:
            return "Utc";
        // With no default label, a compiler can warn when a new kind is added but not handled
        // here.
        case DateTime::Kind::Unspecified:
            break;
    }
    return "Unspecified";
}

// Null clears `out`, while "" gives a present but empty string.
engine::Status ReadString(const json& j, NullableString& out, const std::string& where) {
    if (j.is_null()) {
        out.reset();
        return {};
    }
    if (!j.is_string()) return engine::MakeError(where + ": expected a string or null");
    out = j.get<std::string>();
    return {};
}

engine::Status ReadFloat(const json& j, float& out, const std::string& where) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN")
            out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "Infinity")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity")
            out = -std::numeric_limits<float>::infinity();
        else
            return engine::MakeError(where + ": expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
        return {};
    }
    if (!j.is_number()) return engine::MakeError(where + ": expected a number");
    const double d = j.get<double>();
    constexpr double kMax = std::numeric_limits<float>::max();
    // The largest float is 2^128 - 2^104, and its shortest text, 3.4028235e+38, spells a double
    // slightly above it. FloatJson writes that very value, so it must read back. Anything from
    // kMax + 2^103 up would round to infinity and is refused; what lies between is set to kMax
    // with its sign, since casting a double beyond the float range is undefined.
    if (std::fabs(d) > kMax) {
        // Within half a unit of the largest float the text still means that float.
        if (std::fabs(d) >= kMax + std::ldexp(1.0, 103))
            return engine::MakeError(where + ": " + j.dump() + " does not fit in a 32-bit float");
        out = static_cast<float>(std::copysign(kMax, d));
        return {};
    }
    // The cast rounds to the nearest float, which brings back the original from its shortest text.
    out = static_cast<float>(d);
    return {};
}

engine::Status ReadInt(const json& j, int& out, const std::string& where) {
    // A number held as floating point, such as 1.0, is refused even though its value is whole.
    if (!j.is_number_integer()) return engine::MakeError(where + ": expected an integer");
    // An unsigned value is compared as unsigned, before any conversion to a signed type:
    // 18446744073709551615 would otherwise turn into -1 and pass the range check.
    if (j.is_number_unsigned()
            ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
            : (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
               j.get<std::int64_t>() > std::numeric_limits<int>::max()))
        return engine::MakeError(where + ": " + j.dump() + " does not fit in a 32-bit integer");
    out = static_cast<int>(j.get<std::int64_t>());
    return {};
}

template <class V, class F>
engine::Status ReadMap(const json& j, std::optional<RecordMap<V>>& out, const std::string& where, F read) {
    if (j.is_null()) {
        out.reset();
        return {};
    }
    if (!j.is_object()) return engine::MakeError(where + ": expected an object or null");
    // From here the map is present, so {} reads as an empty map and not as a null one. Any earlier
    // content of `out` is dropped.
    out.emplace();
    for (auto it = j.begin(); it != j.end(); ++it) {
        V v{};
        // The first bad value ends the map and leaves `out` partly filled. The location grows by
        // the key, as in "/quests_status/intro".
        if (engine::Status st = read(it.value(), v, where + "/" + it.key()); !st) return st;
        // Keys within a JSON object are unique, so the same key is not added twice.
        out->Add(std::string(it.key()), std::move(v));
    }
    return {};
}

}  // namespace

ordered_json SaveToJson(const NarrativeData& d) {
    ordered_json j = ordered_json::object();
    j["filename"] = StringJson(d.filename);
    j["version"] = StringJson(d.version);
    j["last_save"] = {{"ticks", d.last_save.ticks}, {"kind", KindName(d.last_save.kind)}};
    j["time"] = FloatJson(d.time);
    if (d.dialogue_history) {
        ordered_json h = ordered_json::array();
        // Each entry is a row of three whose meaning lies in the position alone; ReadHistory takes
        // them back in the same order.
        for (const auto& m : *d.dialogue_history)
            h.push_back(
                ordered_json::array({StringJson(m.actor_id), StringJson(m.actor_title), StringJson(m.text)}));
        j["dialogue_history"] = std::move(h);
    } else {
        j["dialogue_history"] = nullptr;
    }
    auto i = [](int v) { return ordered_json(v); };
    j["trigger_counts"] = MapJson(d.trigger_counts, i);
    j["trigger_interval"] = MapJson(d.trigger_interval, FloatJson);
    j["quests_status"] = MapJson(d.quests_status, i);
    j["quests_progress"] = MapJson(d.quests_progress, i);
    j["custom_values_int"] = MapJson(d.custom_values_int, i);
    j["custom_values_float"] = MapJson(d.custom_values_float, FloatJson);
    j["custom_values_str"] = MapJson(d.custom_values_str, StringJson);
    j["actor_values"] = MapJson(d.actor_values, i);
    return j;
}

namespace {

/// Reads member `name` of the record with `read` (one of the readers above), its place "/<name>".
template <class T, class F>
engine::Status ReadMember(const json& record, const char* name, T& out, F read) {
    // On a const json, operator[] requires the member to exist, so SaveFromJson checks for missing
    // members before it calls this.
    return read(record[name], out, std::string("/") + name);
}

/// A reader of a map whose values `read_value` reads.
template <class F>
auto MapOf(F read_value) {
    // The lambda has the same signature as the single-value readers, so ReadMember takes either.
    // Its generic `out` lets ReadMap deduce the value type from the destination map.
    return [read_value](const json& j, auto& out, const std::string& where) {
        return ReadMap(j, out, where, read_value);
    };
}

engine::Status ReadLastSave(const json& ls, DateTime& out) {
    // Exactly two members are allowed, so an extra one is a fault, just as it is at the top level.
    if (!ls.is_object() || ls.size() != 2 || !ls.contains("ticks") || !ls.contains("kind"))
        return engine::MakeError(
            "/last_save: expected {\"ticks\": integer, \"kind\": \"Local\"|\"Utc\"|\"Unspecified\"}");
    // Both ends of the range are accepted, 0 and kMaxTicks.
    if (!ls["ticks"].is_number_integer() ||
        (ls["ticks"].is_number_unsigned() &&
         ls["ticks"].get<std::uint64_t>() > static_cast<std::uint64_t>(DateTime::kMaxTicks)) ||
        ls["ticks"].get<std::int64_t>() < 0 || ls["ticks"].get<std::int64_t>() > DateTime::kMaxTicks)
        return engine::MakeError("/last_save/ticks: expected an integer from 0 to " +
                                 std::to_string(DateTime::kMaxTicks));
    out.ticks = ls["ticks"].get<std::int64_t>();
    const json& kind = ls["kind"];
    // A kind that is not a string equals none of the three names and so ends in the error below.
    if (kind == "Local")
        out.kind = DateTime::Kind::Local;
    else if (kind == "Utc")
        out.kind = DateTime::Kind::Utc;
    else if (kind == "Unspecified")
        out.kind = DateTime::Kind::Unspecified;
    else
        return engine::MakeError("/last_save/kind: expected \"Local\", \"Utc\" or \"Unspecified\"");
    return {};
}

engine::Status ReadHistory(const json& h, std::optional<std::vector<DialogueMessageData>>& out) {
    if (h.is_null()) {
        out.reset();
        return {};
    }
    if (!h.is_array()) return engine::MakeError("/dialogue_history: expected an array or null");
    // An empty array gives a present, empty history; only null gives a missing one.
    out.emplace();
    out->reserve(h.size());
    for (std::size_t i = 0; i < h.size(); ++i) {
        const std::string where = "/dialogue_history/" + std::to_string(i);
        // The size is checked before the row is indexed below. A bad title in the third entry is
        // reported at "/dialogue_history/2/1".
        if (!h[i].is_array() || h[i].size() != 3)
            return engine::MakeError(where + ": expected [actor_id, actor_title, text]");
        NullableString parts[3];  // actor_id, actor_title, text
        for (std::size_t k = 0; k < 3; ++k)
            if (engine::Status st = ReadString(h[i][k], parts[k], where + "/" + std::to_string(k)); !st)
                return st;
        out->emplace_back(std::move(parts[0]), std::move(parts[1]), std::move(parts[2]));
    }
    return {};
}

}  // namespace

engine::Expected<NarrativeData> SaveFromJson(const json& j) {
    static const char* kMembers[] = {
        "filename",         "version",           "last_save",           "time",
        "dialogue_history", "trigger_counts",    "trigger_interval",    "quests_status",
        "quests_progress",  "custom_values_int", "custom_values_float", "custom_values_str",
        "actor_values"};
    if (!j.is_object()) return engine::MakeError("/: expected an object with the 13 members of the record");
    // Unknown names are looked for before missing ones, so a misspelt "tme" is reported under its
    // own name and not as a missing "time". Once both loops pass, the members are exactly those
    // listed.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find_if(std::begin(kMembers), std::end(kMembers),
                         [&](const char* m) { return it.key() == m; }) == std::end(kMembers))
            return engine::MakeError("/" + it.key() + ": not a member of the record");
    }
    for (const char* m : kMembers)
        if (!j.contains(m)) return engine::MakeError(std::string("/") + m + ": missing");

    NarrativeData d;
    // In the order of the record; the first member that does not read is the one reported.
    const engine::Status read[] = {
        ReadMember(j, "filename", d.filename, ReadString),
        ReadMember(j, "version", d.version, ReadString),
        ReadLastSave(j["last_save"], d.last_save),
        ReadMember(j, "time", d.time, ReadFloat),
        ReadHistory(j["dialogue_history"], d.dialogue_history),
        ReadMember(j, "trigger_counts", d.trigger_counts, MapOf(ReadInt)),
        ReadMember(j, "trigger_interval", d.trigger_interval, MapOf(ReadFloat)),
        ReadMember(j, "quests_status", d.quests_status, MapOf(ReadInt)),
        ReadMember(j, "quests_progress", d.quests_progress, MapOf(ReadInt)),
        ReadMember(j, "custom_values_int", d.custom_values_int, MapOf(ReadInt)),
        ReadMember(j, "custom_values_float", d.custom_values_float, MapOf(ReadFloat)),
        ReadMember(j, "custom_values_str", d.custom_values_str, MapOf(ReadString)),
        ReadMember(j, "actor_values", d.actor_values, MapOf(ReadInt)),
    };
    // The braced list has run every reader from top to bottom, even after a failure, so the first
    // error found here is the earliest in record order. The partly filled record is dropped with
    // it.
    for (const engine::Status& st : read)
        if (!st) return engine::MakeError(st.message());
    return d;
}

}  // namespace Yarnwick
