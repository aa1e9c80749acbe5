// A condition remembers where it found its stored values; whatever happens to the record between two
// evaluations, it reads what the record holds now.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/definitions/QuestData.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using Type = NarrativeConditionType;

// Gives each test a scene with the manager and a /Probe object whose condition reads the custom
// integer "gold". Tests change the record through its setters or directly through its maps, then
// ask the condition again.
class ConditionCache : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        Load(kManager + R"(, { "name": "Probe" })");
        run->Step();
        gold = &Object("/Probe")->AddComponent<NarrativeCondition>();
        gold->type = Type::CustomInt;
        gold->target_id = "gold";
    }

    /// The value the condition reads: met by Equal against it and by nothing next to it.
    static ::testing::AssertionResult Reads(NarrativeCondition& c, int expected) {
        // One call evaluates the condition three times, so later evaluations can already use what
        // the first one remembered. For expected 0 it must meet 0 but neither 1 nor -1. It leaves
        // oper at Equal and value_int at expected - 1.
        c.oper = NarrativeConditionOperator::Equal;
        c.value_int = expected;
        const bool equal = c.IsMet(nullptr);
        c.value_int = expected + 1;
        const bool next = c.IsMet(nullptr);
        c.value_int = expected - 1;
        const bool before = c.IsMet(nullptr);
        if (equal && !next && !before) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "does not read " << expected;
    }

    // Fetched anew on each call, so a change always acts on the map of the current record. It
    // needs a record whose integer map is present, and so cannot be used after Unload or after the
    // map's reset.
    static RecordMap<int>& Ints() { return *NarrativeData::Get()->custom_values_int; }

    // Points at the component on /Probe in the scene that SetUp loaded.
    NarrativeCondition* gold = nullptr;
};

