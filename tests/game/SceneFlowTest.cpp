// The scene flow played through the headless frame loop in frames of 0.25 s: the splash and the scene
// changer moving on by their delayed calls, the menu's buttons clicked, a level's opening and the
// pointer-following components.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "game/CarCustomize.h"
#include "game/Registration.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A quarter is exact in binary, so frame times add up without rounding and a delay ends in a frame
// that can be counted: 3 s is exactly 12 frames.
constexpr float kFrame = 0.25f;
const fs::path kFlowContent = fs::path(YW_TEST_FIXTURES) / "flow";

// The log as plain strings for whole-list comparison. Only warnings get a prefix; a line of
// another level appears as its bare text.
std::vector<std::string> Lines(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const engine::LogLine& l : log.lines())
        out.push_back((l.level == engine::LogLevel::Warning ? "warning: " : "") + l.text);
    return out;
}

// Shared by the suites below. A test starts a scene, steps the runner by a known number of frames,
// then compares the running scene's name and the whole log.
class SceneFlow : public ::testing::Test {
protected:
    SceneFlow() {
        RegisterGameTypes();
        // The event system's state is static and would otherwise carry over from a test that ran
        // earlier in the same process.
        engine::EventSystem::Reset();
        run.frame_duration = kFrame;
    }

    /// Opens `folder` as the content and starts `scene` from it.
    void Start(const fs::path& folder, const std::string& scene) {
        // A failed ASSERT leaves only this function, not the test that called it. It also needs
        // the function to return void.
        engine::Status st = run.OpenContent(folder);
        ASSERT_TRUE(st) << st.message();
        st = run.LoadScene(scene);
        ASSERT_TRUE(st) << st.message();
    }
    /// A content folder of its own: scenes in build order, each with the objects given (a JSON array's
    /// elements).
    void StartWritten(const std::vector<std::pair<std::string, std::string>>& scenes,
                      const std::string& first) {
        // Becomes the build list. The comma goes before every name but the first, so A, B and C
        // give "A", "B", "C", with build indices 0, 1 and 2.
        std::string list;
        fs::create_directories(folder_.path() / "Scenes");
        for (const auto& [name, objects] : scenes) {
            list += (list.empty() ? "\"" : ", \"") + name + "\"";
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete before Start reads it. The objects are pasted in unchecked; an empty string
            // gives an empty array.
            std::ofstream(folder_.path() / "Scenes" / (name + ".json"))
                << "{ \"scene\": \"" << name << "\", \"objects\": [" << objects << "] }";
        }
        std::ofstream(folder_.path() / "build.json") << "{ \"scenes\": [" << list << "] }";
        Start(folder_.path(), first);
    }
    std::string SceneName() const { return run.scene()->name(); }
    engine::SceneObject* Find(const std::string& path) const { return run.scene()->Find(path); }

    engine::LogCapture log;  // before the runner, so that it hears everything the scenes say
    // Destroyed before the log above, which therefore also outlives the scene's teardown.
    engine::HeadlessRunner run;

private:
    yw_test::TempFolder folder_{"yw-flow"};
};

TEST_F(SceneFlow, TheSplashAsksForTheNextSceneInTheFrameItsTimeIsUpAndNotBefore) {
    Start(kFlowContent, "FlowSplash");
    // Scheduled in the first frame, 3 s ahead: twelve frames later, the thirteenth.
    run.StepFrames(12);
    EXPECT_EQ(SceneName(), "FlowSplash");
    run.Step();
    // The scene asked for during a frame is already the running one when Step returns.
    EXPECT_EQ(SceneName(), "FlowMenu");
    EXPECT_EQ(run.scene()->build_index(), 1);
    EXPECT_THAT(Lines(log), IsEmpty());
}

