// The Mono peer itself: whatever it is given as JSON must come back from its own file unchanged, or the
// interoperability tests built on it would prove nothing. Real files in a folder of each test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MonoPeer.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempFolder.h"

namespace Yarnwick {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using testing::PeerResult;
using testing::RunPeer;

// The small record walked through byte by byte in the save-file anatomy notes.
Json SmallRecord() {
    // Parsed into ordered_json, so members keep this order when dumped. The other record builders
    // start from this value, directly or through AllEmpty, and one test pins the size and MD5 of
    // the file written from it, so changing a value here breaks that test.
    return Json::parse(R"({
      "filename": "slot1",
      "version": "1.0",
      "last_save": {"ticks": 638500000000000000, "kind": "Utc"},
      "time": 1.5,
      "dialogue_history": [["hero", "Hero", "Hi"]],
      "trigger_counts": {"t1": 2},
      "trigger_interval": {},
      "quests_status": {},
      "quests_progress": {},
      "custom_values_int": {},
      "custom_values_float": {},
      "custom_values_str": {"k": "v"},
      "actor_values": {}
    })");
}

constexpr std::array<const char*, 8> kMaps = {"trigger_counts",    "trigger_interval",  "quests_status",
                                              "quests_progress",   "custom_values_int", "custom_values_float",
                                              "custom_values_str", "actor_values"};

// Covers one scalar and two maps. Canonical rewrites these members as bit patterns and compares
// the rest as plain JSON.
bool IsFloatMember(const std::string& name) {
    return name == "time" || name == "trigger_interval" || name == "custom_values_float";
}

// Floats as their bits, so -0 differs from 0 and a float that came back one ulp off is caught; the three
// named specials stay as they are written.
Json FloatKey(const Json& value) {
    // Strings such as "NaN" and nulls pass through untouched, so a special compares by its
    // spelling.
    if (!value.is_number()) return value;
    // JSON numbers are held as doubles or integers here; narrowing gives the float that the number
    // stands for. For example 1.5 has the bits 3fc00000 and becomes the key "f3fc00000".
    const float f = static_cast<float>(value.get<double>());
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "f%08x", bits);
    return text;
}

// Brings a record into the form in which two records are compared. The parameter is a copy, so the
// caller's record keeps its "$emptied" list, which instructs the writer and is not part of the
// saved data. Erasing it from a record without one does nothing, but the record must be an object.
Json Canonical(Json record) {
    record.erase("$emptied");
    for (auto& [name, value] : record.items()) {
        if (!IsFloatMember(name)) continue;
        if (value.is_object()) {
            // The entry is a reference into the copied record, so the assignment replaces the
            // number in place and leaves the keys and their order alone.
            for (auto& [key, entry] : value.items())
                entry = FloatKey(entry);
        } else {
            // The scalar time lands here, and so does a float map that is null, which FloatKey
            // returns as it is.
            value = FloatKey(value);
        }
    }
    return record;
}

