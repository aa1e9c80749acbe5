// The player profile played in the shipped ProfileDemo scene, on a real settings store in a temporary
// folder: the character screen's name field and photo buttons, and the menu's profile display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/CharacterScreenController.h"
#include "game/ImageSelector.h"
#include "game/ProfileManager.h"
#include "game/Registration.h"
#include "tests/game/LaunchKit.h"
#include "tests/support/PlayScript.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::Color;
using engine::Settings;

// The scenes drop this object once a profile exists, so a null Find(kScreen) is how the tests tell
// that the screen is gone.
constexpr const char* kScreen = "/Canvas/CharacterScreen";

class Profile : public ::testing::Test {
protected:
    Profile() {
        RegisterGameTypes();
        // Set before a test touches the settings, so that the store is read from and written to
        // the temporary folder.
        engine::DataFolder::SetOverride(folder_.path());
    }
    ~Profile() override {
        // The run ends while the override still stands, so whatever its scene does on the way out
        // stays in the temporary folder.
        run_.reset();
        engine::DataFolder::ClearOverride();
    }

    /// Starts the game afresh: the settings store closed and opened again, the scene loaded anew.
    void Launch() { yw_test::Relaunch(run_, "ProfileDemo"); }
    void Play(const std::string& script) { yw_test::PlayFromNow(*run_, script); }
    engine::SceneObject* Find(const std::string& path) { return run_->scene()->Find(path); }
    // Dereferences without a check: the path must name a living object with a Text, so tests
    // assert that the screen is there before reading a label on it.
    const engine::Text& Label(const std::string& path) { return *Find(path)->GetComponent<engine::Text>(); }
    // The tint is how a button shows its state: green for the chosen one, white for the rest.
    Color PhotoColour(int i) {
        return Find(std::string(kScreen) + "/Photos/Photo" + std::to_string(i))
            ->GetComponent<engine::Image>()
            ->color;
    }
    // Compared with Photo(i) by pointer, so a test checks that it is the very same sprite and not
    // one that looks like it.
    const engine::Sprite* Shown() {
        return Find("/Canvas/Menu/Photo")->GetComponent<engine::Image>()->sprite;
    }
    // An index outside the list throws from at() and fails the test; a negative one becomes a huge
    // size_t and ends the same way.
    const engine::Sprite* Photo(int i) {
        return Find("/Canvas/Menu")
            ->GetComponent<ProfileManager>()
            ->profilePhotos.at(static_cast<std::size_t>(i));
    }

    // Declared first and so destroyed last, after the log capture and the runner.
    yw_test::TempFolder folder_{"yw-profile"};
    std::unique_ptr<engine::HeadlessRunner> run_;
    engine::LogCapture log_;
};

