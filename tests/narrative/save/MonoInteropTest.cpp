// Our save files against the reference formatter (Mono's): every file we write is read by Mono with
// every field equal, and every file Mono writes is read by us with every field equal.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "MonoPeer.h"
#include "engine/storage/FileIO.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"
#include "tests/support/TempFolder.h"

namespace Yarnwick {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// "time" is a single number while the other two are maps of numbers, so Difference handles them in
// separate branches.
bool IsFloatMember(const std::string& name) {
    return name == "time" || name == "trigger_interval" || name == "custom_values_float";
}

// Narrows through double to float before taking the bits, so 0.1 and the longer decimal of the
// float nearest to it both give 0x3dcccccd, while -0.0 and 0.0 stay different. JSON has no literal
// for NaN or the infinities, hence the three strings; other non-numbers count as 0.
std::uint32_t Bits(const json& v) {
    float f = 0;
    if (v.is_number())
        f = static_cast<float>(v.get<double>());
    else if (v == "NaN")
        f = std::numeric_limits<float>::quiet_NaN();
    else if (v == "Infinity")
        f = std::numeric_limits<float>::infinity();
    else if (v == "-Infinity")
        f = -std::numeric_limits<float>::infinity();
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    // NaNs can differ in sign and payload, so they all collapse to one pattern and compare equal.
    return std::isnan(f) ? 0x7fc00000u : b;
}

// The first difference between two records in JSON form, or "" when they are equal in every field
// (floats bit for bit, maps whatever their order).
std::string Difference(const json& a, const json& b) {
    // Walks the members of `a` and looks each one up in `b`, so callers pass the record they know
    // as `a`.
    for (const auto& [name, av] : a.items()) {
        // An instruction to the peer, not a field of the record.
        if (name == "$emptied") continue;
        if (!b.contains(name)) return name + ": missing";
        const json& bv = b[name];
        if (IsFloatMember(name) && name == "time") {
            if (Bits(av) != Bits(bv)) return "time: " + av.dump() + " vs " + bv.dump();
            continue;
        }
        // Equal sizes plus every key of `a` found in `b` means equal key sets. If either side is
        // null, the plain comparison below decides, and null matches only null.
        if (IsFloatMember(name) && av.is_object() && bv.is_object()) {
            if (av.size() != bv.size()) return name + ": sizes differ";
            for (const auto& [k, v] : av.items())
                if (!bv.contains(k) || Bits(v) != Bits(bv[k])) return name + "/" + k + ": " + v.dump();
            continue;
        }
        // Objects compare by key and arrays by position, so the history must keep its order. The
        // cut to 200 characters keeps a failure on the 100000-character line readable.
        if (av != bv) return name + ": " + av.dump().substr(0, 200) + " vs " + bv.dump().substr(0, 200);
    }
    return "";
}

// Parses a fresh base record on each call, so an edit in one case can't leak into another; a case
// states only what differs from the base.
json Record(std::function<void(json&)> edit) {
    json j = json::parse(R"({
      "filename": "slot1", "version": "1.0", "last_save": {"ticks": 638500000000000000, "kind": "Local"},
      "time": 1.5, "dialogue_history": [["hero", "Hero", "Hi"]],
      "trigger_counts": {"t1": 2}, "trigger_interval": {}, "quests_status": {}, "quests_progress": {},
      "custom_values_int": {}, "custom_values_float": {}, "custom_values_str": {"k": "v"}, "actor_values": {}
    })");
    edit(j);
    return j;
}

