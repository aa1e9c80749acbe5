// The shipped story scene played as a player would: its script holds the key that walks Wren (a mover
// in its key mode, on a kinematic body) into the stairs and through the lamp room to the keeper, and
// presses the talk key there.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/headless/InputScript.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/state/NarrativeData.h"
#include "tests/support/ReadFile.h"

namespace Yarnwick {
namespace {

namespace fs = std::filesystem;

// The trace of the Story scene over 14 seconds, with its input script, without one, or with its lines
// that do not mention `dropped`.
std::vector<std::string> PlayStory(bool with_script, const std::string& dropped = "") {
    std::string pattern = (fs::temp_directory_path() / "yw-story-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    engine::DataFolder::SetOverride(pattern);
    NarrativeData::Unload();
    demo::RegisterDemoTypes();
    RegisterNarrativeTypes();
    story::RegisterStoryExtensions();
    std::vector<std::string> lines;
    {
        engine::HeadlessRunner run;
        NarrativeTrace trace([&lines](const std::string& line) { lines.push_back(line); });
        const engine::Connection attached = run.runtime().onSceneLoaded.Connect([&](engine::Scene&) {
            if (NarrativeManager* m = NarrativeManager::Get()) trace.Attach(*m);
        });
        EXPECT_TRUE(run.OpenContent(YW_CONTENT_DIR).ok());
        if (with_script) {
            std::istringstream shipped(
                yw_test::ReadFile(fs::path(YW_CONTENT_DIR) / "scripts" / "story.input"));
            std::string kept;
            for (std::string line; std::getline(shipped, line);)
                if (dropped.empty() || line.find(dropped) == std::string::npos) kept += line + "\n";
            auto script = engine::InputScript::Parse(kept, "story.input");
            EXPECT_TRUE(script.ok()) << script.message();
            if (script) run.SetScript(std::move(script).value());
        }
        EXPECT_TRUE(run.LoadScene("Story").ok());
        run.RunFor(14.0);
    }
    NarrativeData::Unload();
    engine::Settings::Close();
    engine::DataFolder::ClearOverride();
    fs::remove_all(pattern);
    return lines;
}

std::vector<std::string> Without(std::vector<std::string> lines) {
    // The times are the story's pacing, not what is checked here.
    for (std::string& l : lines)
        l = l.substr(l.find(' ') + 1);
    return lines;
}

TEST(ShippedStory, TheScriptedWalkPlaysTheRegionEventTheQuestAndTheTalk) {
    const std::vector<std::string> lines = Without(PlayStory(true));
    EXPECT_THAT(lines,
                ::testing::IsSupersetOf({"onEventStart /Events/Arrival", "onEventStart /Events/Errand"}));
    // The errand starts the keeper's quest through an effect. Entering the stairs plays the region
    // event; standing in them starts the lamp quest, the lamp room completes it; at the keeper the
    // talk key plays the interact event, which branches on the lamp quest: the lamp is lit, so the
    // keeper gives the matches (a custom value), which completes his quest, and the line that asks
    // for matches in hand plays after it.
    const std::vector<std::string> story = {
        "onEventStart /Events/Errand",
        "onQuestStart keeper",
        "onEventStart /Events/Climb",
        "onQuestStart lamp",
        "onQuestComplete lamp",
        "onEventStart /Events/Matches",
        "onQuestComplete keeper",
        "onDialogueMessageStart keeper \"You lit it. Take the matches, then.\"",
        "onDialogueMessageStart player \"3 matches. Enough for tomorrow.\""};
    auto at = lines.begin();
    for (const std::string& expected : story) {
        at = std::find(at, lines.end(), expected);
        ASSERT_NE(at, lines.end()) << expected << " (in order) in " << ::testing::PrintToString(lines);
    }
    EXPECT_THAT(lines, ::testing::Not(
                           ::testing::Contains("onDialogueMessageStart keeper \"Light the lamp first.\"")));
}

TEST(ShippedStory, WithoutTheTalkKeyTheKeeperSaysNothing) {
    const std::vector<std::string> lines = Without(PlayStory(true, "Space"));
    EXPECT_THAT(lines, ::testing::Contains("onQuestComplete lamp"));
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains("onEventStart /Events/Matches")));
}

TEST(ShippedStory, WithoutKeysWrenStaysAtTheStartAndOnlyTheOpeningPlays) {
    // Wren walks by the keys alone: nothing walks her into a region, so neither the climb nor the
    // lamp quest starts, and the keeper's quest stays open.
    const std::vector<std::string> lines = Without(PlayStory(false));
    EXPECT_THAT(lines, ::testing::Contains("onQuestStart keeper"));
    for (const char* absent : {"onEventStart /Events/Climb", "onQuestStart lamp",
                               "onEventStart /Events/Matches", "onQuestComplete keeper"})
        EXPECT_THAT(lines, ::testing::Not(::testing::Contains(absent)));
}

}  // namespace
}  // namespace Yarnwick