TEST_F(ConditionCache, ReadsTheLiveRecordAfterEveryKindOfChange) {
    struct Case {
        const char* what;
        bool stored_before;  // gold = 1 stored before the first read, else missing
        std::function<void()> change;
        int reads;
    };
    // Makes a separate record that differs from the current one in its map as well as its value.
    // The cases either copy its contents into the current record or put it in that record's place.
    auto record_with_gold = [](int value) {
        auto d = std::make_shared<NarrativeData>("other");
        d->SetCustomInt("gold", value);
        return d;
    };
    // Changes that leave a new value each use a number of their own, so a stale 1 cannot pass for
    // the right answer. Two rows expect the original 1 on purpose: other keys changing, and
    // loading the save. A missing entry, map or record reads as 0.
    const std::vector<Case> cases = {
        {"setter on the entry", true, [] { NarrativeData::Get()->SetCustomInt("gold", 2); }, 2},
        {"write through operator[]", true, [] { Ints()["gold"] = 3; }, 3},
        {"write through an iterator", true, [] { Ints().find("gold")->second = 4; }, 4},
        {"setter adds the key", false, [] { NarrativeData::Get()->SetCustomInt("gold", 5); }, 5},
        {"operator[] adds the key", false, [] { Ints()["gold"] = 6; }, 6},
        {"emplace adds the key", false, [] { Ints().emplace("gold", 7); }, 7},
        {"try_emplace adds the key", false, [] { Ints().try_emplace("gold", 8); }, 8},
        {"insert_or_assign adds the key", false, [] { Ints().insert_or_assign("gold", 9); }, 9},
        {"hinted emplace adds the key", false, [] { Ints().emplace_hint(Ints().end(), "gold", 10); }, 10},
        {"insert of a list adds the key", false,
         [] {
             Ints().insert({{"gold", 11}, {"zinc", 1}});
         },
         11},
        {"deleter", true, [] { NarrativeData::Get()->DeleteCustomInt("gold"); }, 0},
        {"erase by key", true, [] { Ints().erase("gold"); }, 0},
        {"erase by iterator", true, [] { Ints().erase(Ints().find("gold")); }, 0},
        {"erase a range", true, [] { Ints().erase(Ints().begin(), Ints().end()); }, 0},
        {"erase and add again", true,
         [] {
             // The new entry may be given the memory the erased one had, so an unchanged address
             // would not prove that the remembered entry is still the same one.
             Ints().erase("gold");
             Ints()["gold"] = 12;
         },
         12},
        {"clear", true, [] { Ints().clear(); }, 0},
        {"clear and add again", true,
         [] {
             Ints().clear();
             Ints().emplace("gold", 13);
         },
         13},
        {"other keys come and go", true,
         [] {
             // The neighbours compare below and above "gold", and one of them is erased again. The
             // entry for "gold" itself is untouched and must still read 1.
             Ints()["aaa"] = 1;
             Ints()["zzz"] = 1;
             Ints().erase("aaa");
         },
         1},
        {"extract and insert the node changed", true,
         [] {
             // The value changes while the entry is outside the map. It may come back at its old
             // address, so the condition has to read the value again and not rely on the address.
             auto node = Ints().extract("gold");
             node.mapped() = 14;
             Ints().insert(std::move(node));
         },
         14},
        {"extract only", true, [] { Ints().extract(Ints().find("gold")); }, 0},
        {"merge brings the key", false,
         [] {
             RecordMap<int> more{{"gold", 15}};
             Ints().merge(more);
         },
         15},
        {"swap with another map", true,
         [] {
             // After the swap the entry holding 1 belongs to the local map and is destroyed when
             // the lambda returns. A condition still holding its address would read freed memory.
             RecordMap<int> other{{"gold", 16}};
             Ints().swap(other);
         },
         16},
        {"assign another map", true,
         [] {
             Ints() = RecordMap<int>{{"gold", 17}};
         },
         17},
        {"assign a list", true,
         [] {
             Ints() = {{"gold", 18}};
         },
         18},
        {"move another map in", true,
         [] {
             // The entry holding 1 goes with the old contents, and the value now comes from a map
             // built elsewhere.
             RecordMap<int> other{{"gold", 19}};
             Ints() = std::move(other);
         },
         19},
        {"optional reset", true, [] { NarrativeData::Get()->custom_values_int.reset(); }, 0},
        {"optional reset and emplace at the same address", true,
         [] {
             auto& slot = NarrativeData::Get()->custom_values_int;
             // Taken before the reset so that the check below can prove the new map really sits
             // where the old one did. Without that, the case would not test what its name says.
             const RecordMap<int>* before = &*slot;
             // The reset destroys the map with its entries, and emplace builds another in the same
             // storage. Comparing map addresses cannot tell the two apart.
             slot.reset();
             slot.emplace();
             (*slot)["gold"] = 20;
             EXPECT_EQ(&*slot, before);  // the same address, a new map
         },
         20},
        {"optional reset and emplace, gold gone", true,
         [] {
             auto& slot = NarrativeData::Get()->custom_values_int;
             slot.reset();
             // The new map is not left empty: an entry under another key may take the memory of
             // the old "gold". Reading 21 here would mean that a stale address was followed.
             slot.emplace();
             (*slot)["silver"] = 21;
         },
         0},
        {"optional assigned a fresh map", true,
         [] {
             NarrativeData::Get()->custom_values_int = RecordMap<int>{{"gold", 22}};
         },
         22},
        {"whole record assigned", true, [record_with_gold] { *NarrativeData::Get() = *record_with_gold(23); },
         23},
        {"NewGame", true, [] { NarrativeData::NewGame("fresh"); }, 0},
        {"NewGame, then set", true,
         [] {
             // The new record starts without "gold", so the 24 is an added entry and not a change
             // of the old one.
             NarrativeData::NewGame("fresh");
             NarrativeData::Get()->SetCustomInt("gold", 24);
         },
         24},
        {"Override", true, [record_with_gold] { NarrativeData::Override(record_with_gold(25)); }, 25},
        {"Unload", true, [] { NarrativeData::Unload(); }, 0},
        {"Unload, then NewGame", true,
         [] {
             // For a moment there is no record at all. The fresh one that follows must read as 0
             // and not bring back the 1 remembered from before.
             NarrativeData::Unload();
             NarrativeData::NewGame("fresh");
         },
         0},
        {"Load a save", true,
         [] {
             // The save gets its own copy of the record, so the 26 set next reaches only the live
             // one. After Unload and Load the value is the saved 1 again.
             NarrativeData::Save("slot", std::make_shared<NarrativeData>(*NarrativeData::Get()));
             NarrativeData::Get()->SetCustomInt("gold", 26);  // saved with 1
             NarrativeData::Unload();
             NarrativeData::Load("slot");
         },
         1},
        {"a host's own record", true,
         [record_with_gold] {
             // Static because the lambda below captures nothing, yet must reach the record; it
             // also keeps the record alive after this change returns. From here on Get() answers
             // with the hosted record and not with the one NewGame made.
             static std::shared_ptr<NarrativeData> hosted;
             hosted = record_with_gold(27);
             NarrativeData::getData = [] { return hosted.get(); };
         },
         27},
    };
    for (const Case& c : cases) {
        // The hook is cleared before NewGame, so that the record made here is the one Get()
        // returns. NewGame then gives every case a clean start, also after a case that unloaded
        // the record.
        NarrativeData::getData = nullptr;
        NarrativeData::NewGame("cache");
        if (c.stored_before) NarrativeData::Get()->SetCustomInt("gold", 1);
        // The first read makes the condition look "gold" up, or find it missing. Without these
        // reads before the change there would be nothing remembered that could go stale. A failure
        // here ends the test, since the result after the change would mean nothing.
        ASSERT_TRUE(Reads(*gold, c.stored_before ? 1 : 0)) << c.what;
        ASSERT_TRUE(Reads(*gold, c.stored_before ? 1 : 0)) << c.what;  // now from memory
        c.change();
        EXPECT_TRUE(Reads(*gold, c.reads)) << c.what;
    }
    // The last case leaves the hook set, and being static it outlives this test. Later tests
    // should see the records that they make themselves.
    NarrativeData::getData = nullptr;
}

