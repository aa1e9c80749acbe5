/*
 * Turns script text into a list of timed actions and feeds them to Input as the run's clock
 * reaches them. Parse splits each line into words, checks them against the form its verb needs and
 * passes the finished action to Add, which keeps the list sorted by time. ApplyDue walks that list
 * with next_, the index of the first action not yet applied, and hands each due action to
 * ApplyInput. The first action that fails sets fault_, which stops the walk for good.
 */
#include "engine/headless/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/input/Utf8.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// '\r' counts as a space so that lines ending in "\r\n" parse like those ending in "\n".
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

/// The words of a line up to a comment. A word starting with '"' runs to the next unescaped '"' and
/// may hold spaces and '#'; it keeps its quotes, so that only `text` takes it. nullopt when a quote is
/// left open.
std::optional<std::vector<std::string_view>> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        // '#' opens a comment only where a word would begin; inside a word, as in "a#b", it is an
        // ordinary character.
        if (i == line.size() || line[i] == '#') return out;
        std::size_t j = i;
        if (line[i] == '"') {
            // A backslash skips the character after it, so \" does not close the word. The skip
            // can carry j past the end of the line, which is why the test below is >= and not ==.
            for (++j; j < line.size() && line[j] != '"'; ++j)
                if (line[j] == '\\') ++j;
            if (j >= line.size()) return std::nullopt;
            // The closing quote ends the word even with no space after it: "a"b gives two words,
            // and the word count checks in Parse then refuses the line.
            ++j;
        } else {
            while (j < line.size() && !IsSpace(line[j]))
                ++j;
        }
        out.push_back(line.substr(i, j - i));
        i = j;
    }
}

// The whole word must be a number: "1.5x" stops short of the end and is refused. from_chars also
// reads "inf" and "nan", which the isfinite test keeps out of times and positions.
bool Number(std::string_view s, double& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// "1.0" is refused because reading stops at the point, and a value too large for int comes back as
// an error code.
bool Integer(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool Button(std::string_view s, int& out) {
    return Integer(s, out) && out >= 0 && out < Input::kMouseButtonCount;
}

/// The text of a quoted word, its escapes replaced; a fault says what is wrong with it.
Expected<std::string> Unquote(std::string_view word) {
    // The length test comes first because a lone quote would pass as both the opening and the
    // closing one.
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        return MakeError("expected \"text \\\"...\\\"\" with the text in double quotes");
    const std::string_view body = word.substr(1, word.size() - 2);
    if (!IsValidUtf8(body)) return MakeError("the text is not valid UTF-8");
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            out += body[i];
            continue;
        }
        // A backslash with nothing after it yields '\0', which matches no escape and so ends in
        // the error at the bottom of the loop.
        const char e = ++i < body.size() ? body[i] : '\0';
        if (e == '"' || e == '\\') {
            out += e;
            continue;
        }
        const std::size_t close = body.find('}', i);
        unsigned long code = 0;
        const bool braced = e == 'u' && i + 1 < body.size() && body[i + 1] == '{' &&
                            close != std::string_view::npos && close > i + 2 && close <= i + 8;
        if (braced) {
            auto [p, ec] = std::from_chars(body.data() + i + 2, body.data() + close, code, 16);
            // Refuses digits that are not hexadecimal, values above the last code point, and the
            // surrogates D800 to DFFF, which UTF-8 cannot encode.
            if (ec != std::errc() || p != body.data() + close || code > 0x10FFFF ||
                (code >= 0xD800 && code < 0xE000))
                return MakeError("\\u{...} must hold a Unicode scalar value in hexadecimal");
            AppendUtf8(out, static_cast<char32_t>(code));
            // Leaves i on the closing brace; the loop's own ++i steps over it.
            i = close;
            continue;
        }
        return MakeError("unknown escape in text: only \\\", \\\\ and \\u{HEX} are known");
    }
    return out;
}

}  // namespace

