// The shipped game's opening played through the frame loop on the shipped content, with a real
// settings store in a temporary data folder: the splash, the menu's character screen on the first
// launch, the profile it leaves behind for the next launch, and the way into the level.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/PlayerControlsDemo.h"
#include "character/PlayerControlsMouseDemo.h"
#include "character/Registration.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/CheckpointGamemanager.h"
#include "game/ProfileManager.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/ui/NarrativeControls.h"
#include "tests/game/LaunchKit.h"
#include "tests/support/PlayScript.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::Settings;

constexpr const char* kScreen = "/Canvas/CharacterScreen";
constexpr const char* kPanel = "/Canvas/CharacterScreen/Panel";

class Opening : public ::testing::Test {
protected:
    // Every type the game's session registers, so that whatever scene the menu leads to loads here.
    Opening() {
        demo::RegisterDemoTypes();
        story::RegisterStoryExtensions();
        Yarnwick::RegisterNarrativeTypes();
        Yarnwick::Demo::RegisterCharacterTypes();
        RegisterGameTypes();
        engine::DataFolder::SetOverride(folder_.path());
    }
    ~Opening() override {
        run_.reset();
        Settings::Close();
        engine::DataFolder::ClearOverride();
    }

    /// Starts the game afresh at `scene`: the settings store closed and opened again.
    void Launch(const std::string& scene) { yw_test::Relaunch(run_, scene); }
    void Play(const std::string& script) { yw_test::PlayFromNow(*run_, script); }
    engine::SceneObject* Find(const std::string& path) { return run_->scene()->Find(path); }
    std::string Label(const std::string& path) { return Find(path)->GetComponent<engine::Text>()->text(); }
    const engine::Sprite* Shown() {
        return Find("/Canvas/Profile/Photo")->GetComponent<engine::Image>()->sprite;
    }
    const engine::Sprite* Photo(int i) {
        return Find("/Canvas/Profile")
            ->GetComponent<ProfileManager>()
            ->profilePhotos.at(static_cast<std::size_t>(i));
    }

    yw_test::TempFolder folder_{"yw-opening"};
    std::unique_ptr<engine::HeadlessRunner> run_;
    engine::LogCapture log_;
};

TEST_F(Opening, TheSplashLeadsToTheMenuThreeSecondsIn) {
    Launch("Splash");
    EXPECT_EQ(run_->scene()->build_index(), 0) << "the game starts here";
    // Asked for in the first frame, 3 s ahead: 192 frames of 1/64 s later, in the 193rd.
    run_->StepFrames(192);
    EXPECT_EQ(run_->scene()->name(), "Splash");
    run_->Step();
    EXPECT_EQ(run_->scene()->name(), "Menu");
    EXPECT_EQ(run_->scene()->build_index(), 1);
}

TEST_F(Opening, TheFirstLaunchAsksForAProfileThatARelaunchKeeps) {
    Launch("Menu");
    run_->StepFrames(2);
    ASSERT_NE(Find(kScreen), nullptr) << "no profile yet: the character screen is up";
    EXPECT_EQ(Label("/Canvas/Profile/Name"), "");
    EXPECT_EQ(Shown(), Photo(0));

    // The screen covers the menu: Play cannot be reached past it.
    Play("at 0 click /Canvas/Play\n");
    EXPECT_EQ(run_->scene()->name(), "Menu");

    Play("at 0 click /Canvas/CharacterScreen/Panel/Confirm\n");
    EXPECT_EQ(Label(std::string(kPanel) + "/Info"), "Please entry your name !");
    EXPECT_FALSE(Settings::HasKey("CharacterScreen"));
    EXPECT_FALSE(Settings::HasKey("ProfileName"));

    // Letters that other scenes listen to (journal, checkpoints, walking) and Backspace only edit the name.
    Play(
        "at 0 click /Canvas/CharacterScreen/Panel/NameField\n"
        "at 0.05 text \"Rosa JQRX\"\n"
        "at 0.1 tap Backspace\n"
        "at 0.15 tap Backspace\n"
        "at 0.2 tap Backspace\n"
        "at 0.25 tap Backspace\n"
        "at 0.3 tap Backspace\n"
        "at 0.35 click /Canvas/CharacterScreen/Panel/Photos/Photo3\n"
        "at 0.4 click /Canvas/CharacterScreen/Panel/Confirm\n");
    EXPECT_EQ(Find(kScreen), nullptr) << "confirmed: the screen goes";
    EXPECT_EQ(Settings::GetInt("CharacterScreen", 0), 1);
    EXPECT_EQ(Settings::GetString("ProfileName", "?"), "Rosa");
    EXPECT_EQ(Settings::GetInt("ProfilePhoto", -1), 3);
    EXPECT_EQ(Label("/Canvas/Profile/Name"), "Rosa") << "the profile shows at once";
    EXPECT_EQ(Shown(), Photo(3));
    EXPECT_EQ(log_.Count("Rosa"), 1);

    Launch("Menu");
    run_->StepFrames(2);
    EXPECT_EQ(Find(kScreen), nullptr) << "a profile exists: the screen removes itself";
    EXPECT_EQ(Label("/Canvas/Profile/Name"), "Rosa");
    EXPECT_EQ(Shown(), Photo(3));
    EXPECT_EQ(Settings::GetInt("ProfilePhoto", -1), 3) << "the photo row, created again, keeps the choice";
}

TEST_F(Opening, EveryPhotoIsAPortraitOfItsOwn) {
    Launch("Menu");
    run_->StepFrames(2);
    const auto& photos = Find("/Canvas/Profile")->GetComponent<ProfileManager>()->profilePhotos;
    int buttons = 0;
    while (Find(std::string(kPanel) + "/Photos/Photo" + std::to_string(buttons)))
        ++buttons;
    ASSERT_EQ(static_cast<std::size_t>(buttons), photos.size()) << "one photo per button";
    for (int i = 0; i < buttons; ++i) {
        SCOPED_TRACE(i);
        const engine::Sprite* picture =
            Find(std::string(kPanel) + "/Photos/Photo" + std::to_string(i) + "/Picture")
                ->GetComponent<engine::Image>()
                ->sprite;
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture, Photo(i)) << "the button shows the photo the profile will show";
        for (int j = 0; j < i; ++j)
            EXPECT_NE(Photo(j), Photo(i)) << j;
    }
}

TEST_F(Opening, PlayAsksForBuildIndexTwo) {
    Settings::SetInt("CharacterScreen", 1);
    Settings::SetString("ProfileName", "Theo");
    Launch("Menu");
    run_->StepFrames(2);
    Play("at 0 click /Canvas/Play\n");
    EXPECT_EQ(run_->scene()->build_index(), 2);
    for (const auto& line : log_.lines())
        EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
}

TEST_F(Opening, TheMenuHasNoKeyListenersBesideTheNameField) {
    // A name typed into the field reaches every key listener in the scene as well.
    Launch("Menu");
    run_->StepFrames(1);
    const engine::Scene& menu = *run_->scene();
    EXPECT_EQ(menu.FindFirst<Yarnwick::NarrativeControls>(true), nullptr);
    EXPECT_EQ(menu.FindFirst<CheckpointGamemanager>(true), nullptr);
    EXPECT_EQ(menu.FindFirst<Yarnwick::Demo::PlayerControlsDemo>(true), nullptr);
    EXPECT_EQ(menu.FindFirst<Yarnwick::Demo::PlayerControlsMouseDemo>(true), nullptr);
    EXPECT_EQ(menu.FindFirst<demo::KeyListener>(true), nullptr);
}

}  // namespace