TEST_F(SceneFlow, TheSplashsScheduledCallGoesWithItsObject) {
    Start(kFlowContent, "FlowSplash");
    // One second in: the call is scheduled and has two seconds to go.
    run.StepFrames(4);
    engine::Destroy(Find("/Splash"));
    // Ten more seconds, far past the moment the call was due. Neither a scene change nor a warning
    // may come from the destroyed object.
    run.StepFrames(40);
    EXPECT_EQ(SceneName(), "FlowSplash");
    EXPECT_THAT(Lines(log), IsEmpty());
}

// A scene of a three-scene build list carries one flow component; the table says when, if ever, the
// running scene is replaced and what the log holds then.
struct TimedCase {
    // Also the test's name in the suite, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string first;      // the scene started (A, B or C: build indices 0, 1, 2)
    std::string component;  // on an object of the first scene
    // The delay divided by 0.25 s. The component schedules in its first frame, so a delay of 1.5 s
    // runs out 6 frames later, in the seventh. A delay of 0 still waits for the second frame,
    // hence 1.
    int frames_before;      // frames in which the first scene still runs
    std::string after;      // the scene running after one more frame, and still 20 frames later
    // The entire log expected at the end, in the form Lines gives it.
    std::vector<std::string> log;
};

// GoogleTest finds this through the type's namespace and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const TimedCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneFlowTimed : public SceneFlow, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(SceneFlowTimed, ReplacesTheSceneWhenItsTimeIsUpOrKeepsIt) {
    const TimedCase& c = GetParam();
    // The other scenes stay empty, so nothing in them can move the flow on again once they are
    // reached.
    std::vector<std::pair<std::string, std::string>> scenes = {{"A", ""}, {"B", ""}, {"C", ""}};
    // Bound by reference, because the assignment has to change the list itself.
    for (auto& [name, objects] : scenes)
        if (name == c.first) objects = "{ \"name\": \"Flow\", \"components\": [" + c.component + "] }";
    StartWritten(scenes, c.first);
    run.StepFrames(c.frames_before);
    // Catches a change that comes too early; the single step after it catches one that comes too
    // late.
    EXPECT_EQ(SceneName(), c.first);
    run.Step();
    EXPECT_EQ(SceneName(), c.after);
    // Five more seconds show that the result lasts: no second change, and a refused load is not
    // tried again, since the log may hold its warning only once.
    run.StepFrames(20);
    EXPECT_EQ(SceneName(), c.after);
    EXPECT_EQ(Lines(log), c.log);
}

// The splash goes to the index after its own, the changer to its sceneNumber. With three scenes
// the last index is 2, so the splash in C asks for 3 and gets a warning while C runs on; the
// changer's 3 and -1 end the same way. The changer acts by itself only with isAutoNext set:
// without it, 80 frames pass the 1 s many times over.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFlowTimed,
    ::testing::Values(
        TimedCase{
            "SplashToTheNextIndex", "B", R"({ "$type": "SplashLoadManager", "_nextTime": 1.5 })", 6, "C", {}},
        TimedCase{"SplashAtOnce", "A", R"({ "$type": "SplashLoadManager" })", 1, "B", {}},
        TimedCase{"SplashOfTheLastScene",
                  "C",
                  R"({ "$type": "SplashLoadManager", "_nextTime": 1 })",
                  4,
                  "C",
                  {"warning: scene 3 cannot be loaded: no such build index"}},
        TimedCase{
            "ChangerByItself",
            "A",
            R"({ "$type": "SceneChangerManager", "sceneNumber": 2, "isAutoNext": true, "autoNextTime": 2 })",
            8,
            "C",
            {}},
        TimedCase{
            "ChangerToItsOwnScene",
            "B",
            R"({ "$type": "SceneChangerManager", "sceneNumber": 1, "isAutoNext": true, "autoNextTime": 30 })",
            120,
            "B",
            {}},
        TimedCase{
            "ChangerNotAutomatic",
            "A",
            R"({ "$type": "SceneChangerManager", "sceneNumber": 2, "isAutoNext": false, "autoNextTime": 1 })",
            80,
            "A",
            {}},
        TimedCase{
            "ChangerPastTheList",
            "A",
            R"({ "$type": "SceneChangerManager", "sceneNumber": 3, "isAutoNext": true, "autoNextTime": 1 })",
            4,
            "A",
            {"warning: scene 3 cannot be loaded: no such build index"}},
        TimedCase{
            "ChangerBelowTheList",
            "B",
            R"({ "$type": "SceneChangerManager", "sceneNumber": -1, "isAutoNext": true, "autoNextTime": 1 })",
            4,
            "B",
            {"warning: scene -1 cannot be loaded: no such build index"}}),
    [](const ::testing::TestParamInfo<TimedCase>& info) { return std::string(info.param.name); });

