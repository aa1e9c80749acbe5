// The story saved at a checkpoint, at the exit zone, on quit and by a bound call, with real save files
// and the real settings store in a temporary data folder, played through the headless frame loop in
// frames of 1/64 s; a relaunch (store and record closed, opened again) goes on from the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "character/Registration.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "game/Registration.h"
#include "game/StorySaver.h"
#include "game/checkpoint.h"
#include "narrative/Registration.h"
#include "narrative/save/SaveSystem.h"
#include "narrative/state/NarrativeData.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Yarnwick::NarrativeData;
using Yarnwick::SaveSystem;

constexpr float kFrame = 1.0f / 64.0f;
const fs::path kContent = fs::path(YW_TEST_FIXTURES) / "saving";
constexpr int kActive = 1;
constexpr int kCompleted = 2;

class StorySaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        NarrativeData::Unload();
        engine::Settings::Close();
        engine::DataFolder::SetOverride(root_.path() / "data");
        fs::create_directories(root_.path() / "data");
        Yarnwick::RegisterNarrativeTypes();
        Yarnwick::Demo::RegisterCharacterTypes();
        RegisterGameTypes();
    }
    void TearDown() override {
        run.reset();
        NarrativeData::Unload();
        engine::Settings::Close();
        engine::DataFolder::ClearOverride();
        engine::Resources::SetRoot({});
    }

    /// A new game process as far as the story goes: no record in memory, the store opened afresh.
    void Launch(const std::string& scene = "Level") {
        run.reset();
        NarrativeData::Unload();
        engine::Settings::Close();
        run = std::make_unique<engine::HeadlessRunner>();
        run->frame_duration = kFrame;
        ASSERT_TRUE(run->OpenContent(kContent));
        ASSERT_TRUE(run->LoadScene(scene));
        run->StepFrames(4);  // the first frame's AtStart events have run
    }

    engine::SceneObject* Object(std::string_view path) const { return run->scene()->Find(path); }
    StorySaver* Saver() const { return StorySaver::instance.get(); }

    /// Walks her body into the object at `path` and out again, through the physics steps.
    void Visit(std::string_view path) {
        auto* body = Object("/Her")->GetComponent<engine::Rigidbody>();
        const engine::Vector3 at = Object(path)->transform().position();
        body->MovePosition({at.x, 0, at.z});
        run->StepFrames(4);
        if (run->scene()->Find("/Her") == nullptr) return;  // she went with the scene
        Object("/Her")->GetComponent<engine::Rigidbody>()->MovePosition({0, 0, -20});
        run->StepFrames(4);
    }

    static std::shared_ptr<NarrativeData> OnDisk(const std::string& name = "player") {
        return SaveSystem::LoadFile(name);
    }

    yw_test::TempFolder root_{"yw-saving"};
    std::unique_ptr<engine::HeadlessRunner> run;
    engine::LogCapture log;
};

TEST_F(StorySaverTest, AFirstStartSavesAsPlayerAndKeepsThatNameAsTheLastSave) {
    Launch();
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
    EXPECT_FALSE(SaveSystem::DoesFileExist("player"));
    ASSERT_NE(Saver(), nullptr);
    EXPECT_EQ(StorySaver::SaveName(), "player");
    // The bound call, as a button's or an event's binding makes it: by name, on the frame loop.
    ASSERT_TRUE(Saver()->Invoke("Save", 0));
    run->StepFrames(2);
    auto saved = OnDisk();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetQuestStatus("lamp"), kActive);
    EXPECT_EQ(SaveSystem::GetLastSave(), "player");
}

TEST_F(StorySaverTest, ReachingACheckpointSavesTheQuestAsItStandsAndTheCheckpointStillShows) {
    Launch();
    EXPECT_FALSE(SaveSystem::DoesFileExist("player"));
    Visit("/Gate");
    EXPECT_EQ(Object("/Gate")->GetComponent<checkpoint>()->status, checkpoint::state::Active);
    // The scale response behind the saving one still shows the status.
    EXPECT_FLOAT_EQ(Object("/Gate")->transform().local_scale().x, 1.0f);
    auto saved = OnDisk();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetQuestStatus("lamp"), kActive);
    EXPECT_EQ(saved->GetTriggerCount("begin"), 1);
    EXPECT_TRUE(Saver()->lastResult.ok());
}

TEST_F(StorySaverTest, TheExitZoneSavesBeforeTheNextSceneWhichGoesOnWithTheStory) {
    Launch();
    run->RunFor(1.5);  // the zone is inert for its first second
    Visit("/Exit");
    ASSERT_EQ(run->scene()->name(), "Next");
    // Saved as Level closed: the next scene's arrival, which completes the quest, came after.
    auto saved = OnDisk();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetQuestStatus("lamp"), kActive);
    EXPECT_EQ(saved->GetTriggerCount("arrive"), 0);
    // The story went on in the next scene with the same record.
    NarrativeData* now = NarrativeData::Get();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetTriggerCount("begin"), 1);
    EXPECT_EQ(now->GetQuestStatus("lamp"), kCompleted);
}

