// The author's warnings, one planted case of each in a small content folder beside the cases that must
// stay quiet (an event started each way there is, a code whose value is set, a region the player can
// touch, a file in a loader's folder), and the shipped content, which must give none of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/check/StoryWarnings.h"
#include "engine/content/Resources.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Runs check::FindWarnings over small fixture folders and compares the formatted findings with
// their expected text, word for word. Lines is the path the direct tests share: it takes a folder,
// collects its warnings and returns them as strings. The parameterized suite feeds it one Case per
// fixture folder, and the separate content tests feed it a clean folder, a missing one, a copy
// with an extra file and the shipped content. The last test goes through the built command line
// tool instead, where exit codes and the summary line matter too. The resource cache is the state
// these reads share, so Lines has to empty it before each one.
const std::filesystem::path kFixtures = YW_TEST_FIXTURES;

// Each folder is read fresh: the resource cache is process-wide and keyed by resource path only.
std::vector<std::string> Lines(const std::filesystem::path& content) {
    // Cleared before the read, not after, so that whatever an earlier test in this process loaded
    // is gone too. The deep-nesting test shows the need: its folder is a copy of "clean", so both
    // hold the same resource paths, and an entry cached from one would answer for the other.
    engine::Resources::UnloadAllForTests();
    std::vector<std::string> out;
    // The order of the findings is kept, and the fixture test compares in order, so a change in
    // how FindWarnings sorts its results fails tests even when the same warnings are found.
    for (const check::Finding& f : check::FindWarnings(content)) {
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one. A finding of another severity is still added
        // to the list, so the comparison in the caller shows it as well.
        EXPECT_EQ(f.severity, check::Severity::Warning) << check::Format(f);
        out.push_back(check::Format(f));
    }
    return out;
}

// One fixture folder and the complete output expected for it.
struct Case {
    // Relative to kFixtures. It also becomes the last part of the test's name, so it must be
    // unique in the table and hold just letters, digits and underscores.
    const char* folder;
    std::vector<std::string> lines;
};

// Empty because the tests need no shared setup; it exists to give TEST_P its parameter type, and
// each test reads its row through GetParam.
class StoryWarnings : public ::testing::TestWithParam<Case> {};

TEST_P(StoryWarnings, FixtureGivesExactlyItsPlantedWarnings) {
    // ElementsAreArray wants the same length as well as equal elements, so an extra warning fails
    // as surely as a missing one. That is how the quiet cases in the same folder are tested: they
    // have no line in the table.
    EXPECT_THAT(Lines(kFixtures / GetParam().folder), ElementsAreArray(GetParam().lines));
}

