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

ordered_json FloatJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back to this float, held as the double it spells: JSON output of
    // that double is then the same short text.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    (void)ec;
    *end = '\0';
    return std::strtod(buf, nullptr);
}

ordered_json StringJson(const NullableString& s) {
    return s ? ordered_json(*s) : ordered_json(nullptr);
}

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
        case DateTime::Kind::Unspecified:
            break;
    }
    return "Unspecified";
}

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
    if (std::fabs(d) > kMax) {
        // Within half a unit of the largest float the text still means that float.
        if (std::fabs(d) >= kMax + std::ldexp(1.0, 103))
            return engine::MakeError(where + ": " + j.dump() + " does not fit in a 32-bit float");
        out = static_cast<float>(std::copysign(kMax, d));
        return {};
    }
    out = static_cast<float>(d);
    return {};
}

engine::Status ReadInt(const json& j, int& out, const std::string& where) {
    if (!j.is_number_integer()) return engine::MakeError(where + ": expected an integer");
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
    out.emplace();
    for (auto it = j.begin(); it != j.end(); ++it) {
        V v{};
        if (engine::Status st = read(it.value(), v, where + "/" + it.key()); !st) return st;
        out->emplace(it.key(), std::move(v));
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

engine::Expected<NarrativeData> SaveFromJson(const json& j) {
    static const char* kMembers[] = {
        "filename",         "version",           "last_save",           "time",
        "dialogue_history", "trigger_counts",    "trigger_interval",    "quests_status",
        "quests_progress",  "custom_values_int", "custom_values_float", "custom_values_str",
        "actor_values"};
    if (!j.is_object()) return engine::MakeError("/: expected an object with the 13 members of the record");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find_if(std::begin(kMembers), std::end(kMembers),
                         [&](const char* m) { return it.key() == m; }) == std::end(kMembers))
            return engine::MakeError("/" + it.key() + ": not a member of the record");
    }
    for (const char* m : kMembers)
        if (!j.contains(m)) return engine::MakeError(std::string("/") + m + ": missing");

    NarrativeData d;
    if (engine::Status st = ReadString(j["filename"], d.filename, "/filename"); !st)
        return engine::MakeError(st.message());
    if (engine::Status st = ReadString(j["version"], d.version, "/version"); !st)
        return engine::MakeError(st.message());

    const json& ls = j["last_save"];
    if (!ls.is_object() || ls.size() != 2 || !ls.contains("ticks") || !ls.contains("kind"))
        return engine::MakeError(
            "/last_save: expected {\"ticks\": integer, \"kind\": \"Local\"|\"Utc\"|\"Unspecified\"}");
    if (!ls["ticks"].is_number_integer() ||
        (ls["ticks"].is_number_unsigned() &&
         ls["ticks"].get<std::uint64_t>() > static_cast<std::uint64_t>(DateTime::kMaxTicks)) ||
        ls["ticks"].get<std::int64_t>() < 0 || ls["ticks"].get<std::int64_t>() > DateTime::kMaxTicks)
        return engine::MakeError("/last_save/ticks: expected an integer from 0 to " +
                                 std::to_string(DateTime::kMaxTicks));
    d.last_save.ticks = ls["ticks"].get<std::int64_t>();
    const json& kind = ls["kind"];
    if (kind == "Local")
        d.last_save.kind = DateTime::Kind::Local;
    else if (kind == "Utc")
        d.last_save.kind = DateTime::Kind::Utc;
    else if (kind == "Unspecified")
        d.last_save.kind = DateTime::Kind::Unspecified;
    else
        return engine::MakeError("/last_save/kind: expected \"Local\", \"Utc\" or \"Unspecified\"");

    if (engine::Status st = ReadFloat(j["time"], d.time, "/time"); !st)
        return engine::MakeError(st.message());

    const json& h = j["dialogue_history"];
    if (h.is_null()) {
        d.dialogue_history.reset();
    } else {
        if (!h.is_array()) return engine::MakeError("/dialogue_history: expected an array or null");
        d.dialogue_history.emplace();
        d.dialogue_history->reserve(h.size());
        for (std::size_t i = 0; i < h.size(); ++i) {
            const std::string where = "/dialogue_history/" + std::to_string(i);
            if (!h[i].is_array() || h[i].size() != 3)
                return engine::MakeError(where + ": expected [actor_id, actor_title, text]");
            NullableString a, t, x;
            if (engine::Status st = ReadString(h[i][0], a, where + "/0"); !st)
                return engine::MakeError(st.message());
            if (engine::Status st = ReadString(h[i][1], t, where + "/1"); !st)
                return engine::MakeError(st.message());
            if (engine::Status st = ReadString(h[i][2], x, where + "/2"); !st)
                return engine::MakeError(st.message());
            d.dialogue_history->emplace_back(std::move(a), std::move(t), std::move(x));
        }
    }

    auto ints = [](const json& v, int& out, const std::string& w) { return ReadInt(v, out, w); };
    auto floats = [](const json& v, float& out, const std::string& w) { return ReadFloat(v, out, w); };
    auto strings = [](const json& v, NullableString& out, const std::string& w) {
        return ReadString(v, out, w);
    };
    engine::Status st;
    if (!(st = ReadMap(j["trigger_counts"], d.trigger_counts, "/trigger_counts", ints)))
        return engine::MakeError(st.message());
    if (!(st = ReadMap(j["trigger_interval"], d.trigger_interval, "/trigger_interval", floats)))
        return engine::MakeError(st.message());
    if (!(st = ReadMap(j["quests_status"], d.quests_status, "/quests_status", ints)))
        return engine::MakeError(st.message());
    if (!(st = ReadMap(j["quests_progress"], d.quests_progress, "/quests_progress", ints)))
        return engine::MakeError(st.message());
    if (!(st = ReadMap(j["custom_values_int"], d.custom_values_int, "/custom_values_int", ints)))
        return engine::MakeError(st.message());
    if (!(st = ReadMap(j["custom_values_float"], d.custom_values_float, "/custom_values_float", floats)))
        return engine::MakeError(st.message());
    if (!(st = ReadMap(j["custom_values_str"], d.custom_values_str, "/custom_values_str", strings)))
        return engine::MakeError(st.message());
    if (!(st = ReadMap(j["actor_values"], d.actor_values, "/actor_values", ints)))
        return engine::MakeError(st.message());
    return d;
}

}  // namespace Yarnwick
