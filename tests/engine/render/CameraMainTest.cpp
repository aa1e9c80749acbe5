/*
 * Tests which camera Camera::main() names and what Camera::all_cameras() lists. A camera joins
 * when it first wakes and keeps that place while it is switched off and on; main() gives the
 * earliest one that is live and tagged, and all_cameras() sorts the live ones by depth whatever
 * their tag. Both are asked of the Camera class rather than of a scene, so the tests also check
 * that cameras leave with a destroyed object or a replaced scene. The last test reads cameras from
 * scene text and compares their fields and order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/content/ContentFiles.h"
#include "tests/engine/render/CameraTestScene.h"

namespace engine::testing {
namespace {

using MainCamera = CameraScene;

TEST_F(MainCamera, IsATaggedEnabledCameraOnAnActiveObjectElseNone) {
    struct Case {
        const char* name;
        void (*apply)(Camera&);
        bool is_main;
    };
    const Case cases[] = {
        {"tagged", [](Camera&) {}, true},
        {"untagged", [](Camera& c) { c.object().SetTag("Untagged"); }, false},
        {"other tag", [](Camera& c) { c.object().SetTag("Player"); }, false},
        {"disabled", [](Camera& c) { c.SetEnabled(false); }, false},
        {"object inactive", [](Camera& c) { c.object().SetActive(false); }, false},
        {"parent inactive", [](Camera& c) { c.transform().parent()->object().SetActive(false); }, false},
        {"off and on again",
         [](Camera& c) {
             c.SetEnabled(false);
             c.object().SetActive(false);
             c.object().SetActive(true);
             c.SetEnabled(true);
         },
         true},
    };
    EXPECT_EQ(Camera::main(), nullptr);
    for (const Case& c : cases) {
        // The camera hangs under this object, so the parent case has something to switch off and
        // one Destroy removes both. The side cameras stay from case to case and must not become
        // main either.
        SceneObject& parent = scene().CreateObject("Rig");
        // Another camera, untagged, and a tagged object without one: neither is a main camera.
        MakeCamera("Side", {}, {}, "Untagged");
        scene().CreateObject("Tagged").SetTag(Camera::kMainCameraTag);
        Camera& cam = MakeCamera("Camera", {}, {}, Camera::kMainCameraTag, &parent);
        c.apply(cam);
        EXPECT_EQ(Camera::main(), c.is_main ? &cam : nullptr) << c.name;
        scene().Destroy(parent);
        // Destroy takes effect with the frame, so main() is asked after it.
        runtime_.Frame(0.02f);
        EXPECT_EQ(Camera::main(), nullptr) << c.name << ": destroyed";
    }
}

TEST_F(MainCamera, TheCameraMadeFirstWinsWhereverItSitsInTheHierarchy) {
    SceneObject& first_root = scene().CreateObject("FirstRoot");
    Camera& made_first = MakeCamera("MadeFirst");
    Camera& made_second = MakeCamera("MadeSecond", {}, {}, Camera::kMainCameraTag, &first_root);
    // Hierarchy order would put MadeSecond (under the first root) first.
    EXPECT_EQ(scene().FindFirst<Camera>(), &made_second);
    EXPECT_EQ(Camera::main(), &made_first);

    made_first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &made_second);
    made_first.SetEnabled(true);  // it keeps its place
    EXPECT_EQ(Camera::main(), &made_first);

    // A camera joins when it wakes: one made on an inactive object joins when that is first switched on.
    SceneObject& asleep = scene().CreateObject("Asleep");
    asleep.SetActive(false);
    Camera& woken = asleep.AddComponent<Camera>();
    asleep.SetTag(Camera::kMainCameraTag);
    // Joins before the camera on the sleeping object, although that component was added first.
    Camera& made_last = MakeCamera("MadeLast");
    // The two earlier cameras are taken out so that the answer lies between the last two.
    made_first.object().SetActive(false);
    made_second.SetEnabled(false);
    asleep.SetActive(true);
    EXPECT_EQ(Camera::main(), &made_last);
    made_last.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &woken);

    scene().Destroy(made_last.object());
    // The object comes back after woken woke, yet made_first is main again: switching the object
    // keeps its camera's place, as switching the component does.
    made_first.object().SetActive(true);
    runtime_.Frame(0.02f);
    EXPECT_EQ(Camera::main(), &made_first);
}

TEST_F(MainCamera, AllCamerasAreTheLiveOnesInDrawOrder) {
    Camera& a = MakeCamera("A", {}, {}, "Untagged");
    Camera& b = MakeCamera("B");
    Camera& c = MakeCamera("C", {}, {}, "Untagged");
    Camera& d = MakeCamera("D", {}, {}, "Untagged");
    Camera& off = MakeCamera("Off");
    a.depth = 2;
    b.depth = -1;
    c.depth = 2;
    d.depth = 0;
    off.depth = -5;
    off.SetEnabled(false);
    // Sorted by depth −1, 0, 2, 2, with the tie going to a, made before c. Off has the lowest
    // depth but is disabled, and the untagged ones count.
    EXPECT_EQ(Camera::all_cameras(), (std::vector<Camera*>{&b, &d, &a, &c}));
}

TEST_F(MainCamera, GoesWithItsScene) {
    MakeCamera("Old");
    ASSERT_NE(Camera::main(), nullptr);
    // No frame is run: the old scene's cameras have to be gone as soon as the scene is replaced.
    runtime_.SetScene(std::make_unique<Scene>("Next"));
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_TRUE(Camera::all_cameras().empty());
    Camera& next = MakeCamera("New");
    EXPECT_EQ(Camera::main(), &next);
}

TEST_F(MainCamera, ContentFilesAuthorCamerasAndTheFirstInTheFileIsMain) {
    auto loaded = LoadSceneText(R"({"objects": [
        {"name": "Rig", "children": [
            {"name": "Eye", "tag": "MainCamera", "position": [0, 10, -10], "rotation": {"euler": [45, 0, 0]},
             "components": [{"$type": "Camera", "field_of_view": 40, "near_clip_plane": 0.5,
                             "far_clip_plane": 200, "depth": -1, "clear_color": "#336699",
                             "culling_mask": [0, 5], "rect": {"x": 0.5, "width": 0.5}}]}]},
        {"name": "Map", "tag": "MainCamera", "components": [
            {"$type": "Camera", "orthographic": true, "orthographic_size": 12}]},
        {"name": "Plain", "components": [{"$type": "Camera"}]}]})",
                                "cameras");
    ASSERT_TRUE(loaded) << loaded.message();
    runtime_.SetScene(std::move(loaded).value());
    Camera* eye = scene().Find("/Rig/Eye")->GetComponent<Camera>();
    ASSERT_NE(eye, nullptr);
    // Eye is nested and Map is a root, but Eye stands earlier in the text.
    EXPECT_EQ(Camera::main(), eye);
    EXPECT_EQ(eye->field_of_view, 40);
    EXPECT_FALSE(eye->orthographic);
    EXPECT_EQ(eye->near_clip_plane, 0.5f);
    EXPECT_EQ(eye->far_clip_plane, 200);
    EXPECT_EQ(eye->depth, -1);
    EXPECT_FLOAT_EQ(eye->clear_color.b, 0x99 / 255.0f);
    // Layers 0 and 5 become bits 0 and 5: 1 + 32 = 33.
    EXPECT_EQ(eye->culling_mask.value, 0b100001u);
    EXPECT_EQ(eye->rect, (Rect{0.5f, 0, 0.5f, 1}));  // unwritten keys keep the default's values
    // The viewport covers x from 400 to 800 and the full height, so its centre is pixel (600,
    // 300). The ray there is the forward axis, pitched 45 degrees down: y = −sin 45° = −0.707.
    EXPECT_NEAR(eye->ScreenPointToRay({600, 300, 0}).direction.y, -std::sqrt(0.5f), 1e-5f);

    const Camera* map = scene().Find("/Map")->GetComponent<Camera>();
    EXPECT_TRUE(map->orthographic);
    EXPECT_EQ(map->orthographic_size, 12);

    const Camera* plain = scene().Find("/Plain")->GetComponent<Camera>();
    // No field was written for this camera, so these are the type's defaults.
    EXPECT_EQ(plain->field_of_view, 60);
    EXPECT_FALSE(plain->orthographic);
    EXPECT_EQ(plain->orthographic_size, 5);
    EXPECT_EQ(plain->near_clip_plane, 0.3f);
    EXPECT_EQ(plain->far_clip_plane, 1000);
    EXPECT_EQ(plain->depth, 0);
    EXPECT_EQ(plain->culling_mask, LayerMask::Everything());
    EXPECT_EQ(plain->rect, (Rect{0, 0, 1, 1}));

    // A copy carries the authored fields and joins after the cameras already there.
    SceneObject& copy = scene().Instantiate(*scene().Find("/Rig/Eye"));
    EXPECT_EQ(copy.GetComponent<Camera>()->field_of_view, 40);
    EXPECT_EQ(copy.GetComponent<Camera>()->rect, eye->rect);
    EXPECT_EQ(Camera::all_cameras().size(), 4u);
    eye->SetEnabled(false);
    EXPECT_EQ(Camera::main(), map);

    auto bad = LoadSceneText(R"({"objects": [{"components": [{"$type": "Camera", "rect": {"x": "left"}}]}]})",
                             "bad");
    ASSERT_FALSE(bad);
    // The error names the place as a path: first object, first component, then the key inside
    // rect.
    EXPECT_NE(bad.message().find("/objects/0/components/0/rect/x"), std::string::npos) << bad.message();
}

}  // namespace
}  // namespace engine::testing