// A way of writing a value taken before the condition first read it, and used only after: the
// condition keeps no copy of a value the map cannot see being written.
TEST_F(ConditionCache, WritesThroughReferencesTakenEarlierAreSeen) {
    struct Case {
        const char* what;
        // Called after "gold" is stored as 1 and before the first read. It returns a writer that
        // goes straight to the entry, without any call on the map at the time of writing.
        std::function<std::function<void(int)>()> take;  // takes the way of writing, before the reads
    };
    const std::vector<Case> cases = {
        {"reference from operator[]",
         [] {
             int& r = Ints()["gold"];
             // Capturing a reference by reference binds to the map's entry and not to the local
             // name r, so the writer stays valid after this lambda returns.
             return [&r](int v) { r = v; };
         }},
        {"pointer from at",
         [] {
             int* p = &Ints().at("gold");
             return [p](int v) { *p = v; };
         }},
        {"iterator from find",
         [] {
             auto it = Ints().find("gold");
             return [it](int v) { it->second = v; };
         }},
        {"iterator from begin",
         [] {
             auto it = Ints().begin();
             return [it](int v) { it->second = v; };
         }},
        {"reference into a map swapped in",
         [] {
             // After the swap the entry r refers to belongs to the record's map, while the
             // record's old entry is in other. The writer holds other as well, which keeps that
             // old map alive as long as the writer. The entry starts at 1 so that the first reads
             // expect the same value in every case.
             auto other = std::make_shared<RecordMap<int>>();
             int& r = (*other)["gold"];
             r = 1;
             Ints().swap(*other);
             return [&r, other](int v) { r = v; };
         }},
        {"reference into a map moved in",
         [] {
             RecordMap<int> other;
             // Moving the map hands over its entries without relocating them, so p still points at
             // "gold" after the local map is gone.
             int* p = &other["gold"];
             *p = 1;
             Ints() = std::move(other);
             return [p](int v) { *p = v; };
         }},
        {"reference into a map merged in",
         [] {
             // A merge takes over only keys that the target lacks. If "gold" stayed in the record,
             // the new entry would be left in the local map, and p would dangle once that map is
             // destroyed.
             Ints().Remove("gold");
             RecordMap<int> other;
             int* p = &other["gold"];
             *p = 1;
             Ints().merge(other);
             return [p](int v) { *p = v; };
         }},
    };
    for (const Case& c : cases) {
        NarrativeData::NewGame("cache");
        NarrativeData::Get()->SetCustomInt("gold", 1);
        // The order matters: the writer is taken first, then two reads let the condition remember
        // the entry, and only then is it used.
        const std::function<void(int)> write = c.take();
        ASSERT_TRUE(Reads(*gold, 1)) << c.what;
        ASSERT_TRUE(Reads(*gold, 1)) << c.what;
        write(2);
        EXPECT_TRUE(Reads(*gold, 2)) << c.what;
        // A change through the setter comes between two writes that the map cannot notice. The
        // final write must still reach the live entry, so the setter has to change the value in
        // place and not replace the entry.
        NarrativeData::Get()->SetCustomInt("gold", 3);
        EXPECT_TRUE(Reads(*gold, 3)) << c.what;
        write(4);
        EXPECT_TRUE(Reads(*gold, 4)) << c.what;
    }
    // A float the same way.
    gold->type = Type::CustomFloat;
    gold->oper = NarrativeConditionOperator::Equal;
    NarrativeData::Get()->SetCustomFloat("gold", 1);
    // Refers to the entry that the setter has just stored, and is taken before the condition's
    // first read of the float.
    float& heat = (*NarrativeData::Get()->custom_values_float)["gold"];
    gold->value_float = 1;
    ASSERT_TRUE(gold->IsMet(nullptr));
    // The second evaluation can use the remembered entry, so the silent write that follows is
    // tested against it.
    ASSERT_TRUE(gold->IsMet(nullptr));
    heat = 2;
    // The record now holds 2 while value_float is still 1. Being met here would mean that a copy
    // of the old value was kept.
    EXPECT_FALSE(gold->IsMet(nullptr));
    gold->value_float = 2;
    EXPECT_TRUE(gold->IsMet(nullptr));
}

