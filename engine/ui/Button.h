#pragma once
// A clickable element. The event system dispatches its click (a press and a release over it) after
// the frame updates; content binds `onClick`, code adds listeners, and the bindings run first.
#include "engine/math/Color.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    Color normal_color = Color::White();
    Color highlighted_color{0.96f, 0.96f, 0.96f, 1};
    Color pressed_color{0.78f, 0.78f, 0.78f, 1};
    Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};

    BoundEvent<Button> onClick;

    /// Whether a click would reach it now: its own flag, enabled on an active object, and every
    /// canvas group above interactable.
    bool IsInteractable() const;
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    /// The tint of its state: disabled, pressed (held while over it), highlighted (under the pointer),
    /// or normal.
    Color current_tint() const;

private:
    friend class EventSystem;
    void Click() { onClick.Invoke(); }
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace engine
