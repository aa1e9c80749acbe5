// The shipped story scene played as a player would: its script holds the key that walks Wren (a mover
// in its key mode, on a kinematic body) into the stairs and through the lamp room to the keeper, and
// presses the talk key there, which opens the dialogue panel, reads his line and takes a choice.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/Registration.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/headless/InputScript.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawLists.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "narrative/Registration.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/PanelTrace.h"
#include "narrative/ui/TheUI.h"
#include "tests/support/ReadFile.h"

namespace Yarnwick {
namespace {

namespace fs = std::filesystem;

// The trace of the Story scene, with its input script, without one, or with its lines that do not
// mention `dropped` and then the lines `added`; `play` runs it (14 seconds unless it says otherwise).
std::vector<std::string> PlayStory(
    bool with_script, const std::string& dropped = "",
    const std::function<void(engine::HeadlessRunner&)>& play =
        [](engine::HeadlessRunner& run) { run.RunFor(14.0); },
    const std::string& added = "") {
    std::string pattern = (fs::temp_directory_path() / "yw-story-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    engine::DataFolder::SetOverride(pattern);
    NarrativeData::Unload();
    demo::RegisterDemoTypes();
    RegisterNarrativeTypes();
    Demo::RegisterCharacterTypes();
    story::RegisterStoryExtensions();
    std::vector<std::string> lines;
    {
        engine::HeadlessRunner run;
        NarrativeTrace trace([&lines](const std::string& line) { lines.push_back(line); });
        const engine::Connection attached = run.runtime().onSceneLoaded.Connect([&](engine::Scene& scene) {
            if (NarrativeManager* m = NarrativeManager::Get()) trace.Attach(*m);
            if (TheAudio* a = TheAudio::Get()) trace.AttachAudio(*a);
            AttachPanelTrace(trace, scene);
        });
        EXPECT_TRUE(run.OpenContent(YW_CONTENT_DIR).ok());
        if (with_script) {
            std::istringstream shipped(
                yw_test::ReadFile(fs::path(YW_CONTENT_DIR) / "scripts" / "story.input"));
            std::string kept;
            for (std::string line; std::getline(shipped, line);)
                if (dropped.empty() || line.find(dropped) == std::string::npos) kept += line + "\n";
            kept += added;
            auto script = engine::InputScript::Parse(kept, "story.input");
            EXPECT_TRUE(script.ok()) << script.message();
            if (script) run.SetScript(std::move(script).value());
        }
        EXPECT_TRUE(run.LoadScene("Story").ok());
        play(run);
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
        "onEventStart /Events/Errand", "onQuestStart keeper", "onEventStart /Events/Climb",
        "onQuestStart lamp", "onQuestComplete lamp", "onEventStart /Events/Matches", "onQuestComplete keeper",
        "onDialogueMessageStart keeper \"You lit it. Take the matches, then.\"",
        // The talk happens in the dialogue panel that the loader copied into the scene, with the
        // message's sound on the dialogue channel of the audio manager it copied too. The second press
        // takes the highlighted choice, whose event holds the line that asks for matches in hand.
        "panelChoices /UI/Dialogue 0:\"Thank you. I'll keep them dry.\" 1:\"Keep them. The lamp will hold.\" "
        "highlighted 0",
        "panelShow /UI/Dialogue", "sound dialogue Sounds/blip 0.80",
        // Each speaker's portrait greets when the speaker changes, then rests.
        "panelPortrait /UI/Dialogue Greet", "panelPortrait /UI/Dialogue Idle",
        "panelText /UI/Dialogue \"Lighthouse Keeper\" \"You lit it. Take the matches, then.\"",
        "onDialogueMessageEnd keeper \"You lit it. Take the matches, then.\"", "onChoiceSelected 0",
        "onEventEnd /Events/Matches", "onEventStart /Events/Thanks",
        "onDialogueMessageStart player \"3 matches. Enough for tomorrow.\"",
        "sound dialogue Sounds/blip 0.80", "panelPortrait /UI/Dialogue Greet",
        "panelPortrait /UI/Dialogue Idle",
        "panelText /UI/Dialogue \"Wren\" \"3 matches. Enough for tomorrow.\"",
        "onDialogueMessageEnd player \"3 matches. Enough for tomorrow.\"", "onEventEnd /Events/Thanks",
        "panelHide /UI/Dialogue"};
    auto at = lines.begin();
    for (const std::string& expected : story) {
        at = std::find(at, lines.end(), expected);
        ASSERT_NE(at, lines.end()) << expected << " (in order) in " << ::testing::PrintToString(lines);
    }
    EXPECT_THAT(lines, ::testing::Not(
                           ::testing::Contains("onDialogueMessageStart keeper \"Light the lamp first.\"")));
}

// Everything the story does is on screen: the bubble over whoever speaks, the quest box for each
// change of both quests, and the journal the script opens at the end (on the active quests, none by
// then) and steps up to all of them.
TEST(ShippedStory, TheBubbleTheQuestBoxAndTheJournalShowWhatTheStoryDoes) {
    const std::vector<std::string> lines = Without(PlayStory(true));
    const std::vector<std::string> shown = {
        "bubbleShow /ChatBubble over /Keeper",
        "bubbleShow /ChatBubble over /Wren",
        "questBox /UI/QuestBox \"New Quest\" \"Back to the keeper\"",
        "questBox /UI/QuestBox \"New Quest\" \"Light the lamp\"",
        "questBox /UI/QuestBox \"Quest Completed!\" \"Light the lamp\"",
        "questBox /UI/QuestBox \"Quest Completed!\" \"Back to the keeper\"",
        "panelShow /UI/Journal",
        "journal /UI/Journal filter=Active: (none)",
        "journal /UI/Journal filter=None: \"Light the lamp\" [completed]; \"Back to the keeper\" "
        "[completed]"};
    auto at = lines.begin();
    for (const std::string& expected : shown) {
        at = std::find(at, lines.end(), expected);
        ASSERT_NE(at, lines.end()) << expected << " (in order) in " << ::testing::PrintToString(lines);
    }
    // Each quest change asks the quest channel for the box's chime.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sound quest Sounds/questbox 0.80"), 4);
}

TEST(ShippedStory, WithoutTheTalkKeyTheKeeperSaysNothing) {
    const std::vector<std::string> lines = Without(PlayStory(true, "Space"));
    EXPECT_THAT(lines, ::testing::Contains("onQuestComplete lamp"));
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains("onEventStart /Events/Matches")));
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::StartsWith("panelShow /UI/Dialogue"))));
}