struct Case {
    const char* name;
    json record;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"small", Record([](json&) {})});
    // The other maps are already empty in the base, so only the history and the two filled maps
    // need clearing.
    cases.push_back({"empty", Record([](json& j) {
                         j["dialogue_history"] = json::array();
                         for (const char* m : {"trigger_counts", "custom_values_str"})
                             j[m] = json::object();
                     })});
    cases.push_back({"null_everything", Record([](json& j) {
                         for (auto& [k, v] : j.items())
                             if (k != "last_save" && k != "time") v = nullptr;
                     })});
    cases.push_back({"emptied_maps", Record([](json& j) {
                         j["$emptied"] = json::array({"quests_status", "custom_values_float"});
                     })});
    // A null string must come back as null, not as "". The second row puts one between two real
    // strings, where a slip would shift its neighbours.
    cases.push_back({"null_strings", Record([](json& j) {
                         j["dialogue_history"] = json::array(
                             {json::array({nullptr, nullptr, nullptr}), json::array({"a", nullptr, "c"})});
                         j["custom_values_str"] = {{"none", nullptr}, {"some", "x"}};
                     })});
    // UTF-8 sequences of two, three and four bytes; the four-byte one becomes a surrogate pair in
    // Mono's UTF-16 strings.
    cases.push_back({"non_ascii", Record([](json& j) {
                         j["filename"] = "Sp\xc3\xa4tzle";
                         j["dialogue_history"] =
                             json::array({json::array({"\xe6\xbc\xa2\xe5\xad\x97", "\xc3\x84pfel",
                                                       "\xf0\x9f\x98\x80 emoji and \xe2\x82\xac"})});
                         j["custom_values_int"] = {{"\xc3\xb1", 1}};
                     })});
    // Lengths on both sides of the byte limits: 300 no longer fits in one byte, 20000 fits in two,
    // 100000 does not.
    cases.push_back(
        {"long_strings", Record([](json& j) {
             j["dialogue_history"] = json::array({json::array({"a", "b", std::string(100000, 'x')})});
             j["custom_values_str"] = {{std::string(300, 'k'), std::string(20000, 'v')}};
         })});
    // Seven speakers repeat over 3000 distinct lines, and the map values run from -350 to 349, so
    // negatives and zero are covered.
    cases.push_back(
        {"many_entries", Record([](json& j) {
             json h = json::array();
             for (int i = 0; i < 3000; ++i)
                 h.push_back(json::array({"npc" + std::to_string(i % 7), "T", "line " + std::to_string(i)}));
             j["dialogue_history"] = h;
             json m = json::object();
             for (int i = 0; i < 700; ++i)
                 m["k" + std::to_string(i)] = i - 350;
             j["quests_progress"] = m;
         })});
    cases.push_back({"special_floats", Record([](json& j) {
                         j["time"] = "NaN";
                         // 1e-45 rounds to the smallest subnormal float, 3.4028235e38 to the
                         // largest finite one, and 0.1 has no exact binary form.
                         j["custom_values_float"] = {{"inf", "Infinity"},   {"ninf", "-Infinity"},
                                                     {"nzero", -0.0},       {"tiny", 1e-45},
                                                     {"max", 3.4028235e38}, {"tenth", 0.1}};
                         j["trigger_interval"] = {{"low", -3.4028235e38}};
                     })});
    cases.push_back({"date_kinds", Record([](json& j) {
                         // Far above 2^53, so a step that carried the ticks as a double would lose
                         // the last digits.
                         j["last_save"] = {{"ticks", 3155378975999999999LL}, {"kind", "Unspecified"}};
                     })});
    cases.push_back({"shared_strings", Record([](json& j) {
                         // One string object for each text: later uses are references back to it.
                         j["$shared"] = true;
                         // The same text serves as filename, speaker, every even row's line, a map
                         // key and a map value, so references cross from one field to another.
                         j["filename"] = "hero";
                         json h = json::array();
                         for (int i = 0; i < 50; ++i)
                             h.push_back(json::array({"hero", "Hero", i % 2 ? "Hi" : "hero"}));
                         j["dialogue_history"] = h;
                         j["custom_values_str"] = {{"hero", "Hero"}, {"Hi", "hero"}};
                     })});
    cases.push_back({"utc", Record([](json& j) { j["last_save"] = {{"ticks", 0}, {"kind", "Utc"}}; })});
    return cases;
}

// Each test gets its own fixture and so its own folder, which lets all cases use the same file
// names. `temp_` must stay declared before `dir_`, which is initialised from it.
class MonoInterop : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    yw_test::TempFolder temp_{"yw-interop"};
    const fs::path dir_ = temp_.path();
};

TEST_P(MonoInterop, MonoReadsOurFilesWithEveryFieldEqual) {
    const Case& c = GetParam();
    json ours = c.record;
    ours.erase("$emptied");  // only the peer can make a map that was filled and emptied again
    ours.erase("$shared");   // nor one string object in many places
    auto record = SaveFromJson(ours);
    ASSERT_TRUE(record.ok()) << record.message();
    const fs::path file = dir_ / "ours.yw";
    ASSERT_TRUE(engine::WriteFileAtomically(file, SaveFormat::Write(*record)).ok());
    const auto dump = testing::RunPeer({"dump", file.string()});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    const json mono = json::parse(dump.out);
    EXPECT_EQ(Difference(json::parse(SaveToJson(*record).dump()), mono), "") << c.name;
    // And we read our own file back in a scan.
    SaveFormat::Reader used{};
    auto back =
        SaveFormat::Read(std::make_shared<std::vector<std::uint8_t>>(SaveFormat::Write(*record)), &used);
    ASSERT_TRUE(back.ok()) << back.message();
    // Equal fields alone would also pass if another reader had done the work, so the path taken is
    // checked too.
    EXPECT_EQ(used, SaveFormat::Reader::Scan);
    EXPECT_EQ(SaveToJson(**back).dump(), SaveToJson(*record).dump());
}

TEST_P(MonoInterop, WeReadMonoFilesWithEveryFieldEqual) {
    const Case& c = GetParam();
    const fs::path json_file = dir_ / "in.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // peer opens it.
    std::ofstream(json_file) << c.record.dump();
    const fs::path file = dir_ / "mono.yw";
    const auto write = testing::RunPeer({"write", json_file.string(), file.string()});
    ASSERT_EQ(write.exit_code, 0) << write.err;
    auto bytes = engine::ReadFileBytes(file);
    ASSERT_TRUE(bytes.ok());
    SaveFormat::Reader used{};
    auto record = SaveFormat::Read(*bytes, &used);
    ASSERT_TRUE(record.ok()) << record.message();
    // Difference skips only "$emptied", so this mark has to go or it would be reported as missing.
    json expected = c.record;
    expected.erase("$shared");
    EXPECT_EQ(Difference(expected, json::parse(SaveToJson(**record).dump())), "") << c.name;
    // The formatter's files are read in a scan, to the same record as the Document reader's.
    EXPECT_EQ(used, SaveFormat::Reader::Scan);
    // Reads the same bytes a second time through the other reader, so a mistake in the scan can't
    // hide behind a matching expectation.
    auto general = SaveFormat::ReadWithDocument(*bytes);
    ASSERT_TRUE(general.ok()) << general.message();
    EXPECT_EQ(SaveToJson(**record).dump(), SaveToJson(**general).dump());
}

INSTANTIATE_TEST_SUITE_P(Records, MonoInterop, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The case name becomes part of the test name, so it must be unique
                             // and use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace Yarnwick
