/*
 * Turns a camera's authored settings into view and projection matrices, and converts points and
 * rays between screen pixels, viewport fractions and the world. The authored lens values pass
 * through view(), which limits them, so the projection and the conversions agree. Screen
 * conversions are viewport conversions with pixel_rect() applied before or after. Cameras join a
 * shared list in Awake and leave it in OnDestroy, and the lookups of the main camera and of all
 * cameras filter that list by whether a camera is active.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// Limits that keep the projection invertible and the conversions finite whatever was authored: a field
// of view of 0 or 180 degrees, a near plane at the eye, far on near, or a view of no height.
constexpr float kMinFieldOfView = 0.01f;
constexpr float kMaxFieldOfView = 179.0f;
constexpr float kMinNearPlane = 1e-4f;
constexpr float kMinDepthRange = 1e-3f;
constexpr float kMinOrthographicSize = 1e-5f;
// The depth a point level with a perspective camera is projected at.
constexpr float kMinProjectedDepth = 1e-7f;
}  // namespace

Camera* Camera::main() {
    // Disabled cameras stay in the list until destroyed, so activity is tested at each lookup.
    return camera_list_.FindFirst(
        [](const Camera* c) { return c->IsActiveAndEnabled() && c->object().CompareTag(kMainCameraTag); });
}

std::vector<Camera*> Camera::all_cameras() {
    std::vector<Camera*> out;
    all_cameras(out);
    return out;
}

void Camera::all_cameras(std::vector<Camera*>& out) {
    // Clearing keeps the capacity, so a caller that reuses its vector avoids new allocations.
    out.clear();
    for (Camera* c : camera_list_)
        if (c->IsActiveAndEnabled()) out.push_back(c);
    // Stable and in place (a stable sort may take a buffer from the heap); there are few cameras.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j)
            std::swap(out[j], out[j - 1]);
}

void Camera::Awake() {
    camera_list_.Add(*this, camera_slot_);
}

void Camera::OnDestroy() {
    camera_list_.Remove(camera_slot_);
}

Rect Camera::pixel_rect() const {
    const auto w = static_cast<float>(Input::ScreenWidth());
    const auto h = static_cast<float>(Input::ScreenHeight());
    // At least one pixel each way, so that aspect() and ScreenToViewportPoint never divide by
    // zero, even with a screen of size 0.
    return {rect.x * w, rect.y * h, std::max(rect.width * w, 1.0f), std::max(rect.height * h, 1.0f)};
}

float Camera::aspect() const {
    const Rect r = pixel_rect();
    return r.width / r.height;
}

// In perspective the half sizes are measured at depth 1, in orthographic they are plain world
// units. A field of view of 60 degrees gives tan(30°), about 0.577, and at 16:9 a half width of
// about 1.026.
Camera::View Camera::view() const {
    View v{};
    const float a = aspect();
    if (orthographic) {
        v.half_height = std::max(orthographic_size, kMinOrthographicSize);
        // Not limited, since an orthographic near plane may lie at or behind the camera.
        v.near_plane = near_clip_plane;
    } else {
        const float fov = std::clamp(field_of_view, kMinFieldOfView, kMaxFieldOfView);
        v.half_height = std::tan(fov * (kPi / 360.0f));
        v.near_plane = std::max(near_clip_plane, kMinNearPlane);
    }
    v.half_width = v.half_height * a;
    // A near plane of 0.3 with a far plane of 0.1 gives a far plane of 0.301.
    v.far_plane = std::max(far_clip_plane, v.near_plane + kMinDepthRange);
    return v;
}

// Maps viewport 0..1 to -1..1 and scales by the half sizes, so 0.5 is the centre. In perspective
// the offset grows with depth: x = 1 with a half width of 1.026 at depth 10 lands at 10.26.
Vector3 Camera::LocalPoint(const View& v, Vector3 viewport, float depth) const {
    const float x = (2 * viewport.x - 1) * v.half_width;
    const float y = (2 * viewport.y - 1) * v.half_height;
    if (orthographic) return {x, y, depth};
    return {x * depth, y * depth, depth};
}

Matrix4x4 Camera::world_to_camera_matrix() const {
    const Transform& t = transform();
    // Undoes position, then rotation, then flips z, because camera space looks down -z while the
    // object's forward is +z. The object's scale is left out.
    return Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::Rotate(t.rotation().Inverse()) *
           Matrix4x4::Translate(-t.position());
}

Matrix4x4 Camera::camera_to_world_matrix() const {
    const Transform& t = transform();
    // The exact inverse of the matrix above: the flip undoes itself and so comes first here.
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::One()) * Matrix4x4::Scale({1, 1, -1});
}

Matrix4x4 Camera::projection_matrix() const {
    const View v = view();
    if (orthographic)
        return Matrix4x4::Ortho(-v.half_width, v.half_width, -v.half_height, v.half_height, v.near_plane,
                                v.far_plane);
    // The clamped field of view, back from the half height it gave.
    const float fov = std::atan(v.half_height) * (360.0f / kPi);
    return Matrix4x4::Perspective(fov, aspect(), v.near_plane, v.far_plane);
}

Matrix4x4 Camera::view_projection_matrix() const {
    // The rightmost matrix applies first: world to camera, then projection.
    return projection_matrix() * world_to_camera_matrix();
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect r = pixel_rect();
    return {(screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect r = pixel_rect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Transform& t = transform();
    return t.position() + t.rotation() * LocalPoint(view(), viewport, viewport.z);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

// The inverse of ViewportToWorldPoint. The returned z is the distance along the camera's forward
// axis and is negative for points behind it, which perspective division also mirrors in x and y;
// callers should check z before using them.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform& t = transform();
    const Vector3 local = t.rotation().Inverse() * (world - t.position());
    const View v = view();
    float x = local.x / v.half_width;
    float y = local.y / v.half_height;
    if (!orthographic) {
        // Only an exact 0 is replaced, to avoid dividing by it.
        const float d = local.z == 0.0f ? kMinProjectedDepth : local.z;
        x /= d;
        y /= d;
    }
    return {(x + 1) / 2, (y + 1) / 2, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// Orthographic rays are parallel and differ in origin; perspective rays fan out from the eye. Both
// start on the near plane, not at the camera's position.
Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    const Transform& t = transform();
    const Quaternion q = t.rotation();
    const View v = view();
    if (orthographic)
        return {t.position() + q * LocalPoint(v, viewport, v.near_plane), q * Vector3::Forward()};
    // The point at depth 1 is also the direction from the eye.
    const Vector3 through = LocalPoint(v, viewport, 1);
    // The point has depth 1, so multiplying by the near distance puts the origin exactly on the
    // near plane.
    return {t.position() + q * (through * v.near_plane), (q * through).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void RegisterCameraTypes() {
    RegisterStruct<Rect>("Rect")
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height);
    RegisterComponent<Camera>("Camera")
        .Field("field_of_view", &Camera::field_of_view)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographic_size", &Camera::orthographic_size)
        .Field("near_clip_plane", &Camera::near_clip_plane)
        .Field("far_clip_plane", &Camera::far_clip_plane)
        .Field("depth", &Camera::depth)
        .Field("clear_color", &Camera::clear_color)
        .Field("culling_mask", &Camera::culling_mask)
        .Field("rect", &Camera::rect);
}

}  // namespace engine