TEST_F(StorySaverTest, QuittingSavesAndARelaunchGoesOnWithTheQuestCompleted) {
    Launch();
    run->RunFor(1.5);
    Visit("/Exit");
    ASSERT_EQ(run->scene()->name(), "Next");
    run->runtime().Quit();
    auto saved = OnDisk();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetQuestStatus("lamp"), kCompleted);
    EXPECT_TRUE(Saver()->lastResult.ok());

    // The first scene again, in a new process: its opening does not run twice, and the quest stays done.
    Launch("Level");
    NarrativeData* now = NarrativeData::Get();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(NarrativeData::file_loaded, "player");
    EXPECT_EQ(now->GetQuestStatus("lamp"), kCompleted);
    EXPECT_EQ(now->GetTriggerCount("begin"), 1);
    EXPECT_EQ(now->GetTriggerCount("arrive"), 1);
}

TEST_F(StorySaverTest, ARelaunchGoesOnFromTheLastSaveName) {
    // A run that saved under another name (as yw-run --save does) left that name as the last save.
    Launch();
    ASSERT_TRUE(NarrativeData::Save("slot2", NarrativeData::narrative_data));
    Launch("Next");
    EXPECT_EQ(StorySaver::SaveName(), "slot2");
    run->runtime().Quit();
    EXPECT_FALSE(SaveSystem::DoesFileExist("player"));
    auto saved = OnDisk("slot2");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetQuestStatus("lamp"), kCompleted);
    EXPECT_EQ(saved->GetTriggerCount("begin"), 1);
}

TEST_F(StorySaverTest, ARecordAMenuLoadedFromAnotherSaveGoesBackToThatSaveNotTheLastOne) {
    Launch();
    ASSERT_TRUE(NarrativeData::Save("slot1", NarrativeData::narrative_data));
    NarrativeData other("other");
    other.SetCustomInt("chapter", 3);
    ASSERT_TRUE(SaveSystem::SaveFile("other", other));
    ASSERT_NE(NarrativeData::Load("other"), nullptr);
    run->runtime().Quit();
    auto kept = OnDisk("slot1");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->HasCustomInt("chapter"));
    EXPECT_EQ(kept->GetQuestStatus("lamp"), kActive);
    auto saved = OnDisk("other");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetCustomInt("chapter"), 3);
    // And the next start goes on with the story last played.
    EXPECT_EQ(SaveSystem::GetLastSave(), "other");
}

TEST_F(StorySaverTest, ASaveThatCannotBeWrittenIsReportedAndTheGameGoesOn) {
    // A folder where the save's file would go: the file cannot be written there.
    fs::create_directories(root_.path() / "data" / "player.yw");
    Launch();
    Visit("/Gate");
    EXPECT_EQ(Object("/Gate")->GetComponent<checkpoint>()->status, checkpoint::state::Active);
    ASSERT_FALSE(Saver()->lastResult.ok());
    EXPECT_EQ(Saver()->lastResult.message(), "the story could not be saved as \"player\"");
    bool logged = false;
    for (const engine::LogLine& line : log.lines())
        logged = logged || line.text.rfind("Error Saving Data ", 0) == 0;
    EXPECT_TRUE(logged);
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
    // Still playing: the exit zone takes her on, and the story with her.
    run->RunFor(1.5);
    Visit("/Exit");
    EXPECT_EQ(run->scene()->name(), "Next");
    EXPECT_EQ(NarrativeData::Get()->GetQuestStatus("lamp"), kCompleted);
}

TEST_F(StorySaverTest, WithoutAStoryNothingIsWrittenAndNothingBreaks) {
    run = std::make_unique<engine::HeadlessRunner>();
    run->frame_duration = kFrame;
    auto scene = engine::LoadSceneText(
        R"({"scene": "Bare", "objects": [ { "name": "Saver", "components": [ { "$type": "StorySaver" } ] } ]})",
        "test");
    ASSERT_TRUE(scene) << scene.message();
    run->SetScene(std::move(scene).value());
    run->StepFrames(2);
    ASSERT_NE(Saver(), nullptr);
    const engine::Status result = Saver()->Save();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.message(), "there is no story record to save (no NarrativeManager)");
    run->runtime().Quit();
    EXPECT_FALSE(Saver()->lastResult.ok());
    EXPECT_TRUE(SaveSystem::GetAllSave().empty());
    run->StepFrames(2);
}

TEST_F(StorySaverTest, MomentsSwitchedOffDoNotSave) {
    Launch("Next");
    Saver()->saveOnSceneChange = false;
    ASSERT_TRUE(run->runtime().LoadScene("Level"));
    run->StepFrames(2);
    ASSERT_EQ(run->scene()->name(), "Level");
    EXPECT_FALSE(SaveSystem::DoesFileExist("player"));
    Saver()->saveOnQuit = false;
    run->runtime().Quit();
    EXPECT_FALSE(SaveSystem::DoesFileExist("player"));
}

}  // namespace