TEST(ShippedStory, AClickOnTheSecondChoiceGoesOnWithTheKeepersEvent) {
    // The click reaches the button through the event system the loader copied in; the second choice
    // has no event of its own, so the talk goes on with its next line, which asks for matches in hand.
    const std::vector<std::string> lines = Without(PlayStory(
        true, "at 11.0", [](engine::HeadlessRunner& run) { run.RunFor(14.0); },
        "at 11.0 click /UI/Dialogue/Choice1\n"));
    const std::vector<std::string> expected = {
        "onChoiceSelected 1", "onDialogueMessageStart player \"3 matches. Enough for tomorrow.\"",
        "onDialogueMessageEnd player \"3 matches. Enough for tomorrow.\"", "onEventEnd /Events/Matches"};
    auto at = std::find(lines.begin(), lines.end(), "onChoiceSelected 1");
    ASSERT_NE(at, lines.end()) << ::testing::PrintToString(lines);
    std::vector<std::string> after;
    for (; at != lines.end(); ++at)
        if (at->rfind("on", 0) == 0) after.push_back(*at);
    EXPECT_THAT(after, ::testing::ElementsAreArray(expected));
}

TEST(ShippedStory, TheLoaderGivesTheSceneOneUiRootAudioManagerAndEventSystem) {
    PlayStory(false, "", [](engine::HeadlessRunner& run) {
        run.Step();
        const engine::Scene& scene = *run.scene();
        std::vector<TheUI*> roots;
        std::vector<TheAudio*> audio;
        std::vector<engine::EventSystem*> systems;
        scene.FindAll(roots, true);
        scene.FindAll(audio, true);
        scene.FindAll(systems, true);
        EXPECT_EQ(roots.size(), 1u);
        EXPECT_EQ(audio.size(), 1u);
        EXPECT_EQ(systems.size(), 1u);
        EXPECT_TRUE(engine::EventSystem::PresentIn(scene));
        EXPECT_NE(scene.Find("/UI/Dialogue"), nullptr);
    });
}

