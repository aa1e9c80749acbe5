#pragma once
// A camera: a component that says how the world is seen from its object, through which part of the
// screen, and how screen points and world points map onto each other. The engine is headless: a camera
// only holds what a render device needs (its matrices, viewport, clear colour, culling mask and draw
// order) and answers the conversions game code asks for (the pointer's ray into the world, a world
// point's place on the screen).
//
// The camera stands at its object's position and looks along its forward axis (+z), with its up axis
// up on the screen; the object's scale is ignored. Screen points are pixels with the origin at the
// bottom-left corner of the screen (as Input's pointer); viewport points are the same place in
// normalized coordinates of the camera's own rectangle, (0, 0) at its bottom-left corner and (1, 1) at
// its top-right. In both, z is a depth: the distance in front of the camera along its forward axis.
#include <vector>

#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"

namespace engine {

class Camera : public Component {
public:
    /// The tag of the object whose camera is the main one.
    static constexpr const char* kMainCameraTag = "MainCamera";

    // Authored.
    /// Vertical field of view in degrees (a perspective camera).
    float field_of_view = 60;
    bool orthographic = false;
    /// Half the height of the view in world units (an orthographic camera).
    float orthographic_size = 5;
    float near_clip_plane = 0.3f;
    float far_clip_plane = 1000;
    /// Draw order among cameras: lower first, so a higher one draws over it.
    float depth = 0;
    Color clear_color = Color::Black();
    /// The layers whose objects this camera draws.
    LayerMask culling_mask = LayerMask::Everything();
    /// The part of the screen drawn into, in normalized screen coordinates.
    Rect rect = {0, 0, 1, 1};

    /// Cameras join the list of cameras when they wake, the first time their object is active in a
    /// scene: a scene's own objects when it starts, in hierarchy order (a parent before its children,
    /// siblings in order), and later ones as they are made or first switched on. A camera leaves when it
    /// is destroyed; one switched off and on again keeps its place.
    ///
    /// The main camera is the first camera in that list that is enabled on an active object tagged
    /// "MainCamera", or nullptr. It is looked up on every call, so it never dangles.
    static Camera* main();
    /// The cameras that are enabled on active objects, in draw order: lower depth first, cameras of equal
    /// depth in the order they joined.
    static std::vector<Camera*> all_cameras();
    /// The same into `out` (emptied first): a caller that keeps `out` allocates nothing per frame.
    static void all_cameras(std::vector<Camera*>& out);

    /// The viewport in pixels: `rect` times the screen size. It is never less than one pixel wide or
    /// high, so that the conversions below never divide by zero.
    Rect pixel_rect() const;
    /// Width over height of the viewport in pixels.
    float aspect() const;

    /// World to camera space: right-handed, the camera at the origin looking down −z (the world's
    /// forward flipped), y up. What a render device takes as its view matrix.
    Matrix4x4 world_to_camera_matrix() const;
    Matrix4x4 camera_to_world_matrix() const;
    /// Camera space to clip space (GL conventions, see Matrix4x4), for this camera's aspect.
    Matrix4x4 projection_matrix() const;
    /// projection_matrix() * world_to_camera_matrix(): world to clip space.
    Matrix4x4 view_projection_matrix() const;

    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;

    /// The world point at depth `viewport.z` under the viewport point. A perspective camera gives its
    /// own position at depth 0; an orthographic one the point on its own plane.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// The viewport point of a world point; z is its depth, negative behind the camera. A point level
    /// with a perspective camera (depth 0) has no place on the screen: it maps far outside the viewport,
    /// on the side it lies.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;

    /// The ray through a viewport point (its z is ignored), with a unit direction. It starts on the near
    /// plane, so that it meets only what the camera can show: a perspective ray goes from there away
    /// from the camera's position, an orthographic one along the camera's forward axis.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    void Awake() override;
    void OnDestroy() override;

private:
    // The view as the projection uses it: authored values brought into a range where every
    // conversion stays finite.
    struct View {
        float half_height;  // at depth 1 (perspective) or in world units (orthographic)
        float half_width;
        float near_plane;
        float far_plane;
    };
    View view() const;
    // Camera-local offset (left-handed, +z forward) of the viewport point at depth `depth`.
    Vector3 LocalPoint(const View& v, Vector3 viewport, float depth) const;

    static inline Registry<Camera> camera_list_;
    RegistrySlot camera_slot_;
};

/// Registers Camera (and the Rect it is authored with) for content files. Idempotent.
void RegisterCameraTypes();

}  // namespace engine
