/*
 * Edits UTF-8 text at a caret and mirrors it to a label, showing a placeholder while the text is
 * empty. The caret is a byte offset kept on a code point boundary, while callers see positions in
 * code points. Each frame settles focus first, then applies typed text, then the editing keys, and
 * edits pass through Changed to reach the label and listeners. The caret's rectangle comes from
 * the label's last layout, so it needs a layout pass to have run.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/input/Utf8.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx. Skipping them moves by
// whole code points, which relies on the text having been through Sanitised.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The text as well-formed UTF-8, cut after `limit` code points (no cut when limit ≤ 0).
std::string Sanitised(std::string_view utf8, int limit) {
    std::string out;
    out.reserve(utf8.size());
    int count = 0;
    for (std::size_t i = 0; i < utf8.size() && (limit <= 0 || count < limit); ++count) {
        const Utf8Char c = DecodeUtf8(utf8, i);
        i += c.length;
        AppendUtf8(out, c.code_point);
    }
    return out;
}

int CodePoints(std::string_view utf8) {
    return static_cast<int>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuation(c); }));
}

// UTF-16 units of the text before byte `end`: what the label's layout counts.
std::uint32_t Utf16Units(std::string_view utf8, std::size_t end) {
    std::uint32_t units = 0;
    for (std::size_t i = 0; i < end && i < utf8.size();) {
        const Utf8Char c = DecodeUtf8(utf8, i);
        i += c.length;
        // Code points from 0x10000 up take a surrogate pair in UTF-16: four UTF-8 bytes, two
        // units.
        units += c.code_point >= 0x10000 ? 2 : 1;
    }
    return units;
}

}  // namespace

void InputField::SetTextWithoutNotify(std::string_view utf8) {
    std::string next = Sanitised(utf8, character_limit);
    if (next == text_) return;
    text_ = std::move(next);
    caret_ = std::min(caret_, text_.size());
    // The old offset may fall inside a character of the new text; moving forward puts the caret
    // after that character.
    while (caret_ < text_.size() && IsContinuation(text_[caret_]))
        ++caret_;
    Changed(false);
}

void InputField::SetText(std::string_view utf8) {
    // The copy lets the event fire only when the sanitised text really differs.
    const std::string before = text_;
    SetTextWithoutNotify(utf8);
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::Changed(bool notify) {
    if (Text* label = text_component.get()) label->SetText(text_);
    if (Text* hint = placeholder.get()) hint->SetEnabled(text_.empty());
    // Restarting the blink shows the caret at once after a change.
    blink_time_ = 0;
    if (notify) onValueChanged.Invoke(text_);
}

int InputField::caret_position() const {
    return CodePoints(std::string_view(text_).substr(0, caret_));
}

// A negative position gives the start and one past the end gives the end. In "aé", position 1 is
// byte 1 and position 2 is byte 3.
void InputField::SetCaretPosition(int code_points) {
    std::size_t at = 0;
    for (int n = 0; at < text_.size() && n < code_points; ++n) {
        ++at;
        while (at < text_.size() && IsContinuation(text_[at]))
            ++at;
    }
    caret_ = at;
    blink_time_ = 0;
}

bool InputField::Interactable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAt(object());
}

void InputField::ActivateInputField() {
    if (focused_ || !Interactable()) return;
    focused_ = true;
    caret_ = text_.size();
    blink_time_ = 0;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Focus is cleared before the event, so a listener that deactivates the field again returns at
    // once.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::Awake() {
    // A text authored on the field and one authored on its label agree from the first frame.
    text_ = Sanitised(text_, character_limit);
    caret_ = text_.size();
    Changed(false);
}

// Switching the field off drops focus without raising onEndEdit.
void InputField::OnDisable() {
    focused_ = false;
}

bool InputField::PressedOnMe() const {
    const Scene* s = scene();
    if (!s || !EventSystem::PresentIn(*s)) return false;
    const auto hits = EventSystem::Raycast(*s, Input::MousePosition());
    // Only the frontmost element counts, and a hit on a child such as the label belongs to the
    // nearest field above it.
    return !hits.empty() && hits.front()->object().GetComponentInParent<InputField>() == this;
}

bool InputField::Insert(std::string_view utf8) {
    std::string add;
    const int room = character_limit > 0 ? character_limit - CodePoints(text_) : -1;
    // A full field must leave here, because Sanitised reads a limit of 0 as no limit.
    if (room == 0) return false;
    add = Sanitised(utf8, room);
    if (add.empty()) return false;
    text_.insert(caret_, add);
    caret_ += add.size();
    return true;
}

void InputField::Update() {
    // A field that stops being interactable loses focus silently, before the click below could end
    // the edit with an event.
    if (focused_ && !Interactable()) focused_ = false;
    if (Input::GetMouseButtonDown(0)) {
        if (PressedOnMe())
            ActivateInputField();
        else
            DeactivateInputField();
    }
    if (!focused_) return;
    blink_time_ += Time::UnscaledFrameDuration();
    // Typed text goes in before the keys are read, so a Backspace in the same frame removes the
    // last character just typed.
    if (Insert(Input::TypedText())) Changed(true);
    if (Input::GetKeyDown(Key::Backspace) && caret_ > 0) {
        // Steps back to the character's first byte: in "aé" with the caret at byte 3, `from` goes
        // from 2 to 1 and two bytes are erased.
        std::size_t from = caret_ - 1;
        while (from > 0 && IsContinuation(text_[from]))
            --from;
        text_.erase(from, caret_ - from);
        caret_ = from;
        Changed(true);
    }
    if (Input::GetKeyDown(Key::Delete) && caret_ < text_.size()) {
        std::size_t to = caret_ + 1;
        while (to < text_.size() && IsContinuation(text_[to]))
            ++to;
        text_.erase(caret_, to - caret_);
        Changed(true);
    }
    if (Input::GetKeyDown(Key::LeftArrow)) SetCaretPosition(caret_position() - 1);
    if (Input::GetKeyDown(Key::RightArrow)) SetCaretPosition(caret_position() + 1);
    if (Input::GetKeyDown(Key::Home)) SetCaretPosition(0);
    if (Input::GetKeyDown(Key::End)) caret_ = text_.size();
    // Comes last so that onEndEdit receives the text with this frame's edits in it.
    if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter)) DeactivateInputField();
}

bool InputField::caret_visible() const {
    if (!focused_) return false;
    if (caret_blink_rate <= 0) return true;
    const float period = 1.0f / caret_blink_rate;
    // Shown for the first half of each period: at a rate of 2 the period is 0.5 s, and the caret
    // is visible for 0.25 s.
    return std::fmod(blink_time_, period) < period / 2;
}

std::optional<Rect> InputField::CaretRect() const {
    const Text* label = text_component.get();
    if (!label) return std::nullopt;
    const RectTransform* rt = label->object().GetComponent<RectTransform>();
    if (!rt || !rt->has_layout() || !label->laid_font() || label->laid_pixel_size() <= 0) return std::nullopt;
    const Rect& box = rt->screen_rect();
    const Font::Metrics m = label->laid_font()->MetricsAt(label->laid_pixel_size());
    const TextLayout& layout = label->layout();
    // Glyphs record their source in UTF-16 units, so the byte offset must be converted before
    // comparing.
    const std::uint32_t unit = Utf16Units(text_, caret_);
    float x = 0;
    float baseline = 0;
    const Glyph* at = nullptr;
    const Glyph* last = nullptr;
    for (const Glyph& g : layout.Glyphs()) {
        if (g.begin == unit && !at) at = &g;
        // Picks the glyph that ends latest in the text, since glyphs are stored in visual order
        // and the final one may not be it.
        if (!last || g.end > last->end) last = &g;
    }
    if (at) {
        x = at->x;
        baseline = at->y;
    } else if (last) {
        // With no glyph beginning at the caret, as at the end of the text, it stands one advance
        // past that glyph.
        x = last->x + last->advance;
        baseline = last->y;
    } else {
        // No glyph to stand by: where the label's alignment would start its first line.
        const int anchor = static_cast<int>(label->alignment());
        // The alignment's value is read as rows of three, column by remainder and row by quotient:
        // 4 gives column 1 and row 1, the centre of the box.
        x = anchor % 3 == 0 ? 0 : anchor % 3 == 1 ? box.width / 2 : box.width;
        const float line = m.ascender + m.descender;
        const float top = anchor / 3 == 0 ? 0 : anchor / 3 == 1 ? (box.height - line) / 2 : box.height - line;
        baseline = top + m.ascender;
    }
    const float top_edge = box.y + box.height;
    // The layout's y runs down from the box's top while the screen's runs up, so the caret's
    // bottom is found by subtracting. A box from y 100 with height 40, baseline 20 and descender 5
    // gives 140 − 25 = 115. The x is rounded to a whole pixel.
    return Rect{std::floor(box.x + x + 0.5f), top_edge - (baseline + m.descender), caret_width,
                m.ascender + m.descender};
}

}  // namespace engine
