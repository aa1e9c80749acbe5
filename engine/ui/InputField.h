#pragma once
// A single-line text input field: an element (usually with an Image as its background) whose text is
// shown by a label below it, with a placeholder label shown while the text is empty.
//
// Focus: a press of the left mouse button (or the first finger) whose frontmost UI hit is the field
// or an element below it focuses the field, with the caret at the end of the text; a press anywhere
// else, or Return (or the keypad's Enter), ends the editing: the field loses focus and raises
// `onEndEdit` with its text. Like buttons, a field needs an event system in the scene to be reached
// by the pointer. Switching the field off, or making it not interactable, drops the focus silently.
//
// Editing, while focused, in each frame update: first the text typed since the previous frame
// (Input::TypedText) is inserted at the caret, then Backspace removes the code point before the
// caret, Delete the one after it, the left and right arrows move the caret by one code point and Home
// and End move it to either end. A frame's typed text therefore comes before its editing keys. Every
// change raises `onValueChanged` with the new text once.
//
// The UI never consumes input: the keys typed into a field reach every other listener of those keys
// as well (Backspace is the narrative's cancel key, J its journal key, W A S D walk ...). Keep fields
// out of scenes where such keys do something.
//
// The text is always valid UTF-8 (malformed bytes set by code become U+FFFD); `character_limit`
// counts code points. There is no selection, clipboard or scrolling: a text wider than the label
// runs on past it as the label's overflow settings say.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"

namespace engine {

class Text;

class InputField : public Component {
public:
    // Authored.
    /// The label that shows the text; the field writes its text there.
    Ref<Text> text_component;
    /// Shown (its label enabled) while the text is empty, hidden otherwise.
    Ref<Text> placeholder;
    /// Most code points the text may hold; 0 or less: no limit. Typed text beyond it is dropped.
    int character_limit = 0;
    bool interactable = true;
    Color caret_color{0.2f, 0.2f, 0.2f, 1};
    /// Pixels.
    float caret_width = 2;
    /// Blinks per second of real time; 0: the caret never blinks. Each edit shows it again at once.
    float caret_blink_rate = 0.85f;

    BoundEvent<InputField, std::string> onValueChanged;
    BoundEvent<InputField, std::string> onEndEdit;

    const std::string& text() const { return text_; }
    /// Replaces the text (cut to the limit) and raises onValueChanged when it changed. The caret
    /// stays where it was, or goes to the end when the text got shorter than that.
    void SetText(std::string_view utf8);
    /// As SetText, without raising anything (content files set the text so).
    void SetTextWithoutNotify(std::string_view utf8);

    bool isFocused() const { return focused_; }
    /// Focuses the field (caret at the end) as a click on it would.
    void ActivateInputField();
    /// Ends the editing as a click elsewhere would: raises onEndEdit when the field was focused.
    void DeactivateInputField();

    /// The caret, in code points from the start of the text.
    int caret_position() const;
    void SetCaretPosition(int code_points);
    /// Whether the caret shows now: focused and in the visible half of its blink.
    bool caret_visible() const;
    /// Where the window draws the caret: screen pixels (origin bottom-left) from the label's last
    /// layout; nullopt without a laid-out label or font.
    std::optional<Rect> CaretRect() const;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    // Writes the text to the labels; `notify` raises onValueChanged.
    void Changed(bool notify);
    bool Insert(std::string_view utf8);
    bool Interactable() const;
    bool PressedOnMe() const;

    std::string text_;
    std::size_t caret_ = 0;  // bytes, always at a code point's start or the end
    bool focused_ = false;
    float blink_time_ = 0;
};

}  // namespace engine