// Each string is one whole finding: file, severity, JSON pointer, message. Pointer indices count
// from 0, so /objects/4/components/0 is the fifth object's first component, and inserting an
// object early in a fixture shifts the later pointers. Findings stand in document order within a
// file: /objects/9 comes before /objects/10, which sorting as text would reverse. Adjacent
// literals join into one string, so a comma lost between two findings merges them. In "after", a
// dead start carries on: "Lost" is started by nothing, so "Sequel", which follows it, is reported
// too, and "Ping" and "Pong" follow each other, so neither can start.
const Case kCases[] = {
    {"after",
     {"Scenes/Level.json: warning: /objects/4/components/0/trigger_target: the AfterEvent event "
      "\"AfterTalk\" follows \"Talk\" (InteractActor), which nothing in the content can start (no effect "
      "starts it, no go_to, trigger_event or binding names it, and no trigger of its own leads to it), so it "
      "never starts by its trigger",
      "Scenes/Level.json: warning: /objects/7/components/0: the Manual event \"Lost\" is started by nothing "
      "in the content (no effect starts it, and no go_to, trigger_event or binding names it)",
      "Scenes/Level.json: warning: /objects/8/components/0/trigger_target: the AfterEvent event \"Sequel\" "
      "follows \"Lost\" (Manual), which nothing in the content can start (no effect starts it, no go_to, "
      "trigger_event or binding names it, and no trigger of its own leads to it), so it never starts by its "
      "trigger",
      "Scenes/Level.json: warning: /objects/9/components/0/trigger_target: the AfterEvent event \"Ping\" "
      "follows \"Pong\" (AfterEvent), which nothing in the content can start (no effect starts it, no go_to, "
      "trigger_event or binding names it, and no trigger of its own leads to it), so it never starts by its "
      "trigger",
      "Scenes/Level.json: warning: /objects/10/components/0/trigger_target: the AfterEvent event \"Pong\" "
      "follows \"Ping\" (AfterEvent), which nothing in the content can start (no effect starts it, no go_to, "
      "trigger_event or binding names it, and no trigger of its own leads to it), so it never starts by its "
      "trigger",
      "Scenes/Level.json: warning: /objects/11/components/0: the AfterEvent event \"Orphan\" follows no "
      "event (its trigger_target holds no NarrativeEvent), so it never starts by its trigger",
      "Scenes/Level.json: warning: /objects/23/components/0/trigger_target: the AfterEvent event "
      "\"AfterLedge\" follows \"Ledge\" (EnterRegion), which nothing in the content can start (no effect "
      "starts it, no go_to, trigger_event or binding names it, and no trigger of its own leads to it), so it "
      "never starts by its trigger",
      "Scenes/Level.json: warning: /objects/24/components/0/trigger_target: the AfterEvent event "
      "\"AfterPlain\" follows no event (its trigger_target holds no NarrativeEvent), so it never starts by "
      "its trigger"}},
    {"codes",
     {"Scenes/Level.json: warning: /objects/0/children/1/components/0/text: the text code [i:ghost] shows a "
      "value that no effect in the content sets (no CustomInt effect has the target_id \"ghost\"), so it "
      "shows 0",
      "Scenes/Level.json: warning: /objects/0/children/1/components/0/text: the text code [s:name] shows a "
      "value that no effect in the content sets (no CustomString effect has the target_id \"name\"), so it "
      "shows an empty text",
      "Scenes/Level.json: warning: /objects/0/children/1/components/0/text: the text code [x:y] shows "
      "nothing: its kind is none of i, f and s, so it disappears from the text"}},
    {"manual",
     {"Resources/Templates/Extra.json: warning: /template/components/0: the Manual event \"Extra\" is "
      "started by nothing in the content (no effect starts it, and no go_to, trigger_event or binding names "
      "it)",
      "Scenes/Level.json: warning: /objects/1/components/0: the Manual event \"EggD\" is started by nothing "
      "in the content (no effect starts it, and no go_to, trigger_event or binding names it)",
      "Scenes/Level.json: warning: /objects/7/components/0: the Manual event \"Shown\" is started by nothing "
      "in the content (no effect starts it, and no go_to, trigger_event or binding names it)"}},
    {"portraits",
     {"Scenes/Level.json: warning: /objects/0/children/1/components/0/anim: the portrait trigger \"Wave\" is "
      "not a trigger parameter of \"Animations/face\", the portrait controller of \"Actors/hero\", so the "
      "portrait goes back to its default state instead (its triggers: \"Talk\")",
      "Scenes/Level.json: warning: /objects/0/children/2/components/0/anim: the portrait trigger \"Happy\" "
      "is not a trigger parameter of \"Animations/face\", the portrait controller of \"Actors/hero\", so the "
      "portrait goes back to its default state instead (its triggers: \"Talk\")",
      "Scenes/Level.json: warning: /objects/0/children/3/components/0/anim: the portrait trigger \"Talk\" "
      "plays nothing: the speaker \"Actors/mute\" has no portrait controller (animation)",
      "Scenes/Level.json: warning: /objects/0/children/4/components/0/anim: the portrait trigger \"Talk\" "
      "has no portrait to play on: the line has no speaker (actor)"}},
    {"quests",
     {"Scenes/Level.json: warning: /objects/1/components/0/onEnd/0: the binding NarrativeManager.StartQuest "
      "names no quest (its first argument is null), so it does nothing",
      "Scenes/Level.json: warning: /objects/1/components/1: the condition QuestActive names no quest "
      "(value_data is empty), so it is never met",
      "Scenes/Level.json: warning: /objects/1/children/0/components/2/value_data: the effect StartQuest "
      "names \"Actors/keeper\", which is no QuestData, so it does nothing",
      "Scenes/Level.json: warning: /objects/1/children/0/components/3/value_data: the effect CompleteQuest "
      "names the quest \"Quests/blank\", whose quest_id is empty: no quest is defined by that id"}},
    {"regions",
     {"Scenes/Empty.json: warning: /objects/0/components/1: the region \"gate\" counts no one in the scene "
      "\"Empty\": no player actor there has a 3D collider, which its volume needs to meet, so its events "
      "never start",
      "Scenes/Level.json: warning: /objects/2/components/1: the region \"pond\" is on layer 9 "
      "(\"Triggers\"), which build.json's ignore_collisions keeps apart from every layer that the player's "
      "colliders are on in the scene \"Level\" (8 (\"Player\")), so it never counts anyone and its events "
      "never start",
      "Scenes/Level.json: warning: /objects/5/components/1: the region \"lily\" counts no one in the scene "
      "\"Level\": no player actor there has a 2D collider, which its volume needs to meet, so its events "
      "never start"}},
    {"unused",
     {"Resources/Art/unused.png: warning: \"Art/unused.png\" is never loaded: no scene of the build list "
      "reaches it through its references, and it lies in no folder that a TheLoader reads whole "
      "(actors_folder, quests_folder)",
      "Resources/Materials/dead.json: warning: \"Materials/dead\" is never loaded: no scene of the build "
      "list reaches it through its references, and it lies in no folder that a TheLoader reads whole "
      "(actors_folder, quests_folder); only \"Templates/Spare\", never loaded either, names it",
      "Resources/Materials/spare.json: warning: \"Materials/spare\" is never loaded: no scene of the build "
      "list reaches it through its references, and it lies in no folder that a TheLoader reads whole "
      "(actors_folder, quests_folder)",
      "Resources/Quests/old.json: warning: \"Quests/old\" is never loaded: no scene of the build list "
      "reaches it through its references, and it lies in no folder that a TheLoader reads whole "
      "(actors_folder, quests_folder)",
      "Resources/Sounds/hum.json: warning: \"Sounds/hum\" is never loaded: no scene of the build list "
      "reaches it through its references, and it lies in no folder that a TheLoader reads whole "
      "(actors_folder, quests_folder)",
      "Resources/Sounds/hum.wav: warning: \"Sounds/hum.wav\" is never loaded: no scene of the build list "
      "reaches it through its references, and it lies in no folder that a TheLoader reads whole "
      "(actors_folder, quests_folder); only \"Sounds/hum\", never loaded either, names it",
      "Resources/Templates/Spare.json: warning: \"Templates/Spare\" is never loaded: no scene of the build "
      "list reaches it through its references, and it lies in no folder that a TheLoader reads whole "
      "(actors_folder, quests_folder)"}},
};