TEST(ShippedStory, ThePanelShowsEachSpeakersOwnPortrait) {
    // Sampled while the keeper's line is up (10.5 s) and while Wren's answer is (12 s).
    std::vector<std::string> shown;
    PlayStory(true, "", [&](engine::HeadlessRunner& run) {
        for (double until : {10.5, 12.0}) {
            run.RunFor(until - engine::Time::GameTime());
            const engine::SceneObject* portrait = run.scene()->Find("/UI/Dialogue/Portrait");
            ASSERT_NE(portrait, nullptr);
            const engine::Image* image = portrait->GetComponent<engine::Image>();
            ASSERT_NE(image, nullptr);
            const engine::Sprite* sprite = image->sprite;
            shown.push_back(portrait->active_in_hierarchy() && sprite && sprite->texture
                                ? sprite->texture->path()
                                : "none");
        }
    });
    EXPECT_THAT(shown, ::testing::ElementsAre("Art/keeper_portrait.png", "Art/wren_portrait.png"));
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

// What the scene shows: the main camera sees, in a wide and in a small window, everywhere the story
// happens, and every renderer is in its draw list with a shared material (a marker's renderer on the
// region's own object would be switched off by the region and missing).
TEST(ShippedStory, TheMainCameraFramesTheWalkAndDrawsEveryRendererWithSharedMaterials) {
    auto framed = [](engine::HeadlessRunner& run, const char* moment) {
        struct Spot {
            const char* path;
            engine::Vector3 local;
        };
        const Spot spots[] = {{"/Wren", {0, 1.8f, 0}},
                              {"/Wren", {0, 0, 0}},
                              {"/Keeper", {0, 2.2f, 0}},
                              {"/Keeper", {0, 0, 0}},
                              {"/Stairs/Marker", {-5, 0, -5}},
                              {"/LampRoom/Marker", {5, 0, 5}},
                              {"/Grounds/Ramp", {0, 0.5f, -0.5f}},
                              {"/Grounds/Ramp", {0, 0.5f, 0.5f}},
                              {"/Lamp/Light", {0, 0.5f, 0}}};
        for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 360}, std::pair{800, 600}}) {
            engine::Input::SetScreenSize(w, h);
            const engine::Camera* camera = engine::Camera::main();
            ASSERT_NE(camera, nullptr);
            for (const Spot& spot : spots) {
                const engine::SceneObject* o = run.scene()->Find(spot.path);
                ASSERT_NE(o, nullptr) << spot.path;
                const engine::Vector3 v =
                    camera->WorldToViewportPoint(o->transform().TransformPoint(spot.local));
                EXPECT_TRUE(v.x > 0.02f && v.x < 0.98f && v.y > 0.02f && v.y < 0.98f && v.z > 0)
                    << spot.path << " " << moment << " at " << w << "x" << h << ": (" << v.x << ", " << v.y
                    << ", " << v.z << ")";
            }
        }
    };
    PlayStory(true, "", [&](engine::HeadlessRunner& run) {
        run.Step();
        framed(run, "at the start");
        const engine::Camera* camera = engine::Camera::main();
        ASSERT_NE(camera, nullptr);
        const engine::DrawList& list = engine::DrawLists::Of(*camera);
        // The bodies of Wren and the keeper, two markers, the ground, three walls, the ramp, the
        // platform and the lamp's post and light; the markers are the see-through ones.
        EXPECT_EQ(list.items().size(), 12u);
        EXPECT_EQ(list.opaque_count(), 10u);
        std::set<const engine::Material*> materials;
        for (const engine::DrawItem& item : list.items()) {
            ASSERT_NE(item.material, nullptr);
            materials.insert(item.material);
        }
        EXPECT_EQ(materials.size(), 7u);
        run.RunFor(14.0);
        EXPECT_GT(run.scene()->Find("/Wren")->transform().position().x, 5.0f);
        framed(run, "at the keeper");
    });
}

}  // namespace
}  // namespace Yarnwick
