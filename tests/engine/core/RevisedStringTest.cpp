// A RevisedString takes a new revision with every change and reads like the string it holds.
#include "engine/core/RevisedString.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

TEST(RevisedString, EveryChangeTakesARevisionNoOtherStringHas) {
    RevisedString s;
    // Holds the revisions s has had so far. The insert in the loop reports false for a number seen
    // before, so going back to an old revision fails as well as keeping the current one.
    std::set<std::uint64_t> seen{s.revision()};
    EXPECT_NE(s.revision(), 0u);
    // The entries run from top to bottom on the same s, so their order matters: the second assigns
    // the value the first has just set, and the last leaves the empty string checked after the
    // loop.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"assign a literal", [&] { s = "gold"; }},
        {"assign the same value again", [&] { s = "gold"; }},
        {"assign a std::string", [&] { s = std::string("silver"); }},
        {"assign a view", [&] { s = std::string_view("copper"); }},
        {"assign another RevisedString", [&] { s = RevisedString("tin"); }},
        {"copy-assign",
         [&] {
             const RevisedString other("zinc");
             s = other;
         }},
        {"assign itself",
         [&] {
             RevisedString& self = s;
             // Even assigning s to itself must take a new revision, so the assignment cannot
             // return early for this case.
             s = self;
         }},
        {"clear", [&] { s.clear(); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(seen.insert(s.revision()).second) << what;
    }
    EXPECT_EQ(s, "");

    const RevisedString a("lamp");
    RevisedString copy(a);
    EXPECT_EQ(copy, "lamp");
    EXPECT_NE(copy.revision(), a.revision());  // a copy is another string
    // Kept because the move below changes copy, and the last check compares its revision before
    // and after.
    const std::uint64_t before = copy.revision();
    RevisedString moved(std::move(copy));
    EXPECT_EQ(moved, "lamp");
    EXPECT_NE(copy.revision(), before);  // the moved-from string changed too
}

TEST(RevisedString, ReadsAsTheStringItHolds) {
    const RevisedString s("matches");
    // This line and the next compile only while the conversions are implicit. As s is const, all
    // the reads below must work without changing it.
    const std::string& as_string = s;
    const std::string_view as_view = s;
    EXPECT_EQ(as_string, "matches");
    EXPECT_EQ(as_view, "matches");
    EXPECT_EQ(s.size(), 7u);
    EXPECT_FALSE(s.empty());
    EXPECT_EQ(s[0], 'm');
    EXPECT_EQ(s, RevisedString("matches"));
    EXPECT_EQ(s, std::string("matches"));
    EXPECT_FALSE(s == "match");
    EXPECT_STREQ(s.c_str(), "matches");
}

}  // namespace
}  // namespace engine