// One look-up asked by the characters of a key, by a RevisedString and by a key in two parts, in any
// order (a condition whose type changes between reads), answers each as a search would.
TEST_F(ConditionCache, OneLookupAskedInEveryFormAnswersEach) {
    NarrativeData* d = NarrativeData::Get();
    d->SetCustomInt("gold", 1);
    d->SetCustomInt("gold-dust", 2);
    d->SetCustomInt("silver", 3);
    RecordLookup lookup;
    const engine::RevisedString gold("gold");
    const engine::RevisedString silver("silver");
    // Find returns a pointer to the stored value, or null when the key is missing. The helpers
    // turn that into -1, which no entry here holds, so a miss cannot be mistaken for a value.
    auto by_chars = [&](std::string_view key) {
        const int* v = lookup.Find(d->custom_values_int, key);
        return v ? *v : -1;
    };
    auto by_revision = [&](const engine::RevisedString& key) {
        return lookup.ValueOr(d->custom_values_int, key, -1);
    };
    // The two parts and the separator stand for one joined key: "gold", '-' and "dust" must find
    // the entry stored under "gold-dust".
    auto by_parts = [&](std::string_view first, std::string_view second) {
        const int* v = lookup.Find(d->custom_values_int, first, '-', second);
        return v ? *v : -1;
    };
    // The calls alternate between forms and keys, so what one form remembered is there when
    // another asks. The second round starts with the lookup already used, after a miss and two
    // changes of "gold".
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(by_revision(gold), 1);
        EXPECT_EQ(by_chars("silver"), 3);
        EXPECT_EQ(by_revision(gold), 1);
        EXPECT_EQ(by_parts("gold", "dust"), 2);
        // The same key as the line before, now as whole characters. The next two calls move to
        // another key and return to the form in parts.
        EXPECT_EQ(by_chars("gold-dust"), 2);
        EXPECT_EQ(by_revision(silver), 3);
        EXPECT_EQ(by_parts("gold", "dust"), 2);
        EXPECT_EQ(by_chars("gold"), 1);
        EXPECT_EQ(by_revision(gold), 1);
        EXPECT_EQ(by_chars("copper"), -1);
        // The new value must show through a key that has already been looked up several times. It
        // is set back to 1 afterwards because the next round expects that again.
        d->SetCustomInt("gold", 10);
        EXPECT_EQ(by_revision(gold), 10);
        d->SetCustomInt("gold", 1);
    }
    RecordLookup copy = lookup;  // remembers nothing, answers the same
    EXPECT_EQ(copy.ValueOr(d->custom_values_int, gold, -1), 1);
}

TEST_F(ConditionCache, ChangedIdsAreLookedUpAfresh) {
    NarrativeData::Get()->SetCustomInt("gold", 1);
    NarrativeData::Get()->SetCustomInt("silver", 2);
    ASSERT_TRUE(Reads(*gold, 1));
    gold->target_id = "silver";
    EXPECT_TRUE(Reads(*gold, 2));
    // One letter shorter than a stored key. The lookup must take the length into account and
    // report a miss, which reads as 0, and not accept the remembered "silver".
    gold->target_id = "silve";
    EXPECT_TRUE(Reads(*gold, 0));
    // The integer map has just reported "silve" as missing. That answer must not carry over to the
    // float map, where the key is stored as 3. The operator is still Equal from the last Reads.
    gold->type = Type::CustomFloat;  // the same id in another map
    NarrativeData::Get()->SetCustomFloat("silve", 3);
    gold->value_float = 3;
    EXPECT_TRUE(gold->IsMet(nullptr));
}