Expected<InputScript> InputScript::Parse(std::string_view text, const std::string& origin) {
    InputScript script;
    int line_no = 0;
    std::size_t start = 0;
    // The last line needs no newline, since a failed find is cut to the text's size. For "a\nb"
    // the lines end at 1 and 3, and start = 4 then ends the loop. A newline at the very end only
    // adds an empty line, which is skipped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        auto fail = [&](const std::string& why) {
            return MakeError(origin + ": line " + std::to_string(line_no) + ": " + why);
        };
        // The words are views into `text`, so whatever an action keeps of them is copied into its
        // own strings.
        const auto words = Words(line);
        if (!words) return fail("text is missing its closing \"");
        const std::vector<std::string_view>& w = *words;
        if (w.empty()) continue;
        InputAction a;
        if (w.size() < 3 || w[0] != "at" || !Number(w[1], a.time) || a.time < 0)
            return fail("expected \"at SECONDS ACTION ...\"");
        const std::string_view verb = w[2];
        // Fills a.key from word i, which must also be the last one. "None" is a valid name but is
        // never down, so pressing it is refused as a mistake.
        auto key = [&](std::size_t i) -> bool {
            if (w.size() != i + 1) return false;
            auto k = KeyFromName(w[i]);
            if (!k || *k == Key::None) return false;
            a.key = *k;
            return true;
        };
        // Fills a.vector from words i and i + 1 and requires that the line ends there, so callers
        // that use it need no length check of their own for the words after i.
        auto vec = [&](std::size_t i) -> bool {
            double x = 0, y = 0;
            if (w.size() != i + 2 || !Number(w[i], x) || !Number(w[i + 1], y)) return false;
            a.vector = {static_cast<float>(x), static_cast<float>(y)};
            return true;
        };
        if (verb == "press" || verb == "release" || verb == "tap") {
            a.kind = verb == "press"     ? InputAction::Kind::Press
                     : verb == "release" ? InputAction::Kind::Release
                                         : InputAction::Kind::Tap;
            if (!key(3)) return fail("expected a key name after \"" + std::string(verb) + "\"");
        } else if (verb == "pointer") {
            a.kind = InputAction::Kind::Pointer;
            if (!vec(3)) return fail("expected \"pointer X Y\"");
        } else if (verb == "scroll") {
            a.kind = InputAction::Kind::Scroll;
            if (!vec(3)) return fail("expected \"scroll X Y\"");
        } else if (verb == "mouse") {
            if (w.size() != 5 || (w[3] != "down" && w[3] != "up") || !Button(w[4], a.button))
                return fail("expected \"mouse down|up BUTTON\" with BUTTON 0, 1 or 2");
            a.kind = w[3] == "down" ? InputAction::Kind::MouseDown : InputAction::Kind::MouseUp;
        } else if (verb == "click" && w.size() == 4 && w[3].starts_with('/')) {
            // This form has to be tested before the general click: "click /Canvas/Panel/OK" makes
            // four words with the time, while "click 0 400 300" makes six. The line is remembered
            // in `where` because an element can only be looked up while the scene runs, long after
            // parsing.
            a.kind = InputAction::Kind::ClickElement;
            a.text = std::string(w[3]);
            a.where = origin + ": line " + std::to_string(line_no);
        } else if (verb == "click") {
            if (w.size() != 6 || !Button(w[3], a.button) || !vec(4))
                return fail("expected \"click BUTTON X Y\"");
            a.kind = InputAction::Kind::Click;
        } else if (verb == "screen") {
            int width = 0, height = 0;
            // Sizes travel in a float vector, which holds whole numbers of this range exactly, so
            // ApplyInput gets the same integers back.
            if (w.size() != 5 || !Integer(w[3], width) || !Integer(w[4], height) || width <= 0 ||
                height <= 0 || width > 65536 || height > 65536)
                return fail("expected \"screen WIDTH HEIGHT\" in whole pixels from 1 to 65536");
            a.kind = InputAction::Kind::Screen;
            a.vector = {static_cast<float>(width), static_cast<float>(height)};
        } else if (verb == "touch") {
            // A missing word becomes an empty one, which matches no known action and leads to the
            // error message instead of a read past the end.
            const std::string_view what = w.size() > 3 ? w[3] : std::string_view();
            const bool known = what == "down" || what == "move" || what == "up" || what == "tap";
            // The finger number shares the `button` field with mouse buttons. All four actions
            // need a position, "up" included, which makes seven words.
            if (!known || w.size() != 7 || !Integer(w[4], a.button) || a.button < 0 || !vec(5))
                return fail("expected \"touch down|move|up|tap FINGER X Y\" with FINGER a number from 0");
            a.kind = what == "down"   ? InputAction::Kind::TouchDown
                     : what == "move" ? InputAction::Kind::TouchMove
                     : what == "up"   ? InputAction::Kind::TouchUp
                                      : InputAction::Kind::TouchTap;
        } else if (verb == "gamepad") {
            const std::string_view what = w.size() > 3 ? w[3] : std::string_view();
            if (what == "stick") {
                const std::string_view side = w.size() > 4 ? w[4] : std::string_view();
                // vec must come before the range tests, as it is what fills a.vector; || stops at
                // the first failure.
                if ((side != "left" && side != "right") || !vec(5) || std::abs(a.vector.x) > 1 ||
                    std::abs(a.vector.y) > 1)
                    return fail("expected \"gamepad stick left|right X Y\" with X and Y in -1 .. 1");
                a.kind = InputAction::Kind::GamepadStick;
                a.stick = side == "left" ? GamepadStick::Left : GamepadStick::Right;
            } else if (what == "press" || what == "release" || what == "tap") {
                const auto button = w.size() == 5 ? GamepadButtonFromName(w[4]) : std::nullopt;
                if (!button)
                    return fail("expected a gamepad button name after \"gamepad " + std::string(what) + "\"");
                a.kind = what == "press"     ? InputAction::Kind::GamepadPress
                         : what == "release" ? InputAction::Kind::GamepadRelease
                                             : InputAction::Kind::GamepadTap;
                a.gamepad_button = *button;
            } else {
                return fail("expected \"gamepad stick|press|release|tap ...\"");
            }
        } else if (verb == "text") {
            if (w.size() != 4) return fail("expected \"text \\\"...\\\"\" with the text in double quotes");
            auto typed = Unquote(w[3]);
            if (!typed) return fail(typed.message());
            a.kind = InputAction::Kind::Text;
            a.text = std::move(typed).value();
        } else {
            return fail("unknown action \"" + std::string(verb) + "\"");
        }
        // Lines may stand in any order of time, since Add sorts each action into place.
        script.Add(std::move(a));
    }
    return script;
}

