/*
 * Checks the camera's geometry: how pixels, viewport fractions and depths turn into world points
 * and rays, and back. Each test places cameras through MakeCamera, sets their fields, and compares
 * the conversions with values worked out separately, with one another, or with the matrices.
 * Turned cameras and viewports that cover part of the screen matter here, because a swapped axis
 * or a forgotten offset may not show on a centred full-screen view. Screen x and y are pixels from
 * the bottom left, and z is the depth along the forward axis in both projections.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/render/CameraTestScene.h"

namespace engine::testing {
namespace {

using test::VectorNear;

// Pixel coordinates of a point of a normalized rectangle, u and v from −1 (left, bottom) to 1.
Vector3 PixelIn(const Rect& r, float u, float v, float z = 0) {
    // Takes the rectangle's fraction of the 800 × 600 screen, with y counted from the bottom. For
    // {0.25, 0.5, 0.5, 0.25}, u = −1 gives 0.25 × 800 = 200, u = 1 gives 600, and v = 1 gives 0.75
    // × 600 = 450.
    return {(r.x + r.width * (u + 1) / 2) * CameraScene::kWidth,
            (r.y + r.height * (v + 1) / 2) * CameraScene::kHeight, z};
}

using CameraGeometry = CameraScene;

TEST_F(CameraGeometry, RayThroughTheViewportCentreIsTheForwardAxisFromTheNearPlane) {
    struct Case {
        Vector3 position;
        Vector3 euler;
        bool orthographic;
        Rect rect;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, false, {0, 0, 1, 1}},
        {{1, 2, -3}, {35, -120, 15}, false, {0.25f, 0.5f, 0.5f, 0.25f}},
        {{-4, 1, 9}, {-60, 200, 0}, true, {0, 0, 1, 1}},
        {{5, 5, 5}, {10, 45, -30}, true, {0.6f, 0.1f, 0.3f, 0.8f}},
    };
    for (const Case& c : cases) {
        Camera& cam = MakeCamera("Camera", c.position, c.euler);
        cam.orthographic = c.orthographic;
        cam.rect = c.rect;
        // Worked out from the angles alone, so the camera's own transform is not used to check
        // itself.
        const Vector3 forward = Quaternion::Euler(c.euler) * Vector3::Forward();
        const Ray ray = cam.ScreenPointToRay(PixelIn(c.rect, 0, 0));
        EXPECT_TRUE(VectorNear(ray.direction, forward, 1e-5f)) << c.euler;
        // 0.3 is the near plane's default distance, which this test leaves as it is.
        EXPECT_TRUE(VectorNear(ray.origin, c.position + forward * 0.3f, 1e-4f)) << c.euler;
    }
}

TEST_F(CameraGeometry, PerspectiveRaysThroughTheEdgesSpanTheFieldOfViewAndTheViewportsAspect) {
    const Vector3 euler{20, 130, 10};
    const Rect rects[] = {{0, 0, 1, 1}, {0.25f, 0.5f, 0.5f, 0.25f}};  // aspects 4/3 and 8/3
    // The second viewport is 0.5 × 800 by 0.25 × 600, that is 400 × 150 pixels, hence 8/3.
    const float aspects[] = {4.0f / 3.0f, 8.0f / 3.0f};
    for (int i = 0; i < 2; ++i) {
        for (float fov : {60.0f, 90.0f}) {
            Camera& cam = MakeCamera("Camera", {1, 2, 3}, euler);
            cam.field_of_view = fov;
            cam.rect = rects[i];
            EXPECT_FLOAT_EQ(cam.aspect(), aspects[i]);
            // Half the view's height at depth 1: 1 for 90 degrees, about 0.577 for 60.
            const float t = std::tan(fov / 2 * kDeg2Rad);
            for (float u : {-1.0f, 0.0f, 1.0f}) {
                for (float v : {-1.0f, 0.0f, 1.0f}) {
                    const Ray ray = cam.ScreenPointToRay(PixelIn(rects[i], u, v));
                    // In camera space the camera's turn drops out and the ray can be compared with
                    // plain trigonometry. At 90 degrees and aspect 4/3, the middle of the right
                    // edge is (4/3, 0, 1), normalized (0.8, 0, 0.6).
                    const Vector3 local = cam.transform().InverseTransformDirection(ray.direction);
                    const Vector3 expected = Vector3{u * t * aspects[i], v * t, 1}.Normalized();
                    EXPECT_TRUE(VectorNear(local, expected, 1e-5f))
                        << "fov " << fov << " at " << u << ", " << v;
                    EXPECT_NEAR(ray.direction.Length(), 1, 1e-6f);
                }
            }
            // The top edge's middle is half the vertical field of view above the axis.
            const Ray top = cam.ScreenPointToRay(PixelIn(rects[i], 0, 1));
            EXPECT_NEAR(Vector3::Angle(top.direction, cam.transform().forward()), fov / 2, 1e-3f);
        }
    }
}

TEST_F(CameraGeometry, OrthographicRaysAreParallelAndStartAcrossTheViewOnTheNearPlane) {
    for (const Rect rect : {Rect{0, 0, 1, 1}, Rect{0.5f, 0, 0.5f, 0.25f}}) {
        Camera& cam = MakeCamera("Camera", {3, 4, 5}, {30, 60, 0});
        cam.orthographic = true;
        // Half the height of the view, in world units. For the second rectangle the aspect is 400
        // / 150, so the half width is 2.5 × 8/3, about 6.67.
        cam.orthographic_size = 2.5f;
        cam.rect = rect;
        const float aspect = rect.width * kWidth / (rect.height * kHeight);
        const Transform& t = cam.transform();
        for (float u : {-1.0f, 0.0f, 1.0f}) {
            for (float v : {-1.0f, 0.0f, 1.0f}) {
                const Ray ray = cam.ScreenPointToRay(PixelIn(rect, u, v));
                EXPECT_TRUE(VectorNear(ray.direction, t.forward(), 1e-6f));
                const Vector3 origin = t.position() + t.right() * (u * 2.5f * aspect) + t.up() * (v * 2.5f) +
                                       t.forward() * cam.near_clip_plane;
                EXPECT_TRUE(VectorNear(ray.origin, origin, 1e-4f)) << rect << " at " << u << ", " << v;
                // Depth 0 is the camera's own plane, not its position.
                EXPECT_TRUE(VectorNear(cam.ScreenToWorldPoint(PixelIn(rect, u, v)),
                                       origin - t.forward() * cam.near_clip_plane, 1e-4f));
            }
        }
    }
}

TEST_F(CameraGeometry, ScreenPointsAtDepthZeroAreThePerspectiveCamerasPosition) {
    Camera& cam = MakeCamera("Camera", {2, -1, 7}, {15, 75, 5});
    cam.rect = {0.1f, 0.2f, 0.5f, 0.5f};
    // In perspective the offset from the axis grows with depth, so at depth 0 it vanishes for any
    // pixel, in the viewport or, as with (−500, 2000), off the screen.
    for (Vector3 pixel :
         {Vector3{0, 0, 0}, Vector3{400, 300, 0}, Vector3{799, 13, 0}, Vector3{-500, 2000, 0}})
        EXPECT_TRUE(VectorNear(cam.ScreenToWorldPoint(pixel), {2, -1, 7}, 1e-5f)) << pixel;
}

TEST_F(CameraGeometry, WorldPointsGoToTheScreenAndBackOnThePixelsRay) {
    for (bool orthographic : {false, true}) {
        Camera& cam = MakeCamera("Camera", {-3, 2, 1}, {25, -40, 10});
        cam.orthographic = orthographic;
        cam.rect = {0.2f, 0.1f, 0.7f, 0.5f};
        // The viewport spans x from 160 to 720 and y from 60 to 360. Two pixels lie just inside
        // opposite corners and the last lies outside, where the conversions must still agree.
        for (Vector3 screen :
             {Vector3{420, 180, 0.3f}, Vector3{161, 61, 5}, Vector3{719, 359, 40}, Vector3{900, -50, 12}}) {
            const Vector3 world = cam.ScreenToWorldPoint(screen);
            EXPECT_TRUE(VectorNear(cam.WorldToScreenPoint(world), screen, 2e-3f)) << screen;
            // z is the depth along the forward axis, not the distance from the eye.
            EXPECT_NEAR(Vector3::Dot(world - cam.transform().position(), cam.transform().forward()), screen.z,
                        1e-4f);
            const Ray ray = cam.ScreenPointToRay(screen);
            // Compared below with its own projection on the ray, which leaves no sideways part if
            // the point lies on it. This also works at depth 0.3, the near plane, where the vector
            // is about zero and has no direction to normalize.
            const Vector3 along = world - ray.origin;
            EXPECT_TRUE(VectorNear(along, ray.direction * Vector3::Dot(along, ray.direction), 1e-3f))
                << (orthographic ? "orthographic " : "perspective ") << screen;
        }
        // A negative depth is how a caller can tell a point behind the camera.
        const Vector3 behind = cam.transform().position() - cam.transform().forward() * 4;
        EXPECT_NEAR(cam.WorldToScreenPoint(behind).z, -4, 1e-5f);
    }
}

// The render device draws with the matrices and game code converts with the functions: they must
// agree, including which way camera space looks and where the near and far planes land in clip space.
TEST_F(CameraGeometry, MatricesAgreeWithTheConversions) {
    for (bool orthographic : {false, true}) {
        Camera& cam = MakeCamera("Camera", {4, 1, -2}, {-20, 210, 30});
        cam.orthographic = orthographic;
        // The upper half of the screen, so that viewport coordinates and screen fractions differ.
        cam.rect = {0, 0.5f, 1, 0.5f};
        cam.near_clip_plane = 0.5f;
        cam.far_clip_plane = 50;
        const Transform& t = cam.transform();
        const Matrix4x4 view = cam.world_to_camera_matrix();
        const Matrix4x4 view_projection = cam.view_projection_matrix();
        for (Vector3 viewport : {Vector3{0.5f, 0.5f, 3}, Vector3{0, 1, 0.5f}, Vector3{0.9f, 0.2f, 50},
                                 Vector3{0.3f, 0.7f, 17}}) {
            const Vector3 world = cam.ViewportToWorldPoint(viewport);
            EXPECT_TRUE(VectorNear(cam.WorldToViewportPoint(world), viewport, 1e-4f)) << viewport;
            // Camera space looks down its negative z axis, so depth 3 is z = −3.
            EXPECT_NEAR(view.MultiplyPoint(world).z, -viewport.z, 1e-4f);
            const Vector3 ndc = view_projection.MultiplyPoint(world);
            // Clip space runs from −1 to 1 over the viewport, not over the screen: 0.9 across the
            // viewport is 0.8 here.
            EXPECT_NEAR((ndc.x + 1) / 2, viewport.x, 1e-4f) << viewport;
            EXPECT_NEAR((ndc.y + 1) / 2, viewport.y, 1e-4f) << viewport;
        }
        // The near plane lands on −1 and the far plane on 1.
        EXPECT_NEAR(view_projection.MultiplyPoint(t.position() + t.forward() * 0.5f).z, -1, 1e-4f);
        EXPECT_NEAR(view_projection.MultiplyPoint(t.position() + t.forward() * 50).z, 1, 1e-3f);
        const Matrix4x4 round = cam.camera_to_world_matrix() * view;
        for (Vector3 p : {Vector3{1, 2, 3}, Vector3{-7, 0, 0.5f}})
            EXPECT_TRUE(VectorNear(round.MultiplyPoint(p), p, 1e-4f));
    }
}

// Values that would make the projection singular or divide by zero (a field of view of 0 or 180
// degrees, the near plane at the eye, far on near, a view or viewport of no size) still give finite
// matrices and conversions.
TEST_F(CameraGeometry, DegenerateSettingsStayFinite) {
    struct Case {
        const char* name;
        void (*apply)(Camera&);
    };
    const Case cases[] = {
        {"fov 0", [](Camera& c) { c.field_of_view = 0; }},
        {"fov 180", [](Camera& c) { c.field_of_view = 180; }},
        {"near 0", [](Camera& c) { c.near_clip_plane = 0; }},
        {"far on near", [](Camera& c) { c.far_clip_plane = c.near_clip_plane; }},
        {"far before near", [](Camera& c) { c.far_clip_plane = -1; }},
        {"size 0",
         [](Camera& c) {
             // The size counts in an orthographic view, so the case switches to one.
             c.orthographic = true;
             c.orthographic_size = 0;
         }},
        {"ortho far on near",
         [](Camera& c) {
             c.orthographic = true;
             c.far_clip_plane = c.near_clip_plane;
         }},
        {"no width", [](Camera& c) { c.rect.width = 0; }},
        {"no height",
         [](Camera& c) {
             c.rect = {0.5f, 0.5f, 0.5f, 0};
         }},
    };
    auto finite = [](Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (const Case& c : cases) {
        Camera& cam = MakeCamera("Camera", {1, 1, 1}, {10, 20, 0});
        c.apply(cam);
        for (const Matrix4x4& m :
             {cam.projection_matrix(), cam.view_projection_matrix(), cam.projection_matrix().Inverse()})
            for (float e : m.m)
                EXPECT_TRUE(std::isfinite(e)) << c.name << ": " << m;
        const Matrix4x4 inverse = cam.view_projection_matrix().Inverse();
        // A finite matrix may still be singular; the test takes an inverse of zeros as the sign of
        // that.
        EXPECT_FALSE(inverse == Matrix4x4::Zero()) << c.name << ": singular";
        const Ray ray = cam.ScreenPointToRay({100, 500, 0});
        EXPECT_TRUE(finite(ray.origin) && finite(ray.direction)) << c.name << ": " << ray;
        // Rules out a zero direction, which would pass as finite.
        EXPECT_NEAR(ray.direction.Length(), 1, 1e-5f) << c.name;
        EXPECT_TRUE(finite(cam.ScreenToWorldPoint({700, 20, 5}))) << c.name;
        EXPECT_TRUE(finite(cam.WorldToScreenPoint({3, -2, 8}))) << c.name;
        // Level with the camera: no screen position, but no NaN either.
        EXPECT_TRUE(finite(cam.WorldToScreenPoint(cam.transform().position() + cam.transform().right())))
            << c.name;
        // At the eye both the sideways offset and the depth are 0, the 0 / 0 case.
        EXPECT_TRUE(finite(cam.WorldToScreenPoint(cam.transform().position()))) << c.name;
    }
}

}  // namespace
}  // namespace engine::testing
