/*
 * Derives usability and tint afresh on each call, from the button's flags and its place in the
 * hierarchy.
 */
#include "engine/ui/Button.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

bool Button::IsInteractable() const {
    return interactable && enabled() && object().active_in_hierarchy() &&
           CanvasGroup::InteractableAt(object());
}

Color Button::current_tint() const {
    if (!IsInteractable()) return disabled_color;
    // A held button shows this tint only while the pointer stays over it.
    if (pressed_ && hovered_) return pressed_color;
    if (hovered_) return highlighted_color;
    return normal_color;
}

}  // namespace engine