TEST_F(Profile, ConfirmingANameStoresItUnlessItIsEmpty) {
    struct Case {
        const char* typed;  // as the script writes it
        const char* name;   // what is stored; nullptr: refused
    };
    const Case cases[] = {{"", nullptr}, {"   ", "   "}, {"Zo\\u{EB} Ann", "Zo\xC3\xAB Ann"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        // Each case needs a player without a profile: a name left by the case before would make
        // the screen remove itself on launch. The log is cleared too, as the counts below are per
        // case.
        Settings::DeleteAll();
        log_.Clear();
        Launch();
        run_->StepFrames(2);
        EXPECT_EQ(Shown(), Photo(0)) << "no photo stored shows the first";
        EXPECT_EQ(Label("/Canvas/Menu/Name").text(), "");
        Play(
            "at 0 click /Canvas/CharacterScreen/NameField\n"
            "at 0.05 text \"" +
            std::string(k.typed) +
            "\"\n"
            "at 0.1 click /Canvas/CharacterScreen/Confirm\n");
        if (!k.name) {
            // Fatal on failure, because the label read next lies on this screen.
            ASSERT_NE(Find(kScreen), nullptr) << "the screen stays up";
            EXPECT_EQ(Label(std::string(kScreen) + "/Info").text(), "Please entry your name !");
            EXPECT_FALSE(Settings::HasKey("CharacterScreen"));
            EXPECT_FALSE(Settings::HasKey("ProfileName"));
            continue;
        }
        EXPECT_EQ(Find(kScreen), nullptr) << "the screen goes";
        const std::string name = k.name;
        // This key marks that a profile exists, which is what makes the screen remove itself at
        // the next launch.
        EXPECT_EQ(Settings::GetInt("CharacterScreen", 0), 1);
        EXPECT_EQ(Settings::GetString("ProfileName", "?"), name);
        EXPECT_EQ(Label("/Canvas/Menu/Name").text(), name) << "the display shows the name at once";
        EXPECT_EQ(log_.Count(name), 1) << "the name is logged as a line";
        // The number is the photo index joined to the text. No photo was clicked here, so it is 0
        // both times.
        EXPECT_EQ(log_.Count("0Profil Photo Value"), 2) << "once on the first frame, once on confirming";
        // What was written is in the file: the store closed and opened again still has it.
        Settings::Close();
        EXPECT_EQ(Settings::GetString("ProfileName", "?"), name);
    }
}

TEST_F(Profile, PhotoButtonThreeTurnsGreenTheOthersWhiteAndIsStored) {
    Launch();
    run_->StepFrames(2);
    EXPECT_EQ(PhotoColour(0), (Color{0, 1, 0, 1})) << "the first is chosen when nothing is stored";
    EXPECT_EQ(log_.Count("0Button Char"), 1);
    // At 1/64 s a frame, 0.05 s is 3.2 frames, so the two clicks fall in different frames and the
    // second has to undo the first one's green.
    Play(
        "at 0 click /Canvas/CharacterScreen/Photos/Photo1\n"
        "at 0.05 click /Canvas/CharacterScreen/Photos/Photo3\n");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PhotoColour(i), (i == 3 ? Color{0, 1, 0, 1} : Color::White())) << i;
    EXPECT_EQ(log_.Count("1Button Char"), 1);
    EXPECT_EQ(log_.Count("3Button Char"), 1);
    // Choosing a photo stores it at once; Confirm was not clicked.
    EXPECT_EQ(Settings::GetInt("ProfilePhoto", -1), 3);
}

TEST_F(Profile, ARelaunchWithPhotoThreeStoredStillShowsPhotoThree) {
    Launch();
    // The script starts at 0.05 s rather than 0, which leaves the scene its first frames before
    // the first click.
    Play(
        "at 0.05 click /Canvas/CharacterScreen/NameField\n"
        "at 0.1 text \"Wren\"\n"
        "at 0.15 click /Canvas/CharacterScreen/Photos/Photo3\n"
        "at 0.2 click /Canvas/CharacterScreen/Confirm\n");
    ASSERT_EQ(Find(kScreen), nullptr);
    EXPECT_EQ(Shown(), Photo(3));
    // The counts below must come from the second launch alone.
    log_.Clear();

    Launch();
    run_->StepFrames(2);
    EXPECT_EQ(Find(kScreen), nullptr) << "a profile exists: the screen removes itself on its first frame";
    EXPECT_EQ(Shown(), Photo(3));
    EXPECT_EQ(Label("/Canvas/Menu/Name").text(), "Wren");
    EXPECT_EQ(log_.Count("3Button Char"), 1) << "the selector, created again, names the stored button";
    // Had the selector gone through its default first, it would have logged 0 and written it over
    // the stored 3.
    EXPECT_EQ(log_.Count("0Button Char"), 0);
    EXPECT_EQ(log_.Count("3Profil Photo Value"), 1);
    Settings::Close();
    EXPECT_EQ(Settings::GetInt("ProfilePhoto", -1), 3);
}

