// The nearest known name to an unknown one: near enough to be a slip, never a different word.
#include "engine/core/Suggest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Suggest, TheNearestNameWithinTheLimitIsSuggested) {
    const std::vector<std::string> events{"AtStart", "OnTriggerEnter", "OnTriggerExit", "Manual", "AtEnd"};
    const struct {
        std::string name;
        std::string hint;
    } cases[] = {
        {"AtStrat", " (did you mean \"AtStart\"?)"},  // neighbours swapped
        {"atstart", " (did you mean \"AtStart\"?)"},  // case only
        {"ATSTART", " (did you mean \"AtStart\"?)"},  //
        {"OnTrigerEnter", " (did you mean \"OnTriggerEnter\"?)"},
        {"OnTriggerExt", " (did you mean \"OnTriggerExit\"?)"},  // nearer the one it is short of
        {"manul", " (did you mean \"Manual\"?)"},
        {"AtEdn", " (did you mean \"AtEnd\"?)"},
        {"Always", ""},  // nothing close
        {"On", ""},      // too short to guess from
        {"", ""},
        {std::string(300, 'a'), ""},  // too long to be worth the table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        EXPECT_EQ(engine::DidYouMean(c.name, events), c.hint);
    }
}

TEST(Suggest, OfEquallyNearNamesTheOneInTheAuthorsCaseWins) {
    EXPECT_EQ(engine::DidYouMean("Speed", std::vector<std::string>{"SPEED", "speed", "Speed2"}),
              " (did you mean \"speed\"?)");
    EXPECT_EQ(engine::DidYouMean("speeds", std::vector<std::string>{"SPEED", "speed"}),
              " (did you mean \"speed\"?)");
}

TEST(Suggest, APathIsNearOnlyByItsLastPart) {
    engine::NameSuggester near("Templates/Bell", engine::PathSuggestionLimit("Templates/Bell"));
    near.Consider("Templates/Spark");
    near.Consider("Templates/UI");
    EXPECT_FALSE(near.best());
    engine::NameSuggester typo("Templats/Spark", engine::PathSuggestionLimit("Templats/Spark"));
    typo.Consider("Templates/Spark");
    EXPECT_EQ(typo.Hint(), " (did you mean \"Templates/Spark\"?)");
}

TEST(Suggest, DistanceCountsEditsAndStopsPastTheLimit) {
    EXPECT_EQ(engine::NameDistance("kitten", "sitting", 5), 3);
    EXPECT_EQ(engine::NameDistance("ab", "ba", 5), 1);
    EXPECT_EQ(engine::NameDistance("Egg", "egg", 0), 0);
    EXPECT_EQ(engine::NameDistance("kitten", "sitting", 1), 2);
    EXPECT_EQ(engine::NameDistance("a", "abcdefgh", 2), 3);
}

}  // namespace
