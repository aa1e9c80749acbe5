#pragma once
// The UI's pointer handling and layout. The UI never consumes input: game code reads the same mouse
// buttons as before, and asks IsPointerOverUI itself. Button clicks are dispatched at one point of the
// frame (after the frame updates); layout runs in its own phase after the late updates.
//
// As a component, an event system is what a scene needs for the pointer to reach its UI: without an
// enabled one on an active object, nothing is hovered, pressed or clicked and IsPointerOverUI is
// false. (Layout and drawing do not need it, nor does the Raycast query.)
#include <vector>

#include "engine/core/Registry.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;
class Canvas;
class RectTransform;

class EventSystem : public Component {
public:
    /// Whether `scene` has an enabled event system on an active object.
    static bool PresentIn(const Scene& scene);

    void OnEnable() override;
    void OnDisable() override;

    /// The elements under `screen_point` (pixels, origin bottom-left), front first: a canvas later
    /// in drawing order (RootCanvases), then a later sibling (or a child over its parent), in front. An
    /// element is hit when its object is active now, it has a layout (positions are the last layout's), it
    /// has an enabled Image or Text with raycast_target, no canvas group above it stops raycasts, and the
    /// point is inside its canvas's rectangle (a camera's canvas is hit only in that camera's rectangle).
    static std::vector<RectTransform*> Raycast(const Scene& scene, Vector2 screen_point);
    /// Whether an element of the running scene is under the mouse pointer (false when the scene has no
    /// event system).
    static bool IsPointerOverUI();

    /// The click phase: hover, press and release of the left button against the frontmost element's
    /// button; a press and a release over the same button is one click. Nothing without an event
    /// system in the scene.
    static void Dispatch(Scene& scene);
    /// The layout phase; it does nothing when no element, canvas or grid changed and the screen
    /// kept its size.
    static void Layout(Scene& scene);
    /// The root canvases of `scene` (enabled, on active objects, with no canvas above them) in drawing
    /// order, into `out` (emptied first; nothing is allocated once its capacity suffices). The
    /// canvases drawn by cameras come first, by their camera's depth and then their sort order; the
    /// overlays after them, by sort order; equal ones in the order they were switched on. The
    /// pointer hits them in the opposite order.
    static void RootCanvases(const Scene& scene, std::vector<Canvas*>& out);
    /// Forgets the pointer state (a new runtime).
    static void Reset();

private:
    static inline Registry<EventSystem> systems_;
    RegistrySlot slot_;
};

}  // namespace engine
