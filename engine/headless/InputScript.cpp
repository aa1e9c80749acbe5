#include "engine/headless/InputScript.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace engine {
namespace {
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool Number(std::string_view s, double& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool Button(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0 && out < Input::kMouseButtonCount;
}
}  // namespace

Expected<InputScript> InputScript::Parse(std::string_view text, const std::string& origin) {
    InputScript script;
    int line_no = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        const auto w = Words(line);
        if (w.empty() || w[0].front() == '#') continue;
        auto fail = [&](const std::string& why) {
            return MakeError(origin + ": line " + std::to_string(line_no) + ": " + why);
        };
        InputAction a;
        if (w.size() < 3 || w[0] != "at" || !Number(w[1], a.time) || a.time < 0)
            return fail("expected \"at SECONDS ACTION ...\"");
        const std::string_view verb = w[2];
        auto key = [&](std::size_t i) -> bool {
            if (w.size() != i + 1) return false;
            auto k = KeyFromName(w[i]);
            if (!k || *k == Key::None) return false;
            a.key = *k;
            return true;
        };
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
        } else if (verb == "click") {
            if (w.size() != 6 || !Button(w[3], a.button) || !vec(4))
                return fail("expected \"click BUTTON X Y\"");
            a.kind = InputAction::Kind::Click;
        } else {
            return fail("unknown action \"" + std::string(verb) + "\"");
        }
        script.Add(a);
    }
    return script;
}

Expected<InputScript> InputScript::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return MakeError(file + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return Parse(s.str(), file);
}

void InputScript::Add(InputAction action) {
    // Kept in time order; equal times keep the order they were added in.
    auto it = std::upper_bound(actions_.begin() + static_cast<std::ptrdiff_t>(next_), actions_.end(),
                               action.time, [](double t, const InputAction& a) { return t < a.time; });
    actions_.insert(it, action);
}

void InputScript::ApplyDue(double now) {
    // A small slack so that "at 0.5" is due in the frame that starts at 0.5 despite float sums.
    while (next_ < actions_.size() && actions_[next_].time <= now + 1e-6)
        ApplyInput(actions_[next_++]);
}

void ApplyInput(const InputAction& a) {
    switch (a.kind) {
        case InputAction::Kind::Press:
            Input::SetKey(a.key, true);
            break;
        case InputAction::Kind::Release:
            Input::SetKey(a.key, false);
            break;
        case InputAction::Kind::Tap:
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
    }
}

}  // namespace engine