// Computes the MD5 digest of the bytes and returns it as 32 lowercase hex digits. The message is
// padded to whole 64-byte chunks, each chunk is mixed into four running words, and the words are
// printed at the end.
std::string Md5Hex(const std::string& data) {
    // Left-rotation amount for each step. The values lie between 4 and 23, so the right shift by
    // 32 minus the amount in the rotation stays below 32, where it is defined.
    static constexpr std::array<std::uint32_t, 64> kShift = {
        7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    std::array<std::uint32_t, 64> k{};
    for (int i = 0; i < 64; ++i) {
        // The sine takes radians starting at 1. Its absolute value stays below 1 for these
        // arguments, so the product is below 2^32 and fits the word.
        k[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    }
    std::string msg = data;
    // Taken from the unpadded data, because the trailer must hold the original length in bits.
    const std::uint64_t bit_length = static_cast<std::uint64_t>(data.size()) * 8;
    msg.push_back(static_cast<char>(0x80));
    // Stops 8 bytes short of a chunk boundary to leave room for the length. A 7434-byte input is
    // 10 bytes into its last chunk; the 0x80 byte makes that 11, 45 zeros bring it to 56, and the
    // length completes 7488 bytes, which is 117 chunks.
    while (msg.size() % 64 != 56)
        msg.push_back('\0');
    // The length goes in with its lowest byte first: 7434 bytes are 59472 bits, or 0xE850, stored
    // as 50 e8 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        msg.push_back(static_cast<char>((bit_length >> (8 * i)) & 0xFF));
    std::uint32_t a0 = 0x67452301, b0 = 0xefcdab89, c0 = 0x98badcfe, d0 = 0x10325476;
    for (std::size_t chunk = 0; chunk < msg.size(); chunk += 64) {
        std::array<std::uint32_t, 16> m{};
        for (int i = 0; i < 16; ++i) {
            // Builds a little-endian word by starting from the highest byte, so 01 02 03 04
            // becomes 0x04030201. The cast to unsigned char keeps bytes of 0x80 and above from
            // being sign-extended over the rest of the word.
            for (int b = 3; b >= 0; --b)
                m[i] = (m[i] << 8) | static_cast<unsigned char>(msg[chunk + 4 * i + b]);
        }
        std::uint32_t a = a0, b = b0, c = c0, d = d0;
        // Four groups of 16 steps, each with its own mixing function and its own order of reading
        // the 16 words. In the second group, for instance, g runs 1, 6, 11 and so on.
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f = 0;
            int g = 0;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // Must come before the words are shifted along, since it needs the old value of a. The
            // unsigned sum wraps at 2^32, as the algorithm requires.
            f += a + k[i] + m[g];
            a = d;
            d = c;
            c = b;
            // At this point b still holds its old value, which c has just copied, so the rotated
            // sum is added to the old b.
            b += (f << kShift[i]) | (f >> (32 - kShift[i]));
        }
        // The chunk's result is added to the state rather than replacing it, so the digest depends
        // on every chunk and on their order.
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    std::string hex;
    for (std::uint32_t word : {a0, b0, c0, d0}) {
        for (int i = 0; i < 4; ++i) {
            char byte[3];
            // Prints the lowest byte first, so a word of 0x67452301 would appear as "01234567".
            // The buffer holds two digits and the terminator.
            std::snprintf(byte, sizeof byte, "%02x", (word >> (8 * i)) & 0xFF);
            hex += byte;
        }
    }
    return hex;
}

// Gives each test a folder of its own and the steps for driving the peer: Put stores an input,
// Write turns JSON into a save file, Dump turns a save file back into JSON, and RoundTrip joins
// the last two.
class PeerFolder : public ::testing::Test {
protected:
    // With an empty root, PathOf would yield bare names and the tests would write into the working
    // directory. A fatal failure in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(root_.empty()); }

    std::string PathOf(const std::string& name) const { return (root_ / name).string(); }

    std::string Put(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps newlines and other bytes as given. The stream is a temporary that is
        // closed at the end of this statement, so the bytes are out before a peer process opens
        // the file.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }

    /// The peer's file for this JSON text; empty (with a failure recorded) when the peer refused it.
    std::string Write(const std::string& json_text, const std::string& name = "record") const {
        // The name covers both the JSON input and the save file. A test that needs two files at
        // once must pass two names, or the second call overwrites the first.
        const std::string out = PathOf(name + ".yw");
        const PeerResult r = RunPeer({"write", Put(name + ".json", json_text), out});
        // EXPECT is used because ASSERT can't be used in a function that returns a value; the
        // empty path tells the caller about the failure instead.
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        return r.exit_code == 0 ? out : std::string();
    }

    static Json Dump(const std::string& file) {
        const PeerResult r = RunPeer({"dump", file});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Without exceptions, bad JSON comes back as a discarded value, so the next check can show
        // the start of what the peer printed.
        Json parsed = Json::parse(r.out, nullptr, /*allow_exceptions=*/false);
        EXPECT_FALSE(parsed.is_discarded()) << "dump is not JSON:\n" << r.out.substr(0, 2000);
        return parsed;
    }

    // Gives a null value when the write was refused and a discarded one when the dump was not
    // JSON. Neither is an object, so callers assert is_object before they look at members.
    Json RoundTrip(const std::string& json_text) const {
        const std::string file = Write(json_text);
        return file.empty() ? Json() : Dump(file);
    }

    // Must be declared before root_, because members are initialised in declaration order and
    // root_ reads its path from here.
    yw_test::TempFolder temp_{"yw-peer"};
    const fs::path root_ = temp_.path();
};

// Holds a function rather than a finished record, so a large record is built only when its own
// test runs.
struct RecordCase {
    const char* name;
    Json (*make)();
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

Json AllNull() {
    Json r = SmallRecord();
    r["filename"] = nullptr;
    r["version"] = nullptr;
    // nlohmann turns a list of two-item lists that each begin with a string into an object, so
    // this is a map and not an array of pairs. The later builders rely on the same rule.
    r["last_save"] = {{"ticks", 0}, {"kind", "Unspecified"}};
    r["time"] = 0.0;
    r["dialogue_history"] = nullptr;
    for (const char* map : kMaps)
        r[map] = nullptr;
    return r;
}

// The counterpart of AllNull: empty strings and containers must come back as empty and not as
// null. The time and date keep the small record's values.
Json AllEmpty() {
    Json r = SmallRecord();
    r["filename"] = "";
    r["version"] = "";
    r["dialogue_history"] = Json::array();
    for (const char* map : kMaps)
        r[map] = Json::object();
    return r;
}

// Emptied containers (one entry added, then removed) read back empty; two of them are refilled after.
Json Emptied() {
    Json r = AllEmpty();
    r["$emptied"] = Json::array({"dialogue_history"});
    for (const char* map : kMaps)
        r["$emptied"].push_back(map);
    r["quests_status"] = {{"q1", 1}, {"q2", 3}};
    r["custom_values_str"] = {{"s", "after"}};
    return r;
}

// Null strings wherever a string may be null, and null history entries around live ones.
Json NullStrings() {
    Json r = SmallRecord();
    r["dialogue_history"] =
        Json::parse(R"([null, ["a", null, "c"], null, null, [null, null, null], ["", "", ""]])");
    r["custom_values_str"] = {{"none", nullptr}, {"empty", ""}, {"k", "v"}};
    return r;
}

Json NonAscii() {
    Json r = SmallRecord();
    r["filename"] = "sauvegarde-été";
    r["version"] = "版本 1.0 🚀";
    // The second entry holds control characters, quotes and slashes. In the third, the explicit
    // length of 6 keeps the zero byte and the two letters after it, which a plain C string would
    // cut off.
    r["dialogue_history"] =
        Json::array({Json::array({"héros", "英雄", "こんにちは、世界 😀🎉"}),
                     Json::array({"ctl", "\x01\x1f\n\t\r\b\f", "\"quoted\" \\ /slash/"}),
                     Json::array({std::string("nul\0in", 6), "Ωmega", "👩‍👩‍👧"})});
    r["trigger_counts"] = {{"événement", 1}, {"事件", 2}, {"🔥", 3}};
    r["custom_values_str"] = {{"clé", "valeur"}, {"键", "值"}, {"emoji", "🐍🐫"}};
    return r;
}

// Over 16,383 bytes the length prefix of a string takes three bytes.
Json LongStrings() {
    Json r = SmallRecord();
    std::string cjk;
    // The character takes three bytes in UTF-8, so the string has 100,000 characters but 300,000
    // bytes. A length counted in characters would differ from one counted in bytes.
    for (int i = 0; i < 100000; ++i)
        cjk += "語";
    r["filename"] = std::string(100000, 'x');
    r["dialogue_history"] = Json::array({Json::array({"hero", std::string(100000, 't'), cjk})});
    r["custom_values_str"] = {{cjk, std::string(100000, 'v')}};
    return r;
}

Json ManyEntries() {
    Json r = SmallRecord();
    r["dialogue_history"] = Json::array();
    for (int i = 0; i < 1000; ++i) {
        r["dialogue_history"].push_back(
            Json::array({"actor" + std::to_string(i % 7), "Title", "line " + std::to_string(i)}));
    }
    // Keys deliberately not in sorted order: the map's enumeration order must survive.
    for (int i = 0; i < 500; ++i) {
        // 7919 and 500 have no common factor, so the 500 values of i give 500 different keys: k0,
        // k419, k338 and so on. Comparing ordered_json objects takes member order into account, so
        // a reordered map fails the test.
        const std::string key = "k" + std::to_string((i * 7919) % 500);
        r["quests_progress"][key] = i;
        // Multiples of a quarter in this range are exact in a float, so this record tests the
        // number of entries and not rounding.
        r["custom_values_float"][key] = i * 0.25;
        r["custom_values_str"][key] = "value " + std::to_string(i);
    }
    return r;
}

Json IntExtremes() {
    Json r = SmallRecord();
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    // The two ends of the 32-bit range must be accepted; the bad inputs hold the values one step
    // beyond each end.
    r["trigger_counts"] = {{"min", lo}, {"max", hi}, {"zero", 0}, {"minus", -1}};
    r["actor_values"] = {{"a", lo}, {"b", hi}};
    r["custom_values_int"] = {{"x", 123456789}};
    return r;
}

// Widening is exact. 0.1f becomes 0.10000000149011612, which narrows back to the same float, so
// the JSON text names precisely the float under test.
double AsDouble(float f) {
    return static_cast<double>(f);
}

Json SpecialFloats() {
    Json r = SmallRecord();
    // Written as a word because JSON has no number for it, and nlohmann would dump a NaN double as
    // null.
    r["time"] = "NaN";
    // The two zeros are told apart by FloatKey, as f80000000 and f00000000; compared as numbers
    // they would be equal.
    r["trigger_interval"] = {{"nan", "NaN"},
                             {"inf", "Infinity"},
                             {"-inf", "-Infinity"},
                             {"-0", -0.0},
                             {"+0", 0.0},
                             {"lowest", AsDouble(std::numeric_limits<float>::lowest())},
                             {"max", AsDouble(std::numeric_limits<float>::max())}};
    // Covers both ends of the denormal range and the smallest normal value. Above 2^24 floats are
    // 2 apart, so 16777218 is still exact.
    r["custom_values_float"] = {
        {"denorm_min", AsDouble(std::numeric_limits<float>::denorm_min())},
        {"denorm_max", AsDouble(std::nextafter(std::numeric_limits<float>::min(), 0.0f))},
        {"-denorm", -AsDouble(std::numeric_limits<float>::denorm_min() * 3)},
        {"min_normal", AsDouble(std::numeric_limits<float>::min())},
        {"tenth", AsDouble(0.1f)},
        {"third", AsDouble(1.0f / 3.0f)},
        {"2^24+2", 16777218.0},
        {"big", AsDouble(1.2345678e30f)}};
    return r;
}

// A record has a single time, and SpecialFloats uses it for NaN, so each further special value of
// the scalar needs a record of its own.
Json TimeInfinity() {
    Json r = SmallRecord();
    r["time"] = "Infinity";
    return r;
}
Json TimeMinusInfinity() {
    Json r = SmallRecord();
    r["time"] = "-Infinity";
    return r;
}
Json TimeMinusZero() {
    Json r = SmallRecord();
    r["time"] = -0.0;
    return r;
}
Json TimeDenormal() {
    Json r = SmallRecord();
    r["time"] = AsDouble(std::numeric_limits<float>::denorm_min() * 5);
    return r;
}

Json KindLocal() {
    Json r = SmallRecord();
    // Far above 2^53, where doubles can no longer hold each integer; near this value they are 128
    // apart. A tick count that went through a double would come back with other last digits.
    r["last_save"] = {{"ticks", 638500012345678901}, {"kind", "Local"}};
    return r;
}
Json KindUtcMaxTicks() {
    Json r = SmallRecord();
    // The largest accepted tick count. The bad inputs contain the next one up,
    // 3155378976000000000.
    r["last_save"] = {{"ticks", 3155378975999999999}, {"kind", "Utc"}};
    return r;
}
Json KindUnspecified() {
    Json r = SmallRecord();
    r["last_save"] = {{"ticks", 1}, {"kind", "Unspecified"}};
    return r;
}

// A builder runs only if it is listed here. The names become part of the test names, so they must
// be unique and consist of letters, digits and underscores.
const RecordCase kRecordCases[] = {
    {"Small", SmallRecord},
    {"AllNull", AllNull},
    {"AllEmpty", AllEmpty},
    {"Emptied", Emptied},
    {"NullStrings", NullStrings},
    {"NonAscii", NonAscii},
    {"LongStrings", LongStrings},
    {"ManyEntries", ManyEntries},
    {"IntExtremes", IntExtremes},
    {"SpecialFloats", SpecialFloats},
    {"TimeInfinity", TimeInfinity},
    {"TimeMinusInfinity", TimeMinusInfinity},
    {"TimeMinusZero", TimeMinusZero},
    {"TimeDenormal", TimeDenormal},
    {"KindLocal", KindLocal},
    {"KindUtcMaxTicks", KindUtcMaxTicks},
    {"KindUnspecified", KindUnspecified},
};

class PeerRoundTrip : public PeerFolder, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(PeerRoundTrip, DumpGivesBackWhatWasWritten) {
    const Json record = GetParam().make();
    const Json back = RoundTrip(record.dump());
    ASSERT_TRUE(back.is_object());
    // Has to be checked before Canonical, which would remove the member and hide it.
    EXPECT_FALSE(back.contains("$emptied"));
    const Json expected = Canonical(record);
    const Json actual = Canonical(back);
    // Member by member first, so a failure names the member instead of printing two whole records.
    for (const auto& [name, value] : expected.items()) {
        // Fatal, because the const operator[] on the next line has undefined behaviour for a
        // missing key.
        ASSERT_TRUE(actual.contains(name)) << name;
        EXPECT_EQ(actual[name], value) << name;
    }
    // The loop looks only at expected members. This comparison also catches extra members and a
    // changed order.
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Records, PeerRoundTrip, ::testing::ValuesIn(kRecordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST_F(PeerFolder, SmallRecordIsTheAnatomyFileByteForByte) {
    const std::string file = Write(SmallRecord().dump());
    ASSERT_FALSE(file.empty());
    const std::string bytes = yw_test::ReadFile(file);
    // Checked before the digest because a different size says more about a failure than a
    // different hash does.
    EXPECT_EQ(bytes.size(), 7434u);
    EXPECT_EQ(Md5Hex(bytes), "134de4d895ae18d53b66f9791aa86696");
    EXPECT_NE(bytes.find("Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
              std::string::npos);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

// Both read back as {}, so only the file tells a never-filled map from an emptied one: the emptied map
// has a hash table and so the KeyValuePairs member.
TEST_F(PeerFolder, EmptiedMapsDifferFromNeverFilledOnesInTheFile) {
    Json never = AllEmpty();
    Json emptied = AllEmpty();
    emptied["$emptied"] = Json::array({"quests_status"});
    const std::string never_file = Write(never.dump(), "never");
    const std::string emptied_file = Write(emptied.dump(), "emptied");
    ASSERT_FALSE(never_file.empty());
    ASSERT_FALSE(emptied_file.empty());
    EXPECT_EQ(Count(yw_test::ReadFile(never_file), "KeyValuePairs"), 0);
    EXPECT_EQ(Count(yw_test::ReadFile(emptied_file), "KeyValuePairs"), 1);
    EXPECT_EQ(Canonical(Dump(emptied_file)), Canonical(never));
}

// The peer's float reading is exact: decimals beside the midpoint of two floats are where reading
// through a double goes wrong.
TEST_F(PeerFolder, FloatTextReadsToTheNearestFloat) {
    constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();
    // Each text is paired with the float it must give. The second case shows the trap: the double
    // nearest to 1.000000059604644775390626 is exactly 1 + 2^-24, the midpoint, which then ties to
    // even and gives 1.0, while the text lies above the midpoint and must give the next float up.
    const std::vector<std::pair<std::string, float>> cases = {
        {"1.000000059604644775390625", 1.0f},  // exactly halfway between 1 and the next float: ties to even
        {"1.000000059604644775390626", 0x1.000002p0f},
        {"1.0000000596046447753906249", 1.0f},
        {"16777217", 16777216.0f},
        {"16777219", 16777220.0f},
        {"0.1", 0.1f},
        {"-0", -0.0f},
        {"-0.0", -0.0f},
        {"1E+2", 100.0f},
        {"123456789012345678901234567890", 123456789012345678901234567890.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.4028235677973366e38", std::numeric_limits<float>::max()},  // just below the overflow midpoint
        {"1.1754943508222875e-38", std::numeric_limits<float>::min()},
        {"1.17549421e-38", 0x1.fffffcp-127f},
        {"9.99999999e-39", 9.99999999e-39f},
        {"2.5e-45", 2 * kDenormMin},
        {"1e-45", kDenormMin},
        {"7.006492321624085354619e-46", kDenormMin},  // just above half the smallest denormal
        {"7.006492321624085354618e-46", 0.0f},        // just below it
        {"0.000000000000000000000000000000000000000000000000001", 0.0f},
    };
    Json record = SmallRecord();
    // The texts can't be put in as numbers, since nlohmann would store them as doubles and print
    // its own digits. Placeholders are dumped first and then replaced in the text.
    for (std::size_t i = 0; i < cases.size(); ++i)
        record["custom_values_float"]["v" + std::to_string(i)] = "@";
    std::string text = record.dump();
    // Each pass replaces the first placeholder left, quotes included, hence the length of 3. Since
    // the dump keeps insertion order, case number i ends up under the key "v" plus i.
    for (const auto& [number, nearest] : cases)
        text.replace(text.find("\"@\""), 3, number);
    const Json back = RoundTrip(text);
    ASSERT_TRUE(back.is_object());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Json nearest = AsDouble(cases[i].second);
        EXPECT_EQ(FloatKey(back["custom_values_float"]["v" + std::to_string(i)]), FloatKey(nearest))
            << cases[i].first;
    }
}

TEST_F(PeerFolder, StringEscapesAreDecoded) {
    Json record = SmallRecord();
    record["filename"] = "@";
    record["custom_values_str"] = {{"@key", "@value"}};
    std::string text = record.dump();
    // The surrogate pair d83d, de00 stands for one character: 0x10000 + 0x3d * 0x400 + 0x200 =
    // 0x1F600. The search text includes the closing quote, so it can't match "@key" or "@value".
    text.replace(text.find("\"@\""), 3, R"("\u00e9\u65E5\ud83d\ude00\n\t\r\b\f\"\\\/\u0000\u001f")");
    text.replace(text.find("\"@key\""), 6, R"("\ud83d\udc0d\u0041")");
    text.replace(text.find("\"@value\""), 8, R"("caf\u00e9")");
    const Json back = RoundTrip(text);
    ASSERT_TRUE(back.is_object());
    static const char kExpected[] = "é日😀\n\t\r\b\f\"\\/\0\x1f";
    // The explicit length keeps the embedded zero byte and drops only the literal's own
    // terminator.
    EXPECT_EQ(back["filename"], std::string(kExpected, sizeof kExpected - 1));
    EXPECT_EQ(back["custom_values_str"], Json({{"🐍A", "café"}}));
}

// Returns the small record's JSON with one value replaced by raw text. Because the text is pasted
// in after dumping, it may be something a JSON library would never produce, such as 01 or an
// unpaired surrogate.
std::string WithMember(const char* name, const std::string& value_text) {
    Json record = SmallRecord();
    record[name] = "@";
    std::string text = record.dump();
    text.replace(text.find("\"@\""), 3, value_text);
    return text;
}

struct BadInput {
    const char* name;
    std::string json;
};

std::vector<BadInput> BadInputs() {
    Json missing = SmallRecord();
    missing.erase("actor_values");
    Json wrong_case = SmallRecord();
    wrong_case.erase("filename");
    wrong_case["Filename"] = "slot1";
    Json emptied_scalar = SmallRecord();
    // Names a member that is a number and so has nothing to empty.
    emptied_scalar["$emptied"] = Json::array({"time"});
    Json emptied_null = SmallRecord();
    emptied_null["quests_status"] = nullptr;
    emptied_null["$emptied"] = Json::array({"quests_status"});
    // Several cases sit just past a limit: 2147483648 is one above the 32-bit maximum, and 1e39
    // exceeds the largest float of about 3.4e38. In InvalidUtf8, c3 opens a two-byte sequence that
    // 28 can't continue. DeepNesting goes 100,000 levels down, where a reader that recursed
    // without a limit could run out of stack instead of reporting an error.
    return {
        {"Empty", ""},
        {"Unterminated", "{"},
        {"TrailingText", SmallRecord().dump() + " x"},
        {"NotAnObject", "[]"},
        {"MissingMember", missing.dump()},
        {"MemberNameInWrongCase", wrong_case.dump()},
        {"DuplicateMapKey", WithMember("trigger_counts", R"({"a": 1, "a": 2})")},
        {"IntAboveInt32", WithMember("trigger_counts", R"({"a": 2147483648})")},
        {"IntBelowInt32", WithMember("actor_values", R"({"a": -2147483649})")},
        {"FractionForInt", WithMember("quests_status", R"({"a": 1.0})")},
        {"StringForInt", WithMember("quests_status", R"({"a": "1"})")},
        {"NegativeTicks", WithMember("last_save", R"({"ticks": -1, "kind": "Utc"})")},
        {"TicksAboveMaximum", WithMember("last_save", R"({"ticks": 3155378976000000000, "kind": "Utc"})")},
        {"TicksAboveInt64", WithMember("last_save", R"({"ticks": 9223372036854775808, "kind": "Utc"})")},
        {"UnknownKind", WithMember("last_save", R"({"ticks": 1, "kind": "utc"})")},
        {"FloatTooLarge", WithMember("time", "1e39")},
        {"FloatWordMisspelt", WithMember("time", R"("nan")")},
        {"LoneHighSurrogate", WithMember("filename", R"("\ud800x")")},
        {"LoneLowSurrogate", WithMember("filename", R"("\udc00")")},
        {"InvalidUtf8", WithMember("filename", "\"\xc3\x28\"")},
        {"RawControlCharacter", WithMember("filename", "\"a\nb\"")},
        {"ShortHistoryEntry", WithMember("dialogue_history", R"([["a", "b"]])")},
        {"LeadingZero", WithMember("time", "01")},
        {"DeepNesting", WithMember("version", std::string(100000, '[') + std::string(100000, ']'))},
        {"EmptiedScalar", emptied_scalar.dump()},
        {"EmptiedNullMap", emptied_null.dump()},
    };
}

TEST_F(PeerFolder, WriteRefusesBadInputWithAMessage) {
    for (const BadInput& bad : BadInputs()) {
        SCOPED_TRACE(bad.name);
        const std::string out = PathOf(std::string(bad.name) + ".yw");
        const PeerResult r = RunPeer({"write", Put(std::string(bad.name) + ".json", bad.json), out});
        EXPECT_EQ(r.exit_code, 1);
        // A reverse search limited to position 0 succeeds only if the text starts with the prefix.
        EXPECT_EQ(r.err.rfind("peer: ", 0), 0u) << r.err;
        // Mono prints this word when an exception escapes the program, so its absence shows that
        // the peer reported the error itself.
        EXPECT_EQ(r.err.find("Unhandled"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // A refused write must not leave an output file behind, not even a partial one.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(PeerFolder, DumpRefusesTruncatedAndForeignFiles) {
    const std::string good = Write(SmallRecord().dump());
    ASSERT_FALSE(good.empty());
    const std::string bytes = yw_test::ReadFile(good);
    std::vector<std::pair<std::string, std::string>> files;
    // The cuts range from a single byte to the whole file less its last byte, so damage at the
    // very end has to be noticed too.
    for (std::size_t cut :
         {std::size_t{1}, std::size_t{17}, std::size_t{100}, std::size_t{3000}, bytes.size() - 1}) {
        files.emplace_back("cut" + std::to_string(cut),
                           Put("cut" + std::to_string(cut) + ".yw", bytes.substr(0, cut)));
    }
    std::string garbage;
    // The fixed seed gives the same garbage in every run, so a failure can be repeated. The top
    // byte is used because the low bits of such a generator repeat quickly; the lowest one merely
    // alternates.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        garbage.push_back(static_cast<char>(seed >> 24));
    }
    files.emplace_back("garbage", Put("garbage.yw", garbage));
    files.emplace_back("text", Put("text.yw", SmallRecord().dump()));
    files.emplace_back("empty", Put("empty.yw", ""));
    // Uses PathOf and not Put, so the file doesn't exist.
    files.emplace_back("missing", PathOf("missing.yw"));
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name);
        const PeerResult r = RunPeer({"dump", path});
        EXPECT_EQ(r.exit_code, 1);
        // Nothing may reach standard output, so a caller can't mistake half a dump for a result.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("peer: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("Unhandled"), std::string::npos) << r.err;
    }
}

TEST_F(PeerFolder, BadCommandLinesAreRefused) {
    const std::string json = Put("small.json", SmallRecord().dump());
    // In turn: no command, missing arguments, an unknown command, and repetition counts of zero
    // and below.
    const std::vector<std::vector<std::string>> lines = {{},
                                                         {"dump"},
                                                         {"write", json},
                                                         {"frobnicate", json},
                                                         {"bench-read", json, "0"},
                                                         {"bench-write", json, "x.yw", "-2"}};
    for (const auto& line : lines) {
        const PeerResult r = RunPeer(line);
        EXPECT_EQ(r.exit_code, 1) << line.size();
        EXPECT_EQ(r.err.rfind("peer: ", 0), 0u) << r.err;
    }
}

// Only the shape of the report: the times themselves belong to the benchmarks.
TEST_F(PeerFolder, BenchReportsEveryRepetitionAndTheirMedian) {
    const std::string json = Put("small.json", SmallRecord().dump());
    const std::string out = PathOf("bench.yw");
    // The order matters: bench-write creates the file that bench-read then reads. The last
    // argument is the repetition count, one odd and one even, so both ways of forming a median are
    // used.
    for (const std::vector<std::string>& line : {std::vector<std::string>{"bench-write", json, out, "3"},
                                                 std::vector<std::string>{"bench-read", out, "4"}}) {
        SCOPED_TRACE(line[0]);
        const PeerResult r = RunPeer(line);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::istringstream lines(r.out);
        std::string ms_line, median_line, label;
        std::getline(lines, ms_line);
        std::getline(lines, median_line);
        std::istringstream ms(ms_line);
        ms >> label;
        EXPECT_EQ(label, "ms:");
        std::vector<double> times;
        // The extraction fails at the end of the line, which ends the loop.
        for (double t = 0; ms >> t;)
            times.push_back(t);
        // Fatal, because the median below indexes into the list and needs it to be non-empty.
        ASSERT_EQ(times.size(), static_cast<std::size_t>(std::stoi(line.back())));
        std::sort(times.begin(), times.end());
        // Of three sorted times this takes index 1; of four it takes the mean of indexes 1 and 2.
        const double median = times.size() % 2 ? times[times.size() / 2]
                                               : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
        std::istringstream med(median_line);
        double reported = -1;
        med >> label >> reported;
        EXPECT_EQ(label, "median_ms:");
        // The median here is worked out from the printed times, so a small difference from the
        // peer's own figure is allowed.
        EXPECT_NEAR(reported, median, 0.0015);
    }
    // After the timed runs the file must still be a readable save with the record's content.
    EXPECT_EQ(Dump(out)["filename"], "slot1");
}

}  // namespace
}  // namespace Yarnwick
