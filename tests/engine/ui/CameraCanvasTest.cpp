/*
 * Checks canvases that are drawn through a camera: they take the camera's part of the screen as
 * their layout area and as the limit of what can be hit, and act as full-screen overlays when the
 * camera can't be used. The fixture builds a camera and a canvas bound to it, and elements are
 * then put on the canvas. Changes to cameras and elements show in the rectangles after the next
 * Frame(), so a test edits, runs a frame, then reads screen_rect() and TopAt(). The last case
 * takes the same path from a JSON scene through a HeadlessRunner instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/headless/HeadlessRunner.h"
#include "engine/render/Camera.h"
#include "tests/engine/ui/UiKit.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

class CameraCanvasTest : public UiTest {
protected:
    // The viewport is given in fractions of the screen: {0.5, 0, 0.5, 1} on 1280 × 720 becomes x
    // 640, y 0, 640 wide, 720 high.
    Camera& MakeCamera(const std::string& name, Rect viewport) {
        Camera& cam = scene().CreateObject(name).AddComponent<Camera>();
        cam.rect = viewport;
        return cam;
    }
    // The 640 × 720 reference equals half of a 1280 × 720 screen, so a canvas on a half-width
    // camera has scale 1 and expected pixels can be read straight from the units.
    Canvas& MakeCameraCanvas(const std::string& name, Camera& cam) {
        Canvas& canvas = MakeCanvas(name, {640, 720});
        canvas.SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas.render_camera = &cam;
        return canvas;
    }
};

TEST_F(CameraCanvasTest, ACameraCanvasIsLaidOutAndHitOnlyInItsCamerasRectangle) {
    Camera& cam = MakeCamera("Cam", {0.5f, 0, 0.5f, 1});
    Canvas& canvas = MakeCameraCanvas("Canvas", cam);
    // Anchored to the bottom-left corner, 20 units in; and one that reaches past the left edge.
    RectTransform& corner = MakeElement("Corner", canvas.object(), {20, 20}, {100, 50});
    // With both anchors and the pivot at zero, the position is the offset of the element's own
    // bottom-left corner from the canvas's: 640 + 20 = 660 across, 20 up.
    corner.SetAnchorMin({0, 0});
    corner.SetAnchorMax({0, 0});
    corner.SetPivot({0, 0});
    RectTransform& wide = MakeElement("Wide", canvas.object(), {0, 0}, {1000, 100});
    Frame();
    EXPECT_EQ(canvas.camera(), &cam);
    // The right half, 640 × 720 pixels, over a 640 × 720 reference: one pixel a unit.
    EXPECT_EQ(canvas.object().GetComponent<RectTransform>()->screen_rect(), (Rect{640, 0, 640, 720}));
    EXPECT_EQ(corner.screen_rect(), (Rect{660, 20, 100, 50}));
    // Centred on the canvas, whose middle is (960, 360): 960 − 500 = 460 and 360 − 50 = 310. It
    // therefore starts 180 pixels left of the canvas edge at 640.
    EXPECT_EQ(wide.screen_rect(), (Rect{460, 310, 1000, 100}));
    EXPECT_EQ(TopAt({700, 40}), &corner);
    EXPECT_EQ(TopAt({1000, 360}), &wide);
    EXPECT_EQ(TopAt({600, 360}), nullptr) << "the wide element reaches here, its canvas does not";
    EXPECT_EQ(TopAt({100, 40}), nullptr);

    // The camera's rectangle changes and no element does: the next layout follows it, at the scale of
    // the camera's pixel size.
    cam.rect = {0, 0, 0.25f, 0.5f};
    Frame();
    // A quarter of 1280 is 320 and half of 720 is 360; 320 / 640 and 360 / 720 both give 0.5, so
    // matching on width or on height makes no difference.
    EXPECT_FLOAT_EQ(canvas.ScaleFor(320, 360), 0.5f);
    EXPECT_EQ(corner.screen_rect(), (Rect{10, 10, 50, 25}));
    EXPECT_EQ(TopAt({20, 20}), &corner);
}

TEST_F(CameraCanvasTest, WithoutAWorkingCameraACameraCanvasIsAnOverlay) {
    Camera& cam = MakeCamera("Cam", {0.5f, 0, 0.5f, 1});
    Canvas& canvas = MakeCameraCanvas("Canvas", cam);
    RectTransform& corner = MakeElement("Corner", canvas.object(), {0, 0}, {100, 50});
    corner.SetAnchorMin({0, 0});
    corner.SetAnchorMax({0, 0});
    corner.SetPivot({0, 0});
    Frame();
    EXPECT_FLOAT_EQ(corner.screen_rect().x, 640);
    // The canvas keeps its render mode and its render_camera here; what camera() returns changes
    // because the camera component is off, and switching it back on brings the old layout back.
    cam.SetEnabled(false);
    Frame();
    EXPECT_EQ(canvas.camera(), nullptr);
    EXPECT_FLOAT_EQ(corner.screen_rect().x, 0) << "laid out over the whole screen";
    // 1280 × 720 over 640 × 720, matched on the width: two pixels a unit.
    EXPECT_FLOAT_EQ(corner.screen_rect().width, 200);
    EXPECT_EQ(TopAt({10, 10}), &corner);
    cam.SetEnabled(true);
    Frame();
    EXPECT_FLOAT_EQ(corner.screen_rect().x, 640);
    scene().Destroy(cam.object());
    Frame();
    Frame();
    // The test has not cleared render_camera yet, so this null comes from the camera's destruction
    // and not from an assignment.
    EXPECT_EQ(canvas.camera(), nullptr);
    EXPECT_FLOAT_EQ(corner.screen_rect().x, 0) << "a destroyed camera";
    canvas.render_camera = nullptr;
    canvas.SetRenderMode(RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(canvas.camera(), nullptr);
}

TEST_F(CameraCanvasTest, RootCanvasesComeInDrawingOrderIntoTheCallersVector) {
    Camera& back = MakeCamera("Back", {0, 0, 1, 1});
    back.depth = -1;
    Camera& front = MakeCamera("Front", {0, 0, 1, 1});
    front.depth = 2;
    Canvas& overlay_high = MakeCanvas("OverlayHigh");
    // Sort orders are chosen to work against the expected grouping: OnFront gets 10, above either
    // overlay, and must still be drawn behind both of them.
    overlay_high.sort_order = 5;
    Canvas& overlay_low = MakeCanvas("OverlayLow");
    Canvas& on_front = MakeCameraCanvas("OnFront", front);
    on_front.sort_order = 10;
    Canvas& on_back = MakeCameraCanvas("OnBack", back);
    Canvas& on_back_too = MakeCameraCanvas("OnBackToo", back);
    Canvas& nested = MakeCanvas("Nested");
    // Once it has a canvas above it, this one is no root, so it must be missing from the list
    // below.
    nested.object().SetParent(&overlay_low.object());
    // Everything overlapping at the centre: the front of the drawing order is hit first.
    for (Canvas* c : {&overlay_high, &overlay_low, &on_front, &on_back, &on_back_too})
        MakeElement("Panel", c->object(), {0, 0}, {100, 100});
    Frame();
    std::vector<Canvas*> roots;
    // Room for eight pointers is more than the five roots need, so filling the vector in place
    // never reallocates. The unchanged data() then shows that the caller's buffer was reused and
    // not replaced by a new one.
    roots.reserve(8);
    Canvas* const* const data = roots.data();
    EventSystem::RootCanvases(scene(), roots);
    // Back to front: camera canvases by camera depth (−1 before 2), then overlays by sort order.
    // The two canvases on the back camera tie and stay in the order they were made.
    EXPECT_EQ(roots, (std::vector<Canvas*>{&on_back, &on_back_too, &on_front, &overlay_low, &overlay_high}));
    EXPECT_EQ(roots.data(), data);
    const auto hits = EventSystem::Raycast(scene(), {640, 360});
    ASSERT_EQ(hits.size(), 5u);
    // A hit is a panel, and each panel is a direct child of its canvas, so the parent tells which
    // canvas it belongs to. Hits run front to back, the reverse of the root list.
    EXPECT_EQ(hits.front()->object().parent(), &overlay_high.object());
    EXPECT_EQ(hits.back()->object().parent(), &on_back.object());
}

TEST(CameraCanvasContent, TheCameraIsNamedByItsObjectsPath) {
    yw_test::TempFolder folder{"yw-camera-canvas"};
    std::ofstream(folder.path() / "Hud.json") << R"({
  "scene": "Hud",
  "objects": [
    { "name": "Canvas",
      "components": [ { "$type": "RectTransform" },
                      { "$type": "Canvas", "render_mode": "ScreenSpaceCamera", "camera": { "ref": "/Rig/Cam" },
                        "plane_distance": 4, "reference_resolution": [640, 720] } ],
      "children": [
        { "name": "Badge",
          "components": [ { "$type": "RectTransform", "anchor_min": [1, 1], "anchor_max": [1, 1],
                            "pivot": [1, 1], "size_delta": [40, 40] },
                          { "$type": "Image" } ] } ] },
    { "name": "Rig", "children": [
        { "name": "Cam", "components": [ { "$type": "Camera",
                                           "rect": { "x": 0, "y": 0, "width": 0.5, "height": 1 } } ] } ] }
  ]
})";
    HeadlessRunner run;
    // EventSystem is used through static calls and not through this runner, so it is reset before
    // the scene is loaded.
    EventSystem::Reset();
    Status st = run.LoadSceneFile(folder.path() / "Hud.json");
    ASSERT_TRUE(st) << st.message();
    run.Step();
    const Canvas& canvas = *run.scene()->Find("/Canvas")->GetComponent<Canvas>();
    EXPECT_EQ(canvas.render_mode(), RenderMode::ScreenSpaceCamera);
    EXPECT_FLOAT_EQ(canvas.plane_distance, 4);
    // The canvas stands before the rig in the file, so its reference points forward to an object
    // described later.
    ASSERT_EQ(canvas.camera(), run.scene()->Find("/Rig/Cam")->GetComponent<Camera>());
    // The top-right corner of the left half of the runner's screen.
    const Rect badge = run.scene()->Find("/Canvas/Badge")->GetComponent<RectTransform>()->screen_rect();
    const float half = Input::ScreenWidth() / 2.0f;
    // The camera covers half the screen's width, and the width sets the scale against the 640-unit
    // reference. On a 1280-wide screen half is 640, the scale is 1 and the badge spans 600 to 640.
    const float scale = half / 640;
    EXPECT_FLOAT_EQ(badge.x_max(), half);
    EXPECT_FLOAT_EQ(badge.y_max(), static_cast<float>(Input::ScreenHeight()));
    EXPECT_FLOAT_EQ(badge.width, 40 * scale);
}

}  // namespace
}  // namespace engine::testing