// A key handed in as characters is compared with the remembered one byte for byte at every length
// (short keys, keys of one or two words, longer ones): a change of any one byte, made in place, is
// looked up afresh. (A condition's ids are RevisedStrings, which cannot change in place.)
TEST_F(ConditionCache, AKeyChangedInAnyOneByteIsLookedUpAfresh) {
    NarrativeData* d = NarrativeData::Get();
    RecordLookup lookup;
    // One lookup serves all lengths, so each new key is also compared with one left from the round
    // before. At the longest the id runs from 'a' to 'x'; it never contains 'Z', so the replaced
    // byte always makes a different key.
    for (std::size_t n = 1; n <= 24; ++n) {
        std::string id;
        for (std::size_t i = 0; i < n; ++i)
            id.push_back(static_cast<char>('a' + i));
        for (std::size_t at = 0; at < n; ++at) {
            std::string other = id;
            other[at] = 'Z';
            // Both keys are stored before the search, with different values. The answer therefore
            // shows which key was matched: 1 for the id and 2 for its variant. For length 3 and
            // byte 1 these are "abc" and "aZc".
            d->SetCustomInt(id, 1);
            d->SetCustomInt(other, 2);
            std::string key = id;
            const int* found = lookup.Find(d->custom_values_int, key);
            ASSERT_TRUE(found && *found == 1) << "length " << n;
            // The string keeps its buffer and length, and only one byte differs. A lookup that
            // compared just the address and size of the key would still answer 1.
            key[at] = 'Z';
            found = lookup.Find(d->custom_values_int, key);
            EXPECT_TRUE(found && *found == 2) << "length " << n << ", byte " << at;
            // Changing the byte back tests the other direction: now the variant is remembered and
            // the id has to be found again.
            key[at] = id[at];
            found = lookup.Find(d->custom_values_int, key);
            EXPECT_TRUE(found && *found == 1) << "length " << n << ", byte " << at << " back";
        }
    }
}

// Every other stored value a condition remembers: erased and stored again under the same key between
// two reads, it is read anew.
TEST_F(ConditionCache, QuestsRelationsFloatsAndStringsFollowTheRecord) {
    ActorData* keeper = ActorAsset("keeper");
    QuestData errand;
    errand.quest_id = "errand";
    NarrativeData* d = NarrativeData::Get();
    struct Case {
        const char* what;
        std::function<void(NarrativeCondition&)> set;
        // Non-zero values go in through operator[], which adds a missing entry or overwrites the
        // present one. Zero removes the entry, so a 0 in the list below tests a missing key and
        // not a stored zero.
        std::function<void(int)> store;  // stores the value (0 erases the entry)
    };
    const std::vector<Case> cases = {
        {"float",
         [](NarrativeCondition& c) {
             c.type = Type::CustomFloat;
             c.target_id = "f";
         },
         [d](int v) {
             if (v)
                 (*d->custom_values_float)["f"] = static_cast<float>(v);
             else
                 d->custom_values_float->erase("f");
         }},
        {"string",
         [](NarrativeCondition& c) {
             c.type = Type::CustomString;
             c.target_id = "s";
         },
         [d](int v) {
             if (v)
                 (*d->custom_values_str)["s"] = std::to_string(v);
             else
                 d->custom_values_str->erase("s");
         }},
        {"relation",
         [keeper](NarrativeCondition& c) {
             c.type = Type::ActorRelation;
             c.value_data = keeper;
         },
         [d](int v) {
             if (v)
                 (*d->actor_values)["keeper"] = v;
             else
                 d->actor_values->erase("keeper");
         }},
        {"progress",
         [&errand](NarrativeCondition& c) {
             // Progress is stored under the quest's id and the condition's target_id joined by a
             // dash, here "errand-logs". The key thus comes from two separate fields.
             c.type = Type::QuestProgress;
             c.value_data = &errand;
             c.target_id = "logs";
         },
         [d](int v) {
             if (v)
                 (*d->quests_progress)["errand-logs"] = v;
             else
                 d->quests_progress->erase("errand-logs");
         }},
    };
    for (const Case& c : cases) {
        // A new component for each case starts with nothing remembered from the case before.
        NarrativeCondition& cond = Object("/Probe")->AddComponent<NarrativeCondition>();
        c.set(cond);
        // Fills in all the value fields, since the condition's type decides which one is compared.
        // A missing string is expected to equal the empty string, just as a missing number equals
        // 0.
        auto reads = [&](int v) {
            cond.oper = NarrativeConditionOperator::Equal;
            cond.value_int = v;
            cond.value_float = static_cast<float>(v);
            cond.value_string = v ? std::to_string(v) : "";
            return cond.IsMet(nullptr);
        };
        // The steps cover storing the same value again, erasing, erasing what is already gone,
        // adding after a miss, overwriting 5 with 6, and adding once more after an erase. Each is
        // read twice so that the remembered answer is checked too.
        for (int v : {3, 3, 0, 0, 5, 6, 0, 7}) {
            c.store(v);
            EXPECT_TRUE(reads(v)) << c.what << " " << v;
            EXPECT_TRUE(reads(v)) << c.what << " " << v << " again";
        }
    }

    // The quest status, the same way, through the four status types.
    NarrativeCondition& active = Object("/Probe")->AddComponent<NarrativeCondition>();
    active.type = Type::QuestActive;
    active.value_data = &errand;
    // Only status 1 counts as active. 2, 3 and a missing entry do not, so the list passes through
    // both kinds of "no" and returns to 1 in between.
    for (int status : {1, 1, 0, 2, 1, 3}) {
        if (status)
            (*d->quests_status)["errand"] = status;
        else
            d->quests_status->erase("errand");
        EXPECT_EQ(active.IsMet(nullptr), status == 1) << status;
        EXPECT_EQ(active.IsMet(nullptr), status == 1) << status;
    }
    // With the whole map gone the quest is not active, and a new map holding the entry must be
    // noticed although the condition last found nothing.
    d->quests_status.reset();
    EXPECT_FALSE(active.IsMet(nullptr));
    d->quests_status.emplace(RecordMap<int>{{"errand", 1}});
    EXPECT_TRUE(active.IsMet(nullptr));
}

