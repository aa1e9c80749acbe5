#pragma once
// The UI's pointer handling and layout. The UI never consumes input: game code reads the same mouse
// buttons as before, and asks IsPointerOverUI itself. Button clicks are dispatched at one point of the
// frame (after the frame updates); layout runs in its own phase after the late updates.
#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

class Scene;
class RectTransform;

class EventSystem {
public:
    /// The elements under `screen_point` (pixels, origin bottom-left), front first: a higher canvas
    /// sort order, then a later sibling (or a child over its parent), in front. An element is hit when
    /// its object is active now, it has a layout (positions are the last layout's), it has an enabled
    /// Image with raycast_target, and no canvas group above it stops raycasts.
    static std::vector<RectTransform*> Raycast(const Scene& scene, Vector2 screen_point);
    /// Whether an element of the running scene is under the mouse pointer.
    static bool IsPointerOverUI();

    /// The click phase: hover, press and release of the left button against the frontmost element's
    /// button; a press and a release over the same button is one click.
    static void Dispatch(Scene& scene);
    /// The layout phase; it does nothing when no element, canvas or grid changed and the screen
    /// kept its size.
    static void Layout(Scene& scene);
    /// Forgets the pointer state (a new runtime).
    static void Reset();
};

}  // namespace engine
