#pragma once
// Scripted input for headless runs: what the player does, and when.
//
//   # lines starting with '#' are comments, and so is the rest of a line from a word starting with '#'
//   at 0.5 press E                  key held from 0.5 s
//   at 0.8 release E
//   at 1.0 tap Space                pressed and released before the next frame
//   at 1.0 pointer 400 300          pointer position in pixels (origin bottom-left)
//   at 1.2 mouse down 0             mouse button 0, 1 or 2; "mouse up 0" releases it
//   at 1.2 click 0 400 300          pointer moved there, button pressed and released
//   at 1.3 click /Canvas/Panel/OK   a left click at the UI element's centre in the last layout; it goes
//                                   through the event system, so a covered button is not clicked; an
//                                   element that is missing, inactive or not laid out yet stops the run
//   at 2.0 scroll 0 -1              scroll by (x, y)
//   at 0 screen 800 600             screen size in pixels
//   at 2.5 touch down 0 400 300     finger 0 (any number from 0) touches at (400, 300)
//   at 2.6 touch move 0 420 310     ... moves; "touch up 0 420 310" lifts it there
//   at 3.0 touch tap 1 200 100      down and up before the next frame
//   at 3.5 gamepad stick left 0 1   stick left|right at (x, y), each in -1 .. 1
//   at 3.5 gamepad press South      gamepad button held; "release" and "tap" as for keys
//   at 4.0 text "Hello, \"you\""    typed text; \" and \\ escape, \u{E9} is a code point by number
//
// Times are seconds of real time since the run started; an action is applied before the first frame
// that starts at or after its time. Actions with the same time apply in file order.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Expected.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"

namespace engine {

struct InputAction {
    enum class Kind {
        Press,
        Release,
        Tap,
        Pointer,
        MouseDown,
        MouseUp,
        Click,
        Scroll,
        Screen,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchTap,
        GamepadStick,
        GamepadPress,
        GamepadRelease,
        GamepadTap,
        Text,
        ClickElement,
    };
    double time = 0;
    Kind kind = Kind::Press;
    Key key = Key::None;
    int button = 0;  // mouse button, or finger
    Vector2 vector;  // pointer, touch or stick position, scroll, or screen size
    GamepadButton gamepad_button = GamepadButton::South;
    GamepadStick stick = GamepadStick::Left;
    std::string text;   // typed text, or the element's path
    std::string where;  // "ORIGIN: line N", for faults found while the script runs
};

class InputScript {
public:
    /// Parses a script; a fault names its line.
    static Expected<InputScript> Parse(std::string_view text, const std::string& origin = "input script");
    static Expected<InputScript> Load(const std::string& file);

    void Add(InputAction action);
    const std::vector<InputAction>& actions() const { return actions_; }

    /// Applies every action due at `now` that has not been applied yet. An action that cannot be
    /// applied (an element click with nothing to click) becomes the fault, naming its line, and no
    /// further action is applied.
    void ApplyDue(double now);
    bool finished() const { return next_ >= actions_.size(); }
    const Status& fault() const { return fault_; }

private:
    std::vector<InputAction> actions_;
    std::size_t next_ = 0;
    Status fault_;
};

/// Applies one action to the input state; an element click is looked up in the running scene, and
/// why it cannot be made comes back.
Status ApplyInput(const InputAction& action);

}  // namespace engine
