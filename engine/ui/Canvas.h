#pragma once
// The root of a UI tree. A screen overlay is laid out over the whole screen; a camera's canvas in
// that camera's pixel rectangle, and it is hit only inside it. Its units are scaled from a reference
// resolution to the rectangle it is laid out in: scale = exp(lerp(log(w / rw), log(h / rh), match)),
// so match 0 follows the width and 1 the height.
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
public:
    /// Authored. A camera's canvas with no camera, or one whose camera is switched off, is laid out,
    /// hit and drawn as an overlay.
    RenderMode render_mode() const { return render_mode_; }
    void SetRenderMode(RenderMode mode);
    /// Authored as "camera": the camera a ScreenSpaceCamera canvas is drawn by. A change of the
    /// camera, of its rectangle or its enabled state is seen by the next layout.
    Ref<Camera> render_camera;
    /// Authored: how far in front of its camera the canvas is drawn (world units; drawing only).
    float plane_distance = 100;
    /// The camera that draws this canvas now; nullptr for an overlay (or a camera canvas drawn as one).
    Camera* camera() const;
    /// The pixel rectangle the canvas is laid out and hit in: its camera's, or the whole screen of
    /// `screen_width` × `screen_height`.
    Rect LayoutRect(float screen_width, float screen_height) const;

    /// Authored: false keeps `scale_factor` whatever the screen.
    bool scale_with_screen_size() const { return scale_with_screen_size_; }
    void SetScaleWithScreenSize(bool on);
    Vector2 reference_resolution() const { return reference_resolution_; }
    void SetReferenceResolution(Vector2 r);
    float match() const { return match_; }
    void SetMatch(float m);
    float scale_factor() const { return scale_factor_; }
    void SetScaleFactor(float s);
    /// Authored: a canvas of a higher order draws, and is hit, in front of others of its kind (see
    /// EventSystem::RootCanvases).
    int sort_order = 0;

    /// Pixels per unit for a rectangle of w × h pixels.
    float ScaleFor(float w, float h) const;

    /// Canvases whose object is active, in the order they were switched on.
    static inline Registry<Canvas> canvas_list;

    void OnEnable() override;
    void OnDisable() override;

private:
    RenderMode render_mode_ = RenderMode::ScreenSpaceOverlay;
    bool scale_with_screen_size_ = true;
    Vector2 reference_resolution_{800, 600};
    float match_ = 0;
    float scale_factor_ = 1;
    RegistrySlot slot_;
};

/// Fades and switches off a part of a UI tree. Alpha multiplies down the tree and only changes how it
/// looks: whether the part is hit is `blocks_raycasts`, whether its buttons work is `interactable`.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocks_raycasts = true;

    /// The product of the alphas of the enabled groups on `object` and above it (1 with none).
    static float AlphaOf(const SceneObject& object);
    /// False when an enabled group on `object` or above it is not interactable.
    static bool InteractableAt(const SceneObject& object);
    /// False when an enabled group on `object` or above it does not block raycasts.
    static bool BlocksRaycastsAt(const SceneObject& object);
};

}  // namespace engine