Expected<InputScript> InputScript::Load(const std::string& file) {
    // Binary mode hands Parse the bytes as they are in the file; the file's name serves as the
    // origin in error messages.
    std::ifstream in(file, std::ios::binary);
    if (!in) return MakeError(file + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return Parse(s.str(), file);
}

// The search starts at next_, so actions already applied keep their places and are not applied
// again. An action whose time has already passed lands among the pending ones and is applied by
// the next ApplyDue. Adding time 1 to pending times 1, 1, 2 puts it third.
void InputScript::Add(InputAction action) {
    // Kept in time order; equal times keep the order they were added in.
    auto it = std::upper_bound(actions_.begin() + static_cast<std::ptrdiff_t>(next_), actions_.end(),
                               action.time, [](double t, const InputAction& a) { return t < a.time; });
    actions_.insert(it, std::move(action));
}

// With the slack, an action at 0.5 is due when now is 0.4999995, as 0.5 is below 0.5000005.
void InputScript::ApplyDue(double now) {
    // A small slack so that "at 0.5" is due in the frame that starts at 0.5 despite float sums.
    while (fault_ && next_ < actions_.size() && actions_[next_].time <= now + 1e-6) {
        // next_ moves on before the action is applied, so an action that fails counts as used up
        // too.
        const InputAction& a = actions_[next_++];
        if (Status st = ApplyInput(a); !st) fault_ = MakeError(a.where + ": " + st.message());
    }
}

namespace {
// Clicks by way of the pointer and the left button, not by calling the element, so the result
// shows only once the next frame reads the input. Each test guards the ones after it, and nothing
// is sent to Input until all of them have passed.
Status ClickElement(const std::string& path) {
    const Scene* scene = ActiveScene();
    SceneObject* o = scene ? scene->Find(path) : nullptr;
    if (!o) return MakeError("click: no object " + path);
    if (!o->active_in_hierarchy()) return MakeError("click: " + path + " is inactive");
    const RectTransform* rt = o->GetComponent<RectTransform>();
    if (!rt) return MakeError("click: " + path + " is not a UI element");
    if (!rt->has_layout()) return MakeError("click: " + path + " has no layout yet");
    if (!EventSystem::PresentIn(*scene)) return MakeError("click: the scene has no event system");
    // The pointer moves first so that the press happens at the element's centre.
    Input::SetPointer(rt->screen_rect().center());
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(0, false);
    return {};
}
}  // namespace

// Only ClickElement can return a failure; the other kinds report to Input and succeed. The switch
// has no default, so a compiler that warns about unhandled enumerators will point out a Kind added
// without a case here.
Status ApplyInput(const InputAction& a) {
    switch (a.kind) {
        case InputAction::Kind::Press:
            Input::SetKey(a.key, true);
            break;
        case InputAction::Kind::Release:
            Input::SetKey(a.key, false);
            break;
        case InputAction::Kind::Tap:
            // Down and up arrive between two frames; Input keeps both edges, so the next frame
            // still sees the key pressed and released.
            Input::SetKey(a.key, true);
            Input::SetKey(a.key, false);
            break;
        case InputAction::Kind::Pointer:
            Input::SetPointer(a.vector);
            break;
        case InputAction::Kind::MouseDown:
            Input::SetMouseButton(a.button, true);
            break;
        case InputAction::Kind::MouseUp:
            Input::SetMouseButton(a.button, false);
            break;
        case InputAction::Kind::Click:
            Input::SetPointer(a.vector);
            Input::SetMouseButton(a.button, true);
            Input::SetMouseButton(a.button, false);
            break;
        case InputAction::Kind::Scroll:
            Input::AddScroll(a.vector);
            break;
        case InputAction::Kind::Screen:
            Input::SetScreenSize(static_cast<int>(a.vector.x), static_cast<int>(a.vector.y));
            break;
        case InputAction::Kind::TouchDown:
            // For touches, `button` holds the finger number.
            Input::TouchDown(a.button, a.vector);
            break;
        case InputAction::Kind::TouchMove:
            Input::TouchMove(a.button, a.vector);
            break;
        case InputAction::Kind::TouchUp:
            Input::TouchUp(a.button, a.vector);
            break;
        case InputAction::Kind::TouchTap:
            Input::TouchDown(a.button, a.vector);
            Input::TouchUp(a.button, a.vector);
            break;
        case InputAction::Kind::GamepadStick:
            Input::SetGamepadStick(a.stick, a.vector);
            break;
        case InputAction::Kind::GamepadPress:
            Input::SetGamepadButton(a.gamepad_button, true);
            break;
        case InputAction::Kind::GamepadRelease:
            Input::SetGamepadButton(a.gamepad_button, false);
            break;
        case InputAction::Kind::GamepadTap:
            Input::SetGamepadButton(a.gamepad_button, true);
            Input::SetGamepadButton(a.gamepad_button, false);
            break;
        case InputAction::Kind::Text:
            Input::AddText(a.text);
            break;
        case InputAction::Kind::ClickElement:
            return ClickElement(a.text);
    }
    return {};
}

}  // namespace engine
