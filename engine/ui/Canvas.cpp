/*
 * Gives a UI tree its pixel rectangle and scale, and combines the canvas groups found from an
 * object up to its root. Each setter stores its value and marks the shared layout dirty, which
 * makes the next layout pass place the elements again. Enabling puts the canvas in the shared list
 * where the event system looks for root canvases.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Canvas::SetRenderMode(RenderMode mode) {
    render_mode_ = mode;
    RectTransform::MarkLayoutDirty();
}

Camera* Canvas::camera() const {
    if (render_mode_ != RenderMode::ScreenSpaceCamera) return nullptr;
    Camera* c = render_camera.get();
    return c && c->enabled() && c->object().active_in_hierarchy() ? c : nullptr;
}

Rect Canvas::LayoutRect(float screen_width, float screen_height) const {
    if (const Camera* c = camera()) return c->pixel_rect();
    return {0, 0, screen_width, screen_height};
}

void Canvas::SetScaleWithScreenSize(bool on) {
    scale_with_screen_size_ = on;
    RectTransform::MarkLayoutDirty();
}
void Canvas::SetReferenceResolution(Vector2 r) {
    reference_resolution_ = r;
    RectTransform::MarkLayoutDirty();
}
void Canvas::SetMatch(float m) {
    match_ = m;
    RectTransform::MarkLayoutDirty();
}
void Canvas::SetScaleFactor(float s) {
    scale_factor_ = s;
    RectTransform::MarkLayoutDirty();
}

float Canvas::ScaleFor(float w, float h) const {
    if (!scale_with_screen_size_) return scale_factor_ > 0 ? scale_factor_ : 1;
    const float rw = reference_resolution_.x;
    const float rh = reference_resolution_.y;
    // A reference side that is not positive cannot scale: keep one pixel per unit.
    if (!(rw > 0) || !(rh > 0) || !(w > 0) || !(h > 0)) return 1;
    // The match is held to 0…1, so the scale stays between the two side ratios. With an 800 × 600
    // reference, a 1600 × 600 rectangle and match 0.5, the ratios 2 and 1 blend to about 1.41.
    const float m = std::fmin(std::fmax(match_, 0.0f), 1.0f);
    const float lw = std::log(w / rw);
    const float lh = std::log(h / rh);
    return std::exp(lw + (lh - lw) * m);
}

void Canvas::OnEnable() {
    canvas_list.Add(*this, slot_);
    RectTransform::MarkLayoutDirty();
}

void Canvas::OnDisable() {
    canvas_list.Remove(slot_);
    RectTransform::MarkLayoutDirty();
}

namespace {
// Walks from the object itself to the root and stops at the first enabled group that `f` refuses;
// disabled groups count as absent.
template <class F>
bool AllGroups(const SceneObject& object, F&& f) {
    for (const SceneObject* o = &object; o; o = o->parent()) {
        const CanvasGroup* g = o->GetComponent<CanvasGroup>();
        if (g && g->enabled() && !f(*g)) return false;
    }
    return true;
}
}  // namespace

float CanvasGroup::AlphaOf(const SceneObject& object) {
    float a = 1;
    AllGroups(object, [&](const CanvasGroup& g) {
        a *= g.alpha;
        // Returning true keeps the walk going, so the product takes in the groups up to the root.
        return true;
    });
    return a;
}

bool CanvasGroup::InteractableAt(const SceneObject& object) {
    return AllGroups(object, [](const CanvasGroup& g) { return g.interactable; });
}

bool CanvasGroup::BlocksRaycastsAt(const SceneObject& object) {
    return AllGroups(object, [](const CanvasGroup& g) { return g.blocks_raycasts; });
}

}  // namespace engine