// The generator names each test after its folder, as in
// Fixtures/StoryWarnings.FixtureGivesExactlyItsPlantedWarnings/after, instead of by its index, so
// one folder can be picked with a filter and reordering the table renames nothing.
INSTANTIATE_TEST_SUITE_P(Fixtures, StoryWarnings, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.folder); });

// Two later tests build on this result: the deep-nesting test expects no warning beyond that of
// the file it adds, and the runner test expects a strict run here to succeed. When all three fail
// together, look at this folder first.
TEST(StoryWarningsContent, CleanFolderGivesNone) {
    EXPECT_THAT(Lines(kFixtures / "clean"), IsEmpty());
}

// The folder must stay absent from the fixtures. FindWarnings has to return an empty list here; an
// exception would fail the test.
TEST(StoryWarningsContent, FolderThatDoesNotOpenGivesNone) {
    // Refusing it is the content check's part; warnings about it would only repeat that.
    EXPECT_THAT(Lines(kFixtures / "no-such-folder"), IsEmpty());
}

// A file is read as the loader reads it, so one nested deeper than any content file may be is left
// unread rather than walked, which would take a frame of the stack per level.
TEST(StoryWarningsContent, FileNestedTooDeepIsNotWalked) {
    // The file is planted in a copy, which leaves "clean" as the other tests expect it. The folder
    // is declared first so that it is still there when Lines reads it at the end.
    yw_test::TempFolder folder;
    // Without the recursive option the copy takes the top-level files and leaves out the
    // subfolders, and with them the scenes and resources.
    std::filesystem::copy(kFixtures / "clean", folder.path(), std::filesystem::copy_options::recursive);
    // An ofstream creates a file but not its parent folders, so the folder has to be made first.
    std::filesystem::create_directories(folder.path() / "Resources/Deep");
    {
        // The inner block closes the stream, which writes out its buffer, before Lines reads the
        // file.
        std::ofstream deep(folder.path() / "Resources/Deep/deep.json");
        // The brackets are balanced, so depth is what sets this file apart: one object around
        // 1,000,000 nested arrays, about 2 MB of text. At even 100 bytes a stack frame, a walk
        // with one call per level would need some 100 MB of stack.
        const std::size_t levels = 1'000'000;
        deep << "{ \"$type\": \"Material\", \"x\": " << std::string(levels, '[') << std::string(levels, ']')
             << " }";
    }
    // The file is still reported as never loaded, since that follows from its path and from
    // nothing naming it, not from its contents. A walk that ran out of stack would end the whole
    // test program instead of failing this line.
    EXPECT_THAT(
        Lines(folder.path()),
        ElementsAreArray({"Resources/Deep/deep.json: warning: \"Deep/deep\" is never loaded: no scene of the "
                          "build list reaches it through its references, and it lies in no folder that a "
                          "TheLoader reads whole (actors_folder, quests_folder)"}));
}

