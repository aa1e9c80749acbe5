// A record map's revision: new with every write it sees, 0 while something outside may write values
// it does not see (a mutable reference or iterator it handed out), and never 0 in a record that only
// the record's own setters and readers wrote.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick {
namespace {

TEST(RecordMapRevision, EveryWriteItSeesTakesANewOne) {
    RecordMap<int> m;
    std::uint64_t last = m.revision();
    ASSERT_NE(last, 0u);
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"Set adds", [&] { m.Set("gold", 1); }},
        {"Set replaces", [&] { m.Set("gold", 2); }},
        {"Set the same value", [&] { m.Set("gold", 2); }},
        {"Add", [&] { EXPECT_TRUE(m.Add("silver", 3)); }},
        {"Remove", [&] { EXPECT_TRUE(m.Remove("silver")); }},
        {"erase by key", [&] { m.erase(std::string("gold")); }},
    };
    for (const auto& [what, write] : writes) {
        const std::uint64_t stamp = m.stamp();
        write();
        EXPECT_NE(m.revision(), last) << what;
        EXPECT_NE(m.revision(), 0u) << what;
        if (std::string(what) == "Set replaces" || std::string(what) == "Set the same value") {
            EXPECT_EQ(m.stamp(), stamp) << what << ": the entries are the same";
        }
        last = m.revision();
    }
    EXPECT_FALSE(m.Add("gold", 1) && m.Add("gold", 2));  // a key already there is not added
    EXPECT_EQ(m.base().at("gold"), 1);
    EXPECT_FALSE(m.Remove("nothing"));
}

TEST(RecordMapRevision, ZeroOnceAWayOfWritingValuesIsHandedOut) {
    const std::vector<std::pair<const char*, std::function<void(RecordMap<int>&)>>> hand_outs = {
        {"operator[]", [](RecordMap<int>& m) { m["gold"]; }},
        {"at", [](RecordMap<int>& m) { m.at("gold"); }},
        {"find", [](RecordMap<int>& m) { m.find("gold"); }},
        {"begin", [](RecordMap<int>& m) { m.begin(); }},
        {"lower_bound", [](RecordMap<int>& m) { m.lower_bound("gold"); }},
        {"equal_range", [](RecordMap<int>& m) { m.equal_range("gold"); }},
        {"emplace", [](RecordMap<int>& m) { m.emplace("silver", 1); }},
        {"insert",
         [](RecordMap<int>& m) {
             m.insert({"silver", 1});
         }},
        {"try_emplace", [](RecordMap<int>& m) { m.try_emplace("silver", 1); }},
        {"insert_or_assign", [](RecordMap<int>& m) { m.insert_or_assign("gold", 1); }},
        {"erase by iterator", [](RecordMap<int>& m) { m.erase(m.cbegin()); }},
    };
    for (const auto& [what, hand_out] : hand_outs) {
        RecordMap<int> m{{"gold", 1}};
        const RecordMap<int>& read = m;
        read.find("gold");
        read.begin();
        read.at("gold");
        ASSERT_NE(m.revision(), 0u) << what << ": reading hands out nothing";
        hand_out(m);
        EXPECT_EQ(m.revision(), 0u) << what;
        m.Set("gold", 2);
        EXPECT_EQ(m.revision(), 0u) << what << ": still, whatever it sees";

        // It holds again once none of the entries reached that way are left in it.
        RecordMap<int> copy(m);
        EXPECT_NE(copy.revision(), 0u) << what << ": a copy has entries of its own";
        RecordMap<int> cleared = m;
        cleared.find("gold");
        cleared.clear();
        EXPECT_NE(cleared.revision(), 0u) << what;
        RecordMap<int> assigned = m;
        assigned.begin();
        assigned = copy;
        EXPECT_NE(assigned.revision(), 0u) << what;

        // Moving takes the entries, and what outside reaches them, along.
        RecordMap<int> moved(std::move(m));
        EXPECT_EQ(moved.revision(), 0u) << what;
        EXPECT_NE(m.revision(), 0u) << what << ": the moved-from map is empty";
        RecordMap<int> swapped;
        swapped.swap(moved);
        EXPECT_EQ(swapped.revision(), 0u) << what;
        EXPECT_NE(moved.revision(), 0u) << what;
        RecordMap<int> merged;
        merged.merge(swapped);
        EXPECT_EQ(merged.revision(), 0u) << what;
    }
}

// The record's own writers leave its maps able to tell every change: setters, deleters, a new game,
// and a record read back from a save file by each reader.
TEST(RecordMapRevision, TheRecordsOwnWritersHandOutNothing) {
    NarrativeData d("revision");
    d.SetCustomInt("gold", 1);
    d.SetCustomFloat("heat", 0.5f);
    d.SetCustomString("mood", "calm");
    d.SetTriggerCount("errand", 2);
    d.StartQuest("lamp");
    d.SetCustomInt("gone", 1);
    d.DeleteCustomInt("gone");
    auto none_exposed = [](const NarrativeData& r, const char* what) {
        EXPECT_NE(r.custom_values_int->revision(), 0u) << what;
        EXPECT_NE(r.custom_values_float->revision(), 0u) << what;
        EXPECT_NE(r.custom_values_str->revision(), 0u) << what;
        EXPECT_NE(r.trigger_counts->revision(), 0u) << what;
        EXPECT_NE(r.quests_status->revision(), 0u) << what;
    };
    none_exposed(d, "setters");

    const auto json = SaveFromJson(SaveToJson(d));
    ASSERT_TRUE(json.ok());
    none_exposed(json.value(), "read from JSON");
    ASSERT_EQ(json->custom_values_int->base().at("gold"), 1);

    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(SaveFormat::Write(d));
    SaveFormat::Reader used{};
    const auto scanned = SaveFormat::Read(bytes, &used);
    ASSERT_TRUE(scanned.ok());
    EXPECT_EQ(used, SaveFormat::Reader::Scan);
    none_exposed(*scanned.value(), "read by the scan");
    const auto document = SaveFormat::ReadWithDocument(bytes);
    ASSERT_TRUE(document.ok());
    none_exposed(*document.value(), "read as a document");
}

}  // namespace
}  // namespace Yarnwick
