#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "tests/engine/render/CameraTestScene.h"

namespace engine::testing {
namespace {

class CameraRaycast : public CameraScene {
protected:
    SceneObject& Box(std::string name, Vector3 position, Vector3 size = Vector3::One(), float yaw = 30) {
        SceneObject& o = scene().CreateObject(std::move(name));
        o.transform().SetPosition(position);
        o.transform().SetRotation(Quaternion::Euler(0, yaw, 0));
        BoxCollider& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.Refresh();
        return o;
    }
};

// The pointer ray of game code: the box that a camera shows at a pixel is the one a physics ray
// through that pixel hits.
TEST_F(CameraRaycast, TheRayThroughTheBoxsPixelHitsThatBox) {
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            boxes.push_back(&Box("Box" + std::to_string(i) + std::to_string(j),
                                 {-8.0f + 4 * i, -2.0f + 3 * j, 6.0f + 5 * i}));
    struct Case {
        bool orthographic;
        Rect rect;
    };
    for (const Case& c : {Case{false, {0, 0, 1, 1}}, Case{false, {0.3f, 0.2f, 0.6f, 0.5f}},
                          Case{true, {0, 0, 1, 1}}, Case{true, {0.1f, 0.5f, 0.8f, 0.5f}}}) {
        Camera& cam = MakeCamera("Camera", {0, 6, -12}, {15, 8, 0});
        cam.orthographic = c.orthographic;
        cam.orthographic_size = 9;
        cam.rect = c.rect;
        for (SceneObject* box : boxes) {
            const Vector3 centre = box->transform().position();
            const Vector3 pixel = cam.WorldToScreenPoint(centre);
            ASSERT_TRUE(cam.pixel_rect().Contains({pixel.x, pixel.y}))
                << box->name() << " is off the viewport";
            const Ray ray = cam.ScreenPointToRay(pixel);
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(ray.origin, ray.direction, Physics::kInfinity, hit))
                << box->name() << (c.orthographic ? " orthographic" : " perspective") << " " << c.rect;
            EXPECT_EQ(&hit.collider->object(), box) << (c.orthographic ? "orthographic " : "perspective ")
                                                    << c.rect << ": hit " << hit.collider->object().name();
            EXPECT_TRUE(test::VectorNear(hit.point, ray.GetPoint(hit.distance), 1e-3f));
            // The hit lies on the box's near side, less than a half diagonal from its centre.
            EXPECT_LT(Vector3::Distance(hit.point, centre), 0.87f);
        }
        // Above every box: nothing.
        const Rect r = cam.pixel_rect();
        const Ray sky = cam.ScreenPointToRay({r.x + 1, r.y_max() - 1, 0});
        EXPECT_FALSE(Physics::Raycast(sky.origin, sky.direction, Physics::kInfinity));
        scene().Destroy(cam.object());
        runtime_.Frame(0.02f);
    }
}

// What lies between the eye and the near plane is not drawn, and the pointer does not reach it.
TEST_F(CameraRaycast, TheRayStartsOnTheNearPlane) {
    SceneObject& far_box = Box("Far", {0, 0, 10}, {4, 4, 1}, 0);
    Box("TooNear", {0, 0, 1}, {0.5f, 0.5f, 0.5f}, 0);
    Camera& cam = MakeCamera("Camera");
    cam.near_clip_plane = 2;
    const Ray ray = cam.ScreenPointToRay({kWidth / 2.0f, kHeight / 2.0f, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray.origin, ray.direction, Physics::kInfinity, hit));
    EXPECT_EQ(&hit.collider->object(), &far_box);
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

}  // namespace
}  // namespace engine::testing