// The shipped content gives no warning: every rule is met by what the game ships.
TEST(StoryWarningsContent, ShippedContentGivesNone) {
    // A mismatch prints the warnings themselves, so the failure names the file to look at. Adding
    // a resource that no scene reaches and no loader folder holds is enough to cause one.
    EXPECT_THAT(Lines(YW_CONTENT_DIR), ::testing::IsEmpty());
}

// Three runs separate the two causes of a failing exit code: warnings without --strict pass, the
// same warnings with it fail, and --strict without warnings passes.
TEST(StoryWarningsRunner, StrictFailsOnAWarningOnly) {
    const std::string warned = (kFixtures / "codes").string();
    const std::string clean = (kFixtures / "clean").string();

    const auto plain = yw_test::RunProgram({YW_RUN_TOOL, "--check", "--content", warned});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    // One of the three planted lines is enough here, because the "codes" row of kCases already
    // compares all of them in full.
    EXPECT_NE(plain.out.find(": warning: /objects/0/children/1/components/0/text: the text code [s:name]"),
              std::string::npos)
        << plain.out;
    // The 3 matches the three entries of the "codes" row, so a warning added to that fixture has
    // to be counted here as well.
    EXPECT_NE(plain.out.find("0 files refused, 3 warnings (2 files checked)\n"), std::string::npos)
        << plain.out;

    const auto strict = yw_test::RunProgram({YW_RUN_TOOL, "--check", "--strict", "--content", warned});
    EXPECT_EQ(strict.exit_code, 1) << strict.err;
    // --strict changes the exit code and nothing that is printed. The comparison also relies on
    // two runs over the same folder printing the same text in the same order.
    EXPECT_EQ(strict.out, plain.out);

    const auto quiet = yw_test::RunProgram({YW_RUN_TOOL, "--check", "--strict", "--content", clean});
    EXPECT_EQ(quiet.exit_code, 0) << quiet.out << quiet.err;
    // The whole output is compared, so a clean folder prints its summary line and nothing else. A
    // file added to "clean" changes the 3.
    EXPECT_EQ(quiet.out, "0 files refused, 0 warnings (3 files checked)\n");
}

}  // namespace
