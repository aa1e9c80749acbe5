// The record's own operations: values by id, quest status and progress, defaults and blank ids.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/AppInfo.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick {
namespace {

/// One kind of value the record keeps by id: how to write it, whether it reads as present and what it
/// reads as (as a double, so one table holds ints and floats).
struct ValueKind {
    // Shown in the failure trace, since all kinds run through the same checks.
    const char* name;
    // Stores a whole number; the float kinds add a fraction first, which get takes off again.
    std::function<void(NarrativeData&, const std::string&, int)> set;
    std::function<bool(const NarrativeData&, const std::string&)> has;
    std::function<double(const NarrativeData&, const std::string&)> get;
    // What get answers for an id that was never stored, after the same shift that get applies, so
    // both sides can be compared exactly.
    double missing;
    // True when a write under a blank id is dropped; false when a blank id is a key like any
    // other.
    bool ignores_blank;
};

/// Actor definitions are assets and cannot be copied, so each one is made in place.
std::unique_ptr<ActorData> MakeActor(std::string id) {
    // The id is taken by value and moved in, and the caller owns the actor.
    auto actor = std::make_unique<ActorData>();
    actor->actor_id = std::move(id);
    return actor;
}

// Builds the table that lets the same tests run over every kind of value. A new kind needs only a
// row here, with its way to write, find and read a value.
std::vector<ValueKind> Kinds() {
    return {
        {"trigger count", [](NarrativeData& d, const std::string& id, int v) { d.SetTriggerCount(id, v); },
         [](const NarrativeData& d, const std::string& id) { return d.trigger_counts->contains(id); },
         [](const NarrativeData& d, const std::string& id) { return d.GetTriggerCount(id); }, 0, true},
        {"last interval",
         [](NarrativeData& d, const std::string& id, int v) {
             // For 7 the record holds 7.5 and get answers 7 again, so a value cut to an integer on
             // the way would show. Halves are exact in binary, which keeps the comparison exact.
             d.SetLastInterval(id, static_cast<float>(v) + 0.5f);
         },
         [](const NarrativeData& d, const std::string& id) { return d.trigger_interval->contains(id); },
         [](const NarrativeData& d, const std::string& id) { return d.GetLastInterval(id) - 0.5; },
         static_cast<double>(std::numeric_limits<float>::lowest()) - 0.5, true},
        {"custom int", [](NarrativeData& d, const std::string& id, int v) { d.SetCustomInt(id, v); },
         [](const NarrativeData& d, const std::string& id) { return d.HasCustomInt(id); },
         [](const NarrativeData& d, const std::string& id) { return d.GetCustomInt(id); }, 0, true},
        {"custom float",
         [](NarrativeData& d, const std::string& id, int v) {
             // For 7 the record holds 7.25; quarters are exact in binary as well.
             d.SetCustomFloat(id, static_cast<float>(v) + 0.25f);
         },
         [](const NarrativeData& d, const std::string& id) { return d.HasCustomFloat(id); },
         [](const NarrativeData& d, const std::string& id) {
             // The fraction is taken off only when a value is stored; otherwise a missing one
             // would read as -0.25 instead of the default 0.
             return d.HasCustomFloat(id) ? d.GetCustomFloat(id) - 0.25 : d.GetCustomFloat(id);
         },
         0, true},
        {"custom string",
         [](NarrativeData& d, const std::string& id, int v) { d.SetCustomString(id, std::to_string(v)); },
         [](const NarrativeData& d, const std::string& id) { return d.HasCustomString(id); },
         [](const NarrativeData& d, const std::string& id) {
             // std::stod throws on text without a number, so an empty answer is turned into 0
             // before it gets there.
             const std::string s = d.GetCustomString(id);
             return s.empty() ? 0.0 : std::stod(s);
         },
         0, true},
        {"actor value",
         [](NarrativeData& d, const std::string& id, int v) {
             // A new actor is made for each call, so a value can be found again only through the
             // actor's id, never through its address.
             const auto actor = MakeActor(id);
             d.SetActorValue(actor.get(), v);
         },
         [](const NarrativeData& d, const std::string& id) {
             const auto actor = MakeActor(id);
             return d.HasActorValue(actor.get());
         },
         [](const NarrativeData& d, const std::string& id) {
             const auto actor = MakeActor(id);
             return d.GetActorValue(actor.get());
         },
         0, true},
        {"quest progress",
         [](NarrativeData& d, const std::string& id, int v) { d.SetQuestProgress(id, "p", v); },
         [](const NarrativeData& d, const std::string& id) {
             // Presence is looked up in the map under the joined key, because reading a missing
             // progress gives 0, just as a stored 0 does.
             return d.quests_progress->contains(NarrativeData::ProgressKey(id, "p"));
         },
         [](const NarrativeData& d, const std::string& id) { return d.GetQuestProgress(id, "p"); }, 0, false},
    };
}

TEST(NarrativeDataRecord, FreshRecordReadsDefaultsEverywhere) {
    // Taken before the record is made, as the reference point for its time stamp.
    const auto before = std::chrono::system_clock::now();
    NarrativeData data("slot");
    EXPECT_EQ(data.filename, "slot");
    EXPECT_EQ(data.version, std::string(engine::Version()));
    EXPECT_EQ(data.last_save.kind, DateTime::Kind::Local);
    // Local time differs from UTC by at most 14 hours, and the record was made just now.
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    // A tick is 100 nanoseconds, so one second is 10,000,000 ticks.
    const std::int64_t utc_ticks = DateTime::kUnixEpochTicks + since_epoch * 10'000'000;
    // Fifteen hours, or 540,000,000,000 ticks: the largest offset of 14 hours plus an hour of
    // slack for rounding and a slow run.
    EXPECT_LE(std::llabs(data.last_save.ticks - utc_ticks), 15LL * 3600 * 10'000'000);
    EXPECT_EQ(data.time, 0.0f);

    // The containers are optional, so they are checked fatally before one of them is dereferenced
    // below.
    ASSERT_TRUE(data.dialogue_history && data.trigger_counts && data.trigger_interval && data.quests_status &&
                data.quests_progress && data.custom_values_int && data.custom_values_float &&
                data.custom_values_str && data.actor_values);
    EXPECT_TRUE(data.dialogue_history->empty());

    for (const std::string id : {"anything", "", " "}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(data.GetTriggerCount(id), 0);
        // The lowest finite float stands for "never happened". The check after it rules out minus
        // infinity, which is also below any stored time.
        EXPECT_EQ(data.GetLastInterval(id), -3.4028235e38f);
        EXPECT_TRUE(std::isfinite(data.GetLastInterval(id)));
        EXPECT_EQ(data.GetQuestStatus(id), 0);
        EXPECT_FALSE(data.IsQuestStarted(id));
        EXPECT_EQ(data.GetQuestProgress(id, "p"), 0);
        EXPECT_EQ(data.GetCustomInt(id), 0);
        EXPECT_EQ(data.GetCustomFloat(id), 0.0f);
        EXPECT_EQ(data.GetCustomString(id), "");
        EXPECT_FALSE(data.HasCustomInt(id) || data.HasCustomFloat(id) || data.HasCustomString(id));
    }
    // A null actor may be asked about: it has no value and reads as 0.
    EXPECT_FALSE(data.HasActorValue(nullptr));
    EXPECT_EQ(data.GetActorValue(nullptr), 0);
}

TEST(NarrativeDataRecord, EachKindStoresByExactIdAndOverwrites) {
    for (const ValueKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        NarrativeData data;
        kind.set(data, "key", 7);
        EXPECT_TRUE(kind.has(data, "key"));
        EXPECT_EQ(kind.get(data, "key"), 7);
        // Keys are ordinal: case and surrounding spaces make another key.
        for (const std::string other : {"Key", "KEY", " key", "key ", "ke"}) {
            // Near misses, including the prefix "ke", must be absent and also read as the default,
            // so neither lookup may trim, fold case or match in part.
            EXPECT_FALSE(kind.has(data, other)) << other;
            EXPECT_EQ(kind.get(data, other), kind.missing) << other;
        }
        // The second write replaces the first instead of adding to it: 7 and then -3 reads as -3,
        // not 4.
        kind.set(data, "key", -3);
        EXPECT_EQ(kind.get(data, "key"), -3);
        // A key that differs only in case gets its own entry and leaves the first one alone.
        kind.set(data, "Key", 11);
        EXPECT_EQ(kind.get(data, "key"), -3);
        EXPECT_EQ(kind.get(data, "Key"), 11);
    }
}

TEST(NarrativeDataRecord, BlankIdsAreIgnoredExceptByQuestOperations) {
    // The last two hold spaces from outside ASCII, which take several bytes in UTF-8; a check of
    // single bytes for ASCII spaces would let them through as ids.
    const std::vector<std::string> blanks = {"", " ", "   ", "\t\n\r\v\f", "\u3000", " \u00a0\u2003 "};
    for (const ValueKind& kind : Kinds()) {
        for (const std::string& id : blanks) {
            SCOPED_TRACE(std::string(kind.name) + " [" + id + "]");
            NarrativeData data;
            kind.set(data, id, 5);
            // One line covers both sorts of kind: where blank ids are ignored the value must be
            // absent, otherwise it must be present.
            EXPECT_EQ(kind.has(data, id), !kind.ignores_blank);
            // A dropped write of 5 reads as the default of its kind; quest progress gives the 5
            // back.
            EXPECT_EQ(kind.get(data, id), kind.ignores_blank ? kind.missing : 5);
        }
    }
    // Not blank: a visible character among spaces, or a non-space control character.
    for (const std::string id : {" a ", "\x01", "\u200b"}) {
        NarrativeData data;
        // The zero width space is invisible, but Unicode does not class it as white space, so it
        // makes a usable id.
        data.SetCustomInt(id, 1);
        EXPECT_TRUE(data.HasCustomInt(id)) << id;
    }
}

TEST(NarrativeDataRecord, BlankQuestIdsAreOrdinaryKeys) {
    NarrativeData data;
    data.StartQuest("");
    data.StartQuest("  ");
    // Only the quest named with two spaces is completed. The other stays at 1, so blank ids are
    // not merged into one key.
    data.CompleteQuest("  ");
    EXPECT_EQ(data.GetQuestStatus(""), 1);
    EXPECT_EQ(data.GetQuestStatus("  "), 2);
    data.AddQuestProgress("", "", 4);
    EXPECT_EQ(data.GetQuestProgress("", ""), 4);
    EXPECT_EQ(data.quests_progress->count("-"), 1u);
}

TEST(NarrativeDataRecord, ActorValuesNeedAnActorWithAnId) {
    NarrativeData data;
    // A write for no actor is dropped without creating an entry.
    data.SetActorValue(nullptr, 4);
    EXPECT_TRUE(data.actor_values->empty());
    const auto hero = MakeActor("hero");
    const auto other = MakeActor("other");
    data.SetActorValue(hero.get(), 4);
    EXPECT_TRUE(data.HasActorValue(hero.get()));
    EXPECT_EQ(data.GetActorValue(hero.get()), 4);
    EXPECT_FALSE(data.HasActorValue(other.get()));
    // The map is keyed by the actor's id, not by the actor object.
    EXPECT_EQ(data.actor_values->at("hero"), 4);
}

TEST(NarrativeDataRecord, CustomValuesDeleteAndKeepTheirOwnMaps) {
    NarrativeData data;
    // One id is used in three maps at once; each deletion below must reach only the map of its own
    // type.
    data.SetCustomInt("v", 1);
    data.SetCustomFloat("v", 2.5f);
    data.SetCustomString("v", "three");
    data.DeleteCustomFloat("v");
    EXPECT_TRUE(data.HasCustomInt("v"));
    EXPECT_FALSE(data.HasCustomFloat("v"));
    EXPECT_EQ(data.GetCustomFloat("v"), 0.0f);
    EXPECT_EQ(data.GetCustomString("v"), "three");
    data.DeleteCustomString("v");
    data.DeleteCustomInt("v");
    // Deleting an id that was never stored is allowed and does nothing.
    data.DeleteCustomInt("never there");
    EXPECT_FALSE(data.HasCustomInt("v") || data.HasCustomString("v"));
    EXPECT_TRUE(data.custom_values_int->empty() && data.custom_values_str->empty());
}

TEST(NarrativeDataRecord, StoredNullStringIsPresentAndReadsEmpty) {
    NarrativeData data;
    // A null string counts as a value: the getter flattens it to an empty one, while the map keeps
    // the two apart, as the last lines check.
    data.SetCustomString("name", std::nullopt);
    EXPECT_TRUE(data.HasCustomString("name"));
    EXPECT_EQ(data.GetCustomString("name"), "");
    EXPECT_EQ(data.custom_values_str->at("name"), std::nullopt);
    data.SetCustomString("name", "");
    EXPECT_EQ(data.custom_values_str->at("name"), std::optional<std::string>(""));
}

struct StatusCase {
    const char* name;
    // Member functions to call in order on one quest of a fresh record.
    std::vector<void (NarrativeData::*)(std::string_view)> steps;
    // The stored status: 0 not started, 1 active, 2 completed, 3 failed.
    int expected;
};

// Starting works only from 0, so a finished quest cannot be restarted until it is cancelled.
// Completing and failing need a started quest but not an active one, so either can override the
// other. Cancelling returns any started quest to 0.
TEST(NarrativeDataRecord, QuestStatusTransitions) {
    using D = NarrativeData;
    const std::vector<StatusCase> cases = {
        {"start", {&D::StartQuest}, 1},
        {"start twice", {&D::StartQuest, &D::StartQuest}, 1},
        {"cancel unstarted", {&D::CancelQuest}, 0},
        {"complete unstarted", {&D::CompleteQuest}, 0},
        {"fail unstarted", {&D::FailQuest}, 0},
        {"complete active", {&D::StartQuest, &D::CompleteQuest}, 2},
        {"fail active", {&D::StartQuest, &D::FailQuest}, 3},
        {"cancel active", {&D::StartQuest, &D::CancelQuest}, 0},
        {"start completed", {&D::StartQuest, &D::CompleteQuest, &D::StartQuest}, 2},
        {"start failed", {&D::StartQuest, &D::FailQuest, &D::StartQuest}, 3},
        {"cancel completed", {&D::StartQuest, &D::CompleteQuest, &D::CancelQuest}, 0},
        {"cancel failed", {&D::StartQuest, &D::FailQuest, &D::CancelQuest}, 0},
        {"complete failed", {&D::StartQuest, &D::FailQuest, &D::CompleteQuest}, 2},
        {"fail completed", {&D::StartQuest, &D::CompleteQuest, &D::FailQuest}, 3},
        {"restart cancelled", {&D::StartQuest, &D::CancelQuest, &D::StartQuest}, 1},
        {"complete cancelled", {&D::StartQuest, &D::CancelQuest, &D::CompleteQuest}, 0},
    };
    for (const StatusCase& c : cases) {
        // A fresh record for each case, so no status carries over from the one before.
        NarrativeData data;
        for (auto step : c.steps)
            (data.*step)("q");
        EXPECT_EQ(data.GetQuestStatus("q"), c.expected) << c.name;
        // The four questions must agree with the number: started covers 1, 2 and 3, while each of
        // the others fits exactly one value.
        EXPECT_EQ(data.IsQuestStarted("q"), c.expected > 0) << c.name;
        EXPECT_EQ(data.IsQuestActive("q"), c.expected == 1) << c.name;
        EXPECT_EQ(data.IsQuestCompleted("q"), c.expected == 2) << c.name;
        EXPECT_EQ(data.IsQuestFailed("q"), c.expected == 3) << c.name;
        EXPECT_EQ(data.GetQuestStatus("other"), 0) << c.name;
    }
}

// Status tests compare with zero by sign, not by equality. With -4 stored, completing is refused
// and the number stays, but starting is allowed and overwrites it with 1.
TEST(NarrativeDataRecord, NegativeStoredStatusCountsAsNotStarted) {
    NarrativeData data;
    (*data.quests_status)["q"] = -4;
    data.CompleteQuest("q");
    EXPECT_EQ(data.GetQuestStatus("q"), -4);
    data.StartQuest("q");
    EXPECT_EQ(data.GetQuestStatus("q"), 1);
}

TEST(NarrativeDataRecord, ProgressKeyJoinsWithDashAndPairsMayCollide) {
    EXPECT_EQ(NarrativeData::ProgressKey("quest", "kills"), "quest-kills");
    EXPECT_EQ(NarrativeData::ProgressKey("", ""), "-");
    NarrativeData data;
    // Both pairs join to "a-b-c", so they share one entry: 2 and then 3 more gives 5 from either
    // side. Ids that contain a dash can therefore mix up their progress.
    data.AddQuestProgress("a-b", "c", 2);
    data.AddQuestProgress("a", "b-c", 3);
    EXPECT_EQ(data.GetQuestProgress("a-b", "c"), 5);
    EXPECT_EQ(data.GetQuestProgress("a", "b-c"), 5);
    ASSERT_EQ(data.quests_progress->size(), 1u);
    EXPECT_EQ(data.quests_progress->at("a-b-c"), 5);
}

TEST(NarrativeDataRecord, ProgressAddsSetsAndCompletes) {
    NarrativeData data;
    data.AddQuestProgress("q", "p", 3);
    data.AddQuestProgress("q", "p", 3);
    EXPECT_EQ(data.GetQuestProgress("q", "p"), 6);
    data.SetQuestProgress("q", "p", 1);
    EXPECT_EQ(data.GetQuestProgress("q", "p"), 1);
    // Completion means reaching the maximum: with 1 stored, 1 is enough and 2 is not.
    EXPECT_TRUE(data.IsQuestProgressCompleted("q", "p", 1));
    EXPECT_TRUE(data.IsQuestProgressCompleted("q", "p", INT_MIN));
    EXPECT_FALSE(data.IsQuestProgressCompleted("q", "p", 2));
    // A progress that was never written is not complete for any maximum, although it reads as 0
    // and 0 would reach each of these.
    for (int max : {0, -1, INT_MIN})
        EXPECT_FALSE(data.IsQuestProgressCompleted("q", "never", max)) << max;
    // Once 0 is stored explicitly, a maximum of 0 counts as reached; the entry itself makes the
    // difference.
    data.SetQuestProgress("q", "zero", 0);
    EXPECT_TRUE(data.IsQuestProgressCompleted("q", "zero", 0));
    EXPECT_FALSE(data.IsQuestProgressCompleted("q", "zero", 1));
}

// Signed overflow is undefined in C++, so the addition cannot be a plain int sum; these results
// are those of 32-bit two's complement arithmetic.
TEST(NarrativeDataRecord, ProgressAdditionWrapsAroundIn32Bits) {
    NarrativeData data;
    data.SetQuestProgress("q", "p", INT_MAX);
    // 2147483647 + 1 wraps to -2147483648, and adding -1 wraps back.
    data.AddQuestProgress("q", "p", 1);
    EXPECT_EQ(data.GetQuestProgress("q", "p"), INT_MIN);
    data.AddQuestProgress("q", "p", -1);
    EXPECT_EQ(data.GetQuestProgress("q", "p"), INT_MAX);
    // Twice 2147483647 is 4294967294, which is -2 once 4294967296 is taken off.
    data.AddQuestProgress("q", "p", INT_MAX);
    EXPECT_EQ(data.GetQuestProgress("q", "p"), -2);
    data.SetQuestProgress("q", "m", INT_MIN);
    // The two lowest values add up to -4294967296, a full turn, which leaves 0.
    data.AddQuestProgress("q", "m", INT_MIN);
    EXPECT_EQ(data.GetQuestProgress("q", "m"), 0);
    // A missing progress counts as 0, so the first addition stores its amount unchanged.
    data.AddQuestProgress("q", "new", INT_MIN);
    EXPECT_EQ(data.GetQuestProgress("q", "new"), INT_MIN);
}

TEST(NarrativeDataRecord, HistoryKeepsEveryMessageInOrder) {
    NarrativeData data;
    data.AddToHistory({"hero", "Hero", "Hello"});
    // A message may lack all three parts and still takes its place in the list.
    data.AddToHistory({std::nullopt, std::nullopt, std::nullopt});
    data.AddToHistory({"hero", "Hero", "Hello"});
    ASSERT_EQ(data.dialogue_history->size(), 3u);
    EXPECT_EQ(data.dialogue_history->at(0).text, "Hello");
    EXPECT_EQ(data.dialogue_history->at(1).actor_id, std::nullopt);
    // The repeated message is kept as a second entry, so the history does not merge equal lines.
    EXPECT_EQ(data.dialogue_history->at(2), data.dialogue_history->at(0));
}

TEST(NarrativeDataRecord, FixDataRecreatesOnlyMissingContainers) {
    NarrativeData data;
    data.SetCustomInt("kept", 3);
    data.AddToHistory({"a", "b", "c"});
    // Some containers are removed and one with content is left, so FixData has both cases to
    // handle in one call.
    data.trigger_counts.reset();
    data.custom_values_str.reset();
    data.actor_values.reset();
    data.dialogue_history.reset();
    data.FixData();
    ASSERT_TRUE(data.trigger_counts && data.custom_values_str && data.actor_values && data.dialogue_history);
    EXPECT_TRUE(data.trigger_counts->empty() && data.dialogue_history->empty());
    // A container that was present keeps its content; replacing it would wipe the player's values.
    EXPECT_EQ(data.GetCustomInt("kept"), 3);
}

TEST(NarrativeDataRecord, MissingContainersReadDefaultsAndComeBackOnWrite) {
    // FixData is not called here: the readers and writers have to cope with an absent container on
    // their own.
    NarrativeData data;
    data.quests_status.reset();
    data.quests_progress.reset();
    data.custom_values_str.reset();
    EXPECT_EQ(data.GetQuestStatus("q"), 0);
    EXPECT_FALSE(data.IsQuestProgressCompleted("q", "p", 0));
    EXPECT_EQ(data.GetCustomString("s"), "");
    // The first write creates the missing map, so the value is kept rather than dropped.
    data.StartQuest("q");
    data.AddQuestProgress("q", "p", 2);
    EXPECT_EQ(data.GetQuestStatus("q"), 1);
    EXPECT_EQ(data.GetQuestProgress("q", "p"), 2);
}

TEST(NarrativeDataRecord, EqualityLooksAtEveryField) {
    const NarrativeData base("slot");
    // Each entry changes one field only. Several store a value equal to the default, such as 0 or
    // null: the record then reads the same but has one more key, and equality must notice that.
    // Removing an empty container must count as a change too.
    const std::vector<std::pair<const char*, std::function<void(NarrativeData&)>>> changes = {
        {"filename", [](NarrativeData& d) { d.filename = std::nullopt; }},
        {"version", [](NarrativeData& d) { d.version = "9.9.9"; }},
        {"last_save ticks", [](NarrativeData& d) { d.last_save.ticks += 1; }},
        {"last_save kind", [](NarrativeData& d) { d.last_save.kind = DateTime::Kind::Utc; }},
        {"time", [](NarrativeData& d) { d.time = 0.5f; }},
        {"history",
         [](NarrativeData& d) {
             d.AddToHistory({"a", "b", "c"});
         }},
        {"history none", [](NarrativeData& d) { d.dialogue_history.reset(); }},
        {"trigger_counts", [](NarrativeData& d) { d.SetTriggerCount("e", 1); }},
        {"trigger_interval", [](NarrativeData& d) { d.SetLastInterval("e", 1); }},
        {"quests_status", [](NarrativeData& d) { d.StartQuest("q"); }},
        {"quests_progress", [](NarrativeData& d) { d.SetQuestProgress("q", "p", 0); }},
        {"custom_values_int", [](NarrativeData& d) { d.SetCustomInt("v", 0); }},
        {"custom_values_float", [](NarrativeData& d) { d.SetCustomFloat("v", 0); }},
        {"custom_values_str", [](NarrativeData& d) { d.SetCustomString("v", std::nullopt); }},
        {"actor_values", [](NarrativeData& d) { d.actor_values.reset(); }},
    };
    // Copies are compared rather than two new records, whose creation times could differ.
    NarrativeData same = base;
    EXPECT_TRUE(same == base);
    for (const auto& [field, change] : changes) {
        // Starting from the base each time keeps a single difference, so a field forgotten in the
        // comparison fails under its own name.
        NarrativeData copy = base;
        change(copy);
        EXPECT_FALSE(copy == base) << field;
    }
}

}  // namespace
}  // namespace Yarnwick