TEST_F(SceneFlow, ASplashPlayedFromAFileOutsideTheBuildListStays) {
    // Apart from the opened content, so the scene file is in no build list and has no place from
    // which to count to a next scene.
    const yw_test::TempFolder loose("yw-flow-loose");
    const fs::path file = loose.path() / "LooseSplash.json";
    std::ofstream(file) << R"({ "scene": "Loose", "objects": [
        { "name": "Splash", "components": [ { "$type": "SplashLoadManager", "_nextTime": 0.5 } ] } ] })";
    // Opened first so that there is a build list with scenes in it; the splash must stay although
    // there are scenes to go to.
    ASSERT_TRUE(run.OpenContent(kFlowContent));
    engine::Status st = run.LoadSceneFile(file);
    ASSERT_TRUE(st) << st.message();
    // Three seconds, six times the splash's delay.
    run.StepFrames(12);
    EXPECT_EQ(SceneName(), "Loose");
    EXPECT_THAT(Lines(log), IsEmpty());
}

// The menu's buttons, bound in the scene file to the changer's operations by their names.
struct ButtonCase {
    const char* name;
    // In pixels with y counted upwards from the bottom edge, as the runner's pointer takes it.
    engine::Vector2 at;  // the button's centre on the 1280 × 720 screen
    std::string after;
    std::vector<std::string> log;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneFlowMenu : public SceneFlow, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(SceneFlowMenu, AClickedButtonLoadsItsSceneAtTheEndOfTheFrame) {
    const ButtonCase& c = GetParam();
    Start(kFlowContent, "FlowMenu");
    run.StepFrames(40);  // ten seconds: the changer is not automatic
    EXPECT_EQ(SceneName(), "FlowMenu");
    // Queues the press for the frame that follows; the one Step below handles the click and the
    // scene change together.
    run.Click(0, c.at);
    run.Step();
    EXPECT_EQ(SceneName(), c.after);
    EXPECT_EQ(Lines(log), c.log);
}

// The last case clicks at the Play button's height but well to its left, which shows that a click
// needs to hit a button. The shop's index 7 lies past the build list, so the menu stays and a
// warning is logged.
INSTANTIATE_TEST_SUITE_P(
    Buttons, SceneFlowMenu,
    ::testing::Values(ButtonCase{"PlayBySceneNumber", {640, 420}, "FlowLevel", {}},
                      ButtonCase{"SplashByItsValue", {640, 320}, "FlowSplash", {}},
                      ButtonCase{"ShopPastTheList",
                                 {640, 220},
                                 "FlowMenu",
                                 {"warning: scene 7 cannot be loaded: no such build index"}},
                      ButtonCase{"BesideTheButtons", {200, 420}, "FlowMenu", {}}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(SceneFlow, TheLevelHandsOverToTheCarCameraWithTheMissionTextAfterFourSeconds) {
    Start(kFlowContent, "FlowLevel");
    // Find also returns inactive objects, as this one is at the start. The pointers stay good
    // through the test because the level is not replaced.
    engine::SceneObject* car_cam = Find("/CarCam");
    engine::SceneObject* character_cam = Find("/CharacterCam");
    const engine::Text* info = Find("/Canvas/Info")->GetComponent<engine::Text>();
    // Four seconds at 0.25 s a frame; the switch belongs to the seventeenth frame.
    run.StepFrames(16);
    EXPECT_TRUE(character_cam->active_self());
    EXPECT_FALSE(car_cam->active_self());
    // The main camera follows the active state: switching the two objects is enough to hand the
    // view over.
    EXPECT_EQ(engine::Camera::main(), character_cam->GetComponent<engine::Camera>());
    EXPECT_EQ(info->text(), "Level 1");
    run.Step();
    EXPECT_FALSE(character_cam->active_self());
    EXPECT_TRUE(car_cam->active_self());
    EXPECT_EQ(engine::Camera::main(), car_cam->GetComponent<engine::Camera>());
    EXPECT_EQ(info->text(), "Mission1:Go to farm area");
    // Ten more seconds: the hand-over happens once and does not switch back.
    run.StepFrames(40);
    EXPECT_TRUE(car_cam->active_self());
    EXPECT_FALSE(character_cam->active_self());
    // The car on the level buys nothing on its first frame, so it says nothing.
    EXPECT_THAT(Lines(log), IsEmpty());
}

// A level controller with some of its references left out switches what it has and skips the rest.
struct PartsCase {
    const char* name;
    // Pasted straight after the component's type in the JSON, so a value that is not empty has to
    // begin with a comma.
    std::string refs;  // the controller's authored references
    // What the controller is expected to have switched; each part depends only on its own
    // reference.
    bool text_set, car_on, character_off;
};

void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneFlowLevelParts : public SceneFlow, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(SceneFlowLevelParts, SkipsWhatIsMissing) {
    const PartsCase& c = GetParam();
    // The label and both rigs are in the scene in every case. Only the references differ, so a
    // part left alone shows that the controller does not look for it by name.
    StartWritten({{"L", R"(
        { "name": "Canvas", "components": [ { "$type": "RectTransform" }, { "$type": "Canvas" } ],
          "children": [ { "name": "Info", "components": [ { "$type": "RectTransform" },
                                                        { "$type": "Text", "text": "Level" } ] } ] },
        { "name": "CarCam", "active": false }, { "name": "CharacterCam" },
        { "name": "Level", "components": [ { "$type": "LevelController")" +
                            c.refs + R"( } ] })"}},
                 "L");
    // Sixteen frames make the four seconds and the seventeenth does the switch.
    run.StepFrames(17);
    EXPECT_EQ(Find("/Canvas/Info")->GetComponent<engine::Text>()->text(),
              c.text_set ? "Mission1:Go to farm area" : "Level");
    EXPECT_EQ(Find("/CarCam")->active_self(), c.car_on);
    // This rig starts active and the other inactive, hence the negation here alone.
    EXPECT_EQ(Find("/CharacterCam")->active_self(), !c.character_off);
    EXPECT_THAT(Lines(log), IsEmpty());
}

// A reference left out and one written as null must come to the same: nothing is switched and
// nothing is logged.
INSTANTIATE_TEST_SUITE_P(
    Parts, SceneFlowLevelParts,
    ::testing::Values(
        PartsCase{"Nothing", "", false, false, false},
        PartsCase{"OnlyTheLabel", R"(, "infoText": { "ref": "/Canvas/Info" })", true, false, false},
        PartsCase{"OnlyTheRigs",
                  R"(, "CarCam": { "ref": "/CarCam" }, "CharacterCam": { "ref": "/CharacterCam" })", false,
                  true, true},
        PartsCase{"ExplicitNulls", R"(, "infoText": null, "CarCam": null, "CharacterCam": null)", false,
                  false, false}),
    [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

TEST_F(SceneFlow, ALevelControllerWhoseRigsAreGoneBeforeItsTimeSkipsThem) {
    StartWritten({{"L", R"(
        { "name": "CarCam", "active": false }, { "name": "CharacterCam" },
        { "name": "Level", "components": [ { "$type": "LevelController",
            "CarCam": { "ref": "/CarCam" }, "CharacterCam": { "ref": "/CharacterCam" } } ] })"}},
                 "L");
    // Two seconds, half of the controller's wait: the references are set and the switch is still
    // to come.
    run.StepFrames(8);
    engine::Destroy(Find("/CarCam"));
    engine::Destroy(Find("/CharacterCam"));
    // Twenty frames in all, past the seventeenth in which the switch is due. References that were
    // good at loading must count as missing by then.
    run.StepFrames(12);
    EXPECT_EQ(Find("/CarCam"), nullptr);
    EXPECT_EQ(Find("/CharacterCam"), nullptr);
    EXPECT_THAT(Lines(log), IsEmpty());
}

// The pointer followers, with the left button held through scripted input.
class SceneFlowPointer : public SceneFlow {
protected:
    engine::Vector3 PositionOf(const std::string& path) const { return Find(path)->transform().position(); }
};

// Compares each axis by itself with a tolerance of 0.001. A NaN fails, as any comparison with it
// is false.
MATCHER_P(Near, expected, "") {
    return std::abs(arg.x - expected.x) < 1e-3f && std::abs(arg.y - expected.y) < 1e-3f &&
           std::abs(arg.z - expected.z) < 1e-3f;
}

TEST_F(SceneFlowPointer, MouseFollowGoesToTheCamerasPointWithAPerspectiveCamera) {
    // The MainCamera tag is what makes this camera the one the follower uses.
    StartWritten({{"P", R"(
        { "name": "Eye", "tag": "MainCamera", "position": [2, 3, -10], "components": [ { "$type": "Camera" } ] },
        { "name": "Follower", "position": [-1, -1, 0], "components": [ { "$type": "MouseFollow" } ] })"}},
                 "P");
    run.Pointer({100, 600});
    run.StepFrames(2);
    EXPECT_THAT(PositionOf("/Follower"), Near(engine::Vector3{-1, -1, 0}));  // the button is up
    run.MouseDown(0);
    run.Step();
    // At a depth of 0 a perspective camera's point is the camera itself, wherever the pointer is.
    EXPECT_THAT(PositionOf("/Follower"), Near(engine::Vector3{2, 3, 10}));
    run.MouseUp(0);
    // The camera moves while the button is up, so the follower must keep the point it took last
    // instead of trailing the camera.
    Find("/Eye")->transform().SetPosition({5, 5, -10});
    run.StepFrames(2);
    EXPECT_THAT(PositionOf("/Follower"), Near(engine::Vector3{2, 3, 10}));
}

TEST_F(SceneFlowPointer, MouseFollowGoesUnderThePointerWithAnOrthographicCamera) {
    StartWritten({{"P", R"(
        { "name": "Eye", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "$type": "Camera", "orthographic": true, "orthographic_size": 5 } ] },
        { "name": "Follower", "components": [ { "$type": "MouseFollow" } ] })"}},
                 "P");
    // 720 pixels show 10 units: 72 pixels a unit, from the screen's centre.
    run.Pointer({640 + 144, 360 + 72});
    // 144 pixels to the right and 72 up, at 72 pixels a unit, make the point (2, 1).
    run.MouseDown(0);
    run.Step();
    EXPECT_THAT(PositionOf("/Follower"), Near(engine::Vector3{2, 1, 10}));
    // The button is still held, so moving the pointer is enough: 72 pixels left of the centre is x
    // = -1, at the centre's height.
    run.Pointer({640 - 72, 360});
    run.Step();
    EXPECT_THAT(PositionOf("/Follower"), Near(engine::Vector3{-1, 0, 10}));
}

// The ground box is 0.2 high and centred at -0.1, so its upper face lies at y = 0. The camera
// stands 5 above it and looks down by 20 degrees; the marker starts on the ground at z = 5.
constexpr const char* kGroundScene = R"(
    { "name": "Ground", "components": [ { "$type": "BoxCollider", "size": [20, 0.2, 20], "center": [0, -0.1, 0] } ] },
    { "name": "Eye", "tag": "MainCamera", "position": [0, 5, -10], "rotation": { "euler": [20, 0, 0] },
      "components": [ { "$type": "Camera" } ] },
    { "name": "Marker", "position": [0, 0, 5], "components": [ { "$type": "MouseFollow3D" } ] })";

TEST_F(SceneFlowPointer, MouseFollow3DMovesToWhereThePointerMeetsTheGround) {
    StartWritten({{"G", kGroundScene}}, "G");
    run.Step();
    // On the upper face and well within its 10 units to each side, so the ray has ground to meet
    // there.
    const engine::Vector3 target{1.5f, 0, 2};
    // Projecting the target and pointing at the result makes the test a round trip: the ray
    // through that pixel has to come back to the target, with no pixel numbers to keep in step
    // with the camera.
    const engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint(target);
    run.Pointer({screen.x, screen.y});
    run.Step();
    EXPECT_THAT(PositionOf("/Marker"), Near(engine::Vector3{0, 0, 5}));  // the button is up
    run.MouseDown(0);
    run.Step();
    const engine::Vector3 p = PositionOf("/Marker");
    // A wider tolerance than Near has, for the rounding of going to the screen and back.
    EXPECT_NEAR(p.x, target.x, 0.01f);
    EXPECT_NEAR(p.y, target.y, 0.01f);
    EXPECT_NEAR(p.z, target.z, 0.01f);
}

TEST_F(SceneFlowPointer, MouseFollow3DStaysPutOverTheSkyAndWithoutAMainCamera) {
    StartWritten({{"G", kGroundScene}}, "G");
    run.Pointer({640, 700});  // above the horizon
    run.MouseDown(0);
    // The button is held throughout, so it is only for want of something to hit that the marker
    // stays.
    run.StepFrames(3);
    EXPECT_THAT(PositionOf("/Marker"), Near(engine::Vector3{0, 0, 5}));
    // Without the tag the camera is no main camera: nothing to cast from, even over the ground.
    Find("/Eye")->SetTag("Untagged");
    // Fatal, as the rest of the test means nothing while a main camera remains.
    ASSERT_EQ(engine::Camera::main(), nullptr);
    run.Pointer({640, 100});
    run.StepFrames(3);
    EXPECT_THAT(PositionOf("/Marker"), Near(engine::Vector3{0, 0, 5}));
    EXPECT_THAT(Lines(log), IsEmpty());
}

TEST_F(SceneFlowPointer, MouseFollow3DPassesThroughTheIgnoreRaycastLayer) {
    StartWritten({{"G", kGroundScene}}, "G");
    // Layer 2 is the one that raycasts leave out by default, so the ground is in the ray's way but
    // is not hit.
    Find("/Ground")->SetLayer(2);
    run.Pointer({640, 100});  // over the ground
    run.MouseDown(0);
    run.StepFrames(3);
    EXPECT_THAT(PositionOf("/Marker"), Near(engine::Vector3{0, 0, 5}));
    // Pointer and button stay as they were; only the layer changes, so the move that follows shows
    // the layer was what held the marker back.
    Find("/Ground")->SetLayer(0);
    run.Step();
    // A ray through the screen's centre falls 20 degrees and meets the ground 5 / tan 20°, about
    // 13.7 units ahead of z = -10, at about z = 3.7. The pointer is lower on the screen, so its
    // hit is nearer still and below the marker's 5.
    EXPECT_LT(PositionOf("/Marker").z, 5.0f);
}

TEST_F(SceneFlowPointer, MouseFollowWithoutAMainCameraDoesNothing) {
    // The scene has a camera, but without the MainCamera tag it is not the main one.
    StartWritten({{"P", R"(
        { "name": "Eye", "position": [2, 3, -10], "components": [ { "$type": "Camera" } ] },
        { "name": "Follower", "position": [-1, -1, 0], "components": [ { "$type": "MouseFollow" } ] })"}},
                 "P");
    run.Pointer({100, 600});
    run.MouseDown(0);
    run.StepFrames(3);
    EXPECT_THAT(PositionOf("/Follower"), Near(engine::Vector3{-1, -1, 0}));
}

// The car-customisation stub, its BuyItem reached by buttons bound by the method's name: a CarCustomize
// logs "BuyItem", a Car (which derives from it) logs nothing, on its first frame or when clicked.
TEST_F(SceneFlow, BuyItemLogsForACarCustomizeAndNotForACar) {
    // Both buttons name CarCustomize as their component although the second object holds a Car: a
    // binding by the base type's name finds the derived component.
    StartWritten({{"Shop", R"(
        { "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] },
        { "name": "Customize", "components": [ { "$type": "CarCustomize", "_customizeValue": 3 } ] },
        { "name": "Car", "components": [ { "$type": "Car", "_customizeValue": 5 } ] },
        { "name": "Canvas", "components": [ { "$type": "RectTransform" },
                                            { "$type": "Canvas", "reference_resolution": [1280, 720] } ],
          "children": [
            { "name": "BuyPart", "components": [
                { "$type": "RectTransform", "anchored_position": [-200, 0], "size_delta": [100, 100] },
                { "$type": "Image" },
                { "$type": "Button", "onClick": [ { "target": { "ref": "/Customize" }, "component": "CarCustomize",
                                                    "method": "BuyItem" } ] } ] },
            { "name": "BuyCar", "components": [
                { "$type": "RectTransform", "anchored_position": [200, 0], "size_delta": [100, 100] },
                { "$type": "Image" },
                { "$type": "Button", "onClick": [ { "target": { "ref": "/Car" }, "component": "CarCustomize",
                                                    "method": "BuyItem" } ] } ] } ] })"}},
                 "Shop");
    // Covers the first frame, on which neither component may log.
    run.StepFrames(2);
    EXPECT_THAT(Lines(log), IsEmpty());
    // The canvas is 1280 by 720 with its centre at (640, 360), so the button at -200 is hit at x =
    // 440 and the one at +200 at x = 840.
    run.Click(0, {440, 360});
    run.Step();
    EXPECT_THAT(Lines(log), ElementsAre("BuyItem"));
    run.Click(0, {840, 360});
    run.Step();
    // Still the one line from the first click: the Car added none.
    EXPECT_THAT(Lines(log), ElementsAre("BuyItem"));

    CarCustomize* customize = Find("/Customize")->GetComponent<CarCustomize>();
    // Asking for the base type returns the Car, so its value is read and set through the base's
    // interface.
    CarCustomize* car = Find("/Car")->GetComponent<CarCustomize>();
    EXPECT_EQ(customize->CustomizeValue(), 3);
    EXPECT_EQ(car->CustomizeValue(), 5);
    car->SetCustomizeValue(9);
    EXPECT_EQ(car->_customizeValue, 9);
}

// The components schedule by method name, so the name must be the one registered with the type; a call
// asked for by a wrong name is refused rather than run.
TEST_F(SceneFlow, DelayedCallsFindTheirMethodsByName) {
    StartWritten({{"A", R"({ "name": "Shop", "components": [ { "$type": "CarCustomize" } ] },
                           { "name": "Car", "components": [ { "$type": "Car" } ] })"},
                  {"B", ""}},
                 "A");
    // Runs the first frame before the calls are asked for, so their second is counted from here:
    // four frames of 0.25 s.
    run.Step();
    CarCustomize* customize = Find("/Shop")->GetComponent<CarCustomize>();
    CarCustomize* car = Find("/Car")->GetComponent<CarCustomize>();
    EXPECT_TRUE(customize->Invoke("BuyItem", 1.0f));
    EXPECT_TRUE(car->Invoke("BuyItem", 1.0f));
    // Names are matched with their case, and a refused call is reported by the return value.
    EXPECT_FALSE(customize->Invoke("buyitem", 1.0f));
    // Three quarters of a second: both accepted calls are still waiting.
    run.StepFrames(3);
    EXPECT_THAT(Lines(log), IsEmpty());
    run.Step();
    // The fourth frame brings both calls due. One line is right for two accepted calls, since a
    // Car's BuyItem logs nothing.
    EXPECT_THAT(Lines(log), ElementsAre("BuyItem"));
}

}  // namespace
