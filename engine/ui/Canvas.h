#pragma once
// The root of a UI tree, drawn over the screen. Its units are scaled from a reference resolution to
// the screen: scale = exp(lerp(log(w / rw), log(h / rh), match)), so match 0 follows the width and 1
// the height. (Only the screen overlay is built; a canvas drawn by a camera is not.)
#include "engine/core/Registry.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas : public Component {
public:
    /// Authored: false keeps `scale_factor` whatever the screen.
    bool scale_with_screen_size() const { return scale_with_screen_size_; }
    void SetScaleWithScreenSize(bool on);
    Vector2 reference_resolution() const { return reference_resolution_; }
    void SetReferenceResolution(Vector2 r);
    float match() const { return match_; }
    void SetMatch(float m);
    float scale_factor() const { return scale_factor_; }
    void SetScaleFactor(float s);
    /// Authored: a canvas of a higher order draws, and is hit, in front.
    int sort_order = 0;

    /// Pixels per unit for a screen of w × h pixels.
    float ScaleFor(float w, float h) const;

    /// Canvases whose object is active, in the order they were switched on.
    static inline Registry<Canvas> canvas_list;

    void OnEnable() override;
    void OnDisable() override;

private:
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
