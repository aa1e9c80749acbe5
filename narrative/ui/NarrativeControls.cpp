/*
 * Polls keys, mouse buttons and linked gamepad hooks once per update and raises a signal for each
 * press found. Keyboard and mouse come first, then the arrow direction, then the gamepad hooks, so
 * a switch changed by a listener already affects the later steps of the same update. Directions
 * from letters, arrow keys and gamepad are summed into one vector, whose length drives a latch.
 * The OnPress methods raise the same signals directly, without reading input or touching the
 * latch.
 */
#include "narrative/ui/NarrativeControls.h"

#include <cmath>

namespace Yarnwick {

namespace {
// Key code 0 stands for an unbound key.
bool Pressed(engine::Key key) {
    return key != engine::Key::None && engine::Input::GetKeyDown(key);
}

// Opposite keys held together cancel out, and up is positive y. A diagonal such as right and up
// gives (1, 1), about 1.41 long.
engine::Vector2 Held(engine::Key left, engine::Key right, engine::Key up, engine::Key down) {
    using engine::Input;
    engine::Vector2 v;
    if (Input::GetKey(left)) v.x -= 1;
    if (Input::GetKey(right)) v.x += 1;
    if (Input::GetKey(up)) v.y += 1;
    if (Input::GetKey(down)) v.y -= 1;
    return v;
}
}  // namespace

void NarrativeControls::Awake() {
    _instance = this;
}

void NarrativeControls::Update() {
    // A listener may switch the keyboard off, so it is looked at again before each key.
    if (keyboard_controls && Pressed(talk_key)) onPressTalk.Invoke();
    if (keyboard_controls && Pressed(journal_key)) onPressJournal.Invoke();
    if (keyboard_controls && Pressed(cancel_key)) onPressCancel.Invoke();

    if (mouse_controls && engine::Input::GetMouseButtonDown(0)) onPressTalkMouse.Invoke();
    if (mouse_controls && engine::Input::GetMouseButtonDown(1)) onPressCancelMouse.Invoke();

    if (!keyboard_controls) return;

    const engine::Vector2 v = GetArrowControl();
    const float m = std::sqrt(v.x * v.x + v.y * v.y);
    // One press per push: the direction has to fall back below the threshold before the next counts.
    if (!ui_moved && m > 0.5f) {
        // The latch and the direction are stored before the signal, so a listener that calls
        // GetUIMove gets the new direction.
        ui_moved = true;
        ui_move = v;
        onPressArrow.Invoke(v);
    }
    // Changing direction without letting go raises nothing: from (1, 0) to (1, 1) the length stays
    // above 0.5. A length of exactly 0.5 leaves the latch as it was.
    if (m < 0.5f) ui_moved = false;

    if (!gamepad_linked) return;
    if (gamepad_talk && gamepad_talk()) onPressTalk.Invoke();
    if (gamepad_journal && gamepad_journal()) onPressJournal.Invoke();
    if (gamepad_cancel && gamepad_cancel()) onPressCancel.Invoke();
    gamepad_update.Invoke();
}

engine::Vector2 NarrativeControls::GetArrowControl() const {
    using engine::Key;
    engine::Vector2 v = Held(Key::A, Key::D, Key::W, Key::S);
    const engine::Vector2 arrows = Held(Key::LeftArrow, Key::RightArrow, Key::UpArrow, Key::DownArrow);
    v.x += arrows.x;
    v.y += arrows.y;
    if (gamepad_linked && gamepad_menu) {
        const engine::Vector2 pad = gamepad_menu();
        v.x += pad.x;
        v.y += pad.y;
    }
    return v;
}

void NarrativeControls::OnPressTalk(bool mouse) {
    if (mouse)
        onPressTalkMouse.Invoke();
    else
        onPressTalk.Invoke();
}

void NarrativeControls::OnPressCancel(bool mouse) {
    if (mouse)
        onPressCancelMouse.Invoke();
    else
        onPressCancel.Invoke();
}

void NarrativeControls::OnPressJournal() {
    onPressJournal.Invoke();
}

void NarrativeControls::OnPressArrow(engine::Vector2 arrow) {
    onPressArrow.Invoke(arrow);
}

}  // namespace Yarnwick