TEST_F(Profile, ValuesThatNameNoButtonOrPhotoAreIgnored) {
    // Stored before the launch, which closes the store, so the scene reads the 9 back from the
    // data folder.
    Settings::SetInt("ProfilePhoto", 9);
    Launch();
    run_->StepFrames(2);
    auto& selector = *Find(std::string(kScreen) + "/Photos")->GetComponent<ImageSelector>();
    EXPECT_EQ(PhotoColour(0), (Color{0, 1, 0, 1})) << "a stored value naming no button selects the first";
    // The fallback is written back: the 9 is replaced by 0.
    EXPECT_EQ(Settings::GetInt("ProfilePhoto", -1), 0);
    log_.Clear();
    // Four buttons take 0 to 3, so these are one below, one past the end and one far beyond. Each
    // must leave colour, stored value and log alone.
    for (int value : {-1, 4, 70}) {
        selector.ButtonSelect(value);
        EXPECT_EQ(PhotoColour(0), (Color{0, 1, 0, 1})) << value;
        EXPECT_EQ(Settings::GetInt("ProfilePhoto", -1), 0) << value;
    }
    EXPECT_TRUE(log_.lines().empty());
    // The display keeps its picture for an index beyond its photos, and still logs the index.
    Settings::SetInt("ProfilePhoto", 4);
    // The 4 was put in the store directly, as the selector would refuse it. SetProfile reads the
    // store again on each call, so no relaunch is needed.
    auto& display = *Find("/Canvas/Menu")->GetComponent<ProfileManager>();
    display.SetProfile();
    EXPECT_EQ(Shown(), Photo(0));
    EXPECT_EQ(log_.Count("4Profil Photo Value"), 1);
}

TEST_F(Profile, WithoutADisplayConfirmingStillStoresTheNameAndClosesTheScreen) {
    Launch();
    run_->StepFrames(2);
    // Confirming normally refreshes this display at once; storing and closing must not depend on
    // its being there.
    run_->scene()->Destroy(*Find("/Canvas/Menu"));
    Play(
        "at 0 click /Canvas/CharacterScreen/NameField\n"
        "at 0.05 text \"Ash\"\n"
        "at 0.1 click /Canvas/CharacterScreen/Confirm\n");
    EXPECT_EQ(Find(kScreen), nullptr);
    EXPECT_EQ(Settings::GetString("ProfileName", ""), "Ash");
    EXPECT_EQ(Settings::GetInt("CharacterScreen", 0), 1);
}

TEST_F(Profile, MissingReferencesAreSkipped) {
    // A runner of its own: run_ stays null in this test, so the fixture's Find, Play and label
    // helpers cannot be used.
    engine::HeadlessRunner run;
    auto scene = std::make_unique<engine::Scene>("Bare");
    // Taken before the move; the scene keeps its address when the runner takes ownership.
    engine::Scene& bare = *scene;
    run.SetScene(std::move(scene));
    auto& screen = bare.CreateObject("Screen").AddComponent<CharacterScreenController>();
    auto& display = bare.CreateObject("Display").AddComponent<ProfileManager>();
    auto& row = bare.CreateObject("Row").AddComponent<ImageSelector>();
    row.isUsePhoto = true;
    // The same key as the shipped photo row, so that the check below can show that a row without
    // buttons writes nothing to it.
    row.useKey = "ProfilePhoto";
    run.Step();
    EXPECT_TRUE(log_.lines().size() == 1 && log_.lines()[0].text == "0Profil Photo Value")
        << "a selector without buttons selects none";
    screen.SelectProfile();  // no name field: taken as an empty name, with no label to tell
    EXPECT_FALSE(Settings::HasKey("CharacterScreen"));
    EXPECT_FALSE(Settings::HasKey("ProfilePhoto"));
    Settings::SetString("ProfileName", "Kit");
    // There is a name to show now but no label or picture to show it in; the log line still comes,
    // the second in all.
    display.SetProfile();
    EXPECT_EQ(log_.Count("0Profil Photo Value"), 2);
}

}  // namespace
