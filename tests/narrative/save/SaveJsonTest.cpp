/*
 * Checks the conversion between a NarrativeData record and its JSON form in both directions. One
 * hand-written JSON document serves as the base: the first test reads it, checks its fields and
 * writes it back, and the fault test spoils a fresh copy for each case and looks for the path of
 * the spoiled member in the error. The float test starts from records instead, comparing the text
 * written and then the bits read back.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "narrative/save/SaveJson.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using Yarnwick::NarrativeData;

// Holds the shapes a plain record would miss: a null actor, a null map beside empty ones, the
// smallest int, floats spelled as strings and a null string value. Members cannot be dropped to
// shorten it, since a record without one of them is refused.
json Minimal() {
    return json::parse(R"({
      "filename": "slot1", "version": "1.0", "last_save": {"ticks": 638500000000000000, "kind": "Utc"},
      "time": 1.5, "dialogue_history": [["hero", "Hero", "Hi"], [null, "", "\u00e9\u6f22\ud83d\ude00"]],
      "trigger_counts": {"t1": 2}, "trigger_interval": {}, "quests_status": null, "quests_progress": {},
      "custom_values_int": {"neg": -2147483648}, "custom_values_float": {"x": 0.1, "n": "NaN", "i": "-Infinity"},
      "custom_values_str": {"k": "v", "none": null}, "actor_values": {}
    })");
}

TEST(SaveJson, ReadsEveryMemberAndWritesItBack) {
    auto d = Yarnwick::SaveFromJson(Minimal());
    ASSERT_TRUE(d.ok()) << d.message();
    EXPECT_EQ(d->filename, "slot1");
    EXPECT_EQ(d->last_save.ticks, 638500000000000000);
    EXPECT_EQ(d->last_save.kind, Yarnwick::DateTime::Kind::Utc);
    EXPECT_EQ(d->time, 1.5f);
    ASSERT_EQ(d->dialogue_history->size(), 2u);
    EXPECT_FALSE((*d->dialogue_history)[1].actor_id.has_value());
    // The escapes become UTF-8 of two, three and four bytes; the surrogate pair d83d de00 is
    // joined into one character.
    EXPECT_EQ((*d->dialogue_history)[1].text, "\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80");
    EXPECT_FALSE(d->quests_status.has_value());  // null map
    EXPECT_TRUE(d->trigger_interval.has_value() && d->trigger_interval->empty());
    EXPECT_EQ(d->custom_values_int->at("neg"), std::numeric_limits<int>::min());
    EXPECT_TRUE(std::isnan(d->custom_values_float->at("n")));
    EXPECT_EQ(d->custom_values_float->at("x"), 0.1f);
    EXPECT_FALSE(d->custom_values_str->at("none").has_value());

    // Written back and read again: the same record.
    const auto text = Yarnwick::SaveToJson(*d).dump();
    auto again = Yarnwick::SaveFromJson(json::parse(text));
    ASSERT_TRUE(again.ok()) << again.message();
    // Texts are compared because the record holds a NaN, which is unequal to itself under ==.
    EXPECT_EQ(Yarnwick::SaveToJson(*again).dump(), text);
}

TEST(SaveJson, FloatsUseTheShortestTextThatReadsBackExactly) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{0.1f, "0.1"},
                 {1.5f, "1.5"},
                 {16777216.0f, "16777216.0"},
                 {-0.0f, "-0.0"},
                 {std::numeric_limits<float>::denorm_min(), "1e-45"},
                 {3.4028235e38f, "3.4028235e+38"}};
    for (const auto& c : cases) {
        NarrativeData d;
        d.time = c.value;
        const auto j = Yarnwick::SaveToJson(d);
        EXPECT_EQ(j["time"].dump(), c.text) << c.value;
        auto back = Yarnwick::SaveFromJson(json::parse(j.dump()));
        ASSERT_TRUE(back.ok());
        // Compares bits, since == would accept 0.0 where -0.0 was written.
        EXPECT_EQ(std::memcmp(&back->time, &c.value, sizeof(float)), 0) << c.text;
    }
    NarrativeData d;
    d.time = std::numeric_limits<float>::infinity();
    // JSON has no number for infinity, so it travels as a string, as NaN does.
    EXPECT_EQ(Yarnwick::SaveToJson(d)["time"], "Infinity");
}

TEST(SaveJson, FaultsNameTheirLocation) {
    struct Case {
        const char* key;
        json value;
        const char* message;
    } cases[] = {
        {"filename", 3, "/filename: expected a string or null"},
        {"last_save", json{{"ticks", -1}, {"kind", "Utc"}}, "/last_save/ticks: expected an integer from 0"},
        {"last_save", json{{"ticks", 1}, {"kind", "Mars"}}, "/last_save/kind: expected"},
        {"time", "fast", "/time: expected a number"},
        {"time", 1e39, "/time: 1e+39 does not fit in a 32-bit float"},
        {"dialogue_history", json::array({json::array({"a", "b"})}),
         "/dialogue_history/0: expected [actor_id"},
        {"trigger_counts", json{{"t", 2147483648LL}}, "/trigger_counts/t: 2147483648 does not fit"},
        {"trigger_counts", json{{"t", 1.5}}, "/trigger_counts/t: expected an integer"},
        {"custom_values_str", json{{"k", 5}}, "/custom_values_str/k: expected a string or null"},
        {"actor_values", json::array(), "/actor_values: expected an object or null"},
    };
    // The range cases sit just outside their types: 2147483648 is one more than the largest 32-bit
    // int, and 1e39 exceeds the largest float, about 3.4e38.
    for (const auto& c : cases) {
        json j = Minimal();
        j[c.key] = c.value;
        auto d = Yarnwick::SaveFromJson(j);
        ASSERT_FALSE(d.ok()) << c.message;
        EXPECT_THAT(d.message(), HasSubstr(c.message));
    }
    // The set of members is closed both ways: a member left out and an unknown one are each
    // refused.
    json missing = Minimal();
    missing.erase("actor_values");
    EXPECT_THAT(Yarnwick::SaveFromJson(missing).message(), HasSubstr("/actor_values: missing"));
    json extra = Minimal();
    extra["gold"] = 1;
    EXPECT_THAT(Yarnwick::SaveFromJson(extra).message(), HasSubstr("/gold: not a member of the record"));
}

}  // namespace