// The event's own saved start count, read the same way by its trigger-limit check.
TEST_F(ConditionCache, AnEventsSavedStartCountFollowsTheRecord) {
    // With a limit of 1 the event may start only while its saved count is below 1, so allowed
    // shows directly whether the check read 0 or 1.
    Load(kManager + R"(, { "name": "Once", "components": [ { "$type": "NarrativeEvent", "event_id": "once",
                                                           "trigger_type": "Manual", "trigger_limit": 1 } ] })");
    run->Step();
    NarrativeEvent* once = Event("/Once");
    struct Case {
        const char* what;
        std::function<void()> change;
        bool allowed;
    };
    // The rows build on one another and must stay in this order: "erased" removes what "setter"
    // stored, and "written to 1 again" follows the 0. "no record" comes last, because the other
    // changes need a record to act on.
    const std::vector<Case> cases = {
        {"never started", [] {}, true},
        {"setter", [] { NarrativeData::Get()->SetTriggerCount("once", 1); }, false},
        {"erased", [] { NarrativeData::Get()->trigger_counts->erase("once"); }, true},
        {"added directly", [] { (*NarrativeData::Get()->trigger_counts)["once"] = 1; }, false},
        {"written back to 0", [] { NarrativeData::Get()->SetTriggerCount("once", 0); }, true},
        {"written to 1 again", [] { NarrativeData::Get()->SetTriggerCount("once", 1); }, false},
        {"a new game", [] { NarrativeData::NewGame("fresh"); }, true},
        {"a record that counts it",
         [] {
             // The replacing record already counts one start, so the event is blocked at once
             // though nothing started it in this test.
             auto d = std::make_shared<NarrativeData>("other");
             d->SetTriggerCount("once", 1);
             NarrativeData::Override(d);
         },
         false},
        {"the map reset", [] { NarrativeData::Get()->trigger_counts.reset(); }, true},
        {"no record", [] { NarrativeData::Unload(); }, true},
    };
    for (const Case& c : cases) {
        // There is no reset between rows. Two checks follow each change: one right after it, and
        // one that can use what the first remembered.
        c.change();
        EXPECT_EQ(once->AreConditionsMet(nullptr), c.allowed) << c.what;
        EXPECT_EQ(once->AreConditionsMet(nullptr), c.allowed) << c.what << ", again";
    }
}

}  // namespace
}  // namespace Yarnwick::testing
