/*
 * Drives a text input field with scripted clicks, typing and key taps, and checks its text, caret,
 * focus, placeholder and notifications. The fixture writes a scene to a temporary folder, loads it
 * in a HeadlessRunner and records what onValueChanged and onEndEdit report. Play() runs a script
 * from the current moment, so calls in one test follow on from each other and keep the field's
 * state. A click on the field must come before typing, as text goes to the focused field alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/headless/HeadlessRunner.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/PlayScript.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

// A field in the middle of a 1280 × 720 canvas with its label and placeholder, and a panel on the
// left to click away on.
constexpr const char* kScene = R"({
  "scene": "Form",
  "objects": [
    { "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] },
    { "name": "Canvas",
      "components": [ { "$type": "RectTransform" },
                      { "$type": "Canvas", "reference_resolution": [1280, 720] } ],
      "children": [
        { "name": "Elsewhere",
          "components": [ { "$type": "RectTransform", "anchored_position": [-500, 0], "size_delta": [100, 100] },
                          { "$type": "Image" } ] },
        { "name": "Field",
          "components": [ { "$type": "RectTransform", "size_delta": [400, 50] },
                          { "$type": "Image" },
                          { "$type": "InputField", "text_component": { "ref": "/Canvas/Field/Text" },
                            "placeholder": { "ref": "/Canvas/Field/Placeholder" }, "character_limit": 6 } ],
          "children": [
            { "name": "Text",
              "components": [ { "$type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1],
                                "size_delta": [-20, -10] },
                              { "$type": "Text", "font_size": 24, "alignment": "MiddleLeft",
                                "raycast_target": false } ] },
            { "name": "Placeholder",
              "components": [ { "$type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1],
                                "size_delta": [-20, -10] },
                              { "$type": "Text", "text": "Your name", "font_size": 24,
                                "alignment": "MiddleLeft", "raycast_target": false } ] } ] } ] } ]
})";

class InputFieldRun : public ::testing::Test {
protected:
    // A failed load is reported with EXPECT because the ASSERT macros return from the function,
    // which a constructor doesn't allow.
    InputFieldRun() {
        std::ofstream(folder_.path() / "Form.json") << kScene;
        EventSystem::Reset();
        // 1/64 s is exact in binary, so adding up frame times brings no rounding error. Script
        // times 0.05 s apart are about three frames from each other and land in separate frames.
        run_.frame_duration = 1.0f / 64;
        Status st = run_.LoadSceneFile(folder_.path() / "Form.json");
        EXPECT_TRUE(st) << st.message();
        field_ = run_.scene()->Find("/Canvas/Field")->GetComponent<InputField>();
        label_ = run_.scene()->Find("/Canvas/Field/Text")->GetComponent<Text>();
        placeholder_ = run_.scene()->Find("/Canvas/Field/Placeholder")->GetComponent<Text>();
        values_ = field_->onValueChanged.Connect([this](const std::string& v) { changes_.push_back(v); });
        ends_ = field_->onEndEdit.Connect([this](const std::string& v) { end_edits_.push_back(v); });
    }
    // Times in a script count from the moment of the call, which is why follow-up scripts begin
    // again at 0.
    void Play(const std::string& script) { yw_test::PlayFromNow(run_, script); }

    // Declared ahead of the runner and so destroyed after it: the folder outlasts the scene that
    // was loaded from it.
    yw_test::TempFolder folder_{"yw-field"};
    HeadlessRunner run_;
    InputField* field_ = nullptr;
    Text* label_ = nullptr;
    Text* placeholder_ = nullptr;
    std::vector<std::string> changes_;
    std::vector<std::string> end_edits_;
    // The connections come after the vectors their callbacks write to. Members are destroyed in
    // reverse order, so the connections go first.
    Connection values_;
    Connection ends_;
};

TEST_F(InputFieldRun, TypingReachesTheFieldOnlyOnceAClickFocusedIt) {
    Play(
        "at 0.05 text \"lost\"\n"
        "at 0.1 click /Canvas/Field\n"
        "at 0.2 text \"Zo\\u{EB}\"\n");
    EXPECT_TRUE(field_->isFocused());
    EXPECT_EQ(field_->text(), "Zo\xC3\xAB");
    EXPECT_EQ(label_->text(), field_->text());
    // The caret counts code points, not bytes: the text is three code points in four bytes, as ë
    // takes two.
    EXPECT_EQ(field_->caret_position(), 3);
    // A single entry: one text command gives one notification however many letters it holds, and
    // the text typed before the click gives none.
    EXPECT_EQ(changes_, std::vector<std::string>{"Zo\xC3\xAB"});
}

TEST_F(InputFieldRun, MultiByteTextGoesInAtTheCaretAndBackspaceTakesOneCodePoint) {
    // "Zoë", the caret moved two code points left, "日" typed there, then Backspace twice at the end.
    Play(
        "at 0.05 click /Canvas/Field\n"
        "at 0.1 text \"Zo\\u{EB}\"\n"
        "at 0.15 tap LeftArrow\n"
        "at 0.2 tap LeftArrow\n"
        "at 0.25 text \"\\u{65E5}\\u{1F600}\"\n");
    EXPECT_EQ(field_->text(), "Z\xE6\x97\xA5\xF0\x9F\x98\x80o\xC3\xAB");
    // Two steps left from 3 put the caret at 1; the two code points typed there, seven bytes
    // together, move it back to 3.
    EXPECT_EQ(field_->caret_position(), 3);
    // The caret still stands right behind the emoji from the last script, so no key is needed to
    // place it.
    Play("at 0 tap Backspace\n");
    EXPECT_EQ(field_->text(), "Z\xE6\x97\xA5o\xC3\xAB") << "the four bytes of the emoji go at once";
    Play("at 0 tap End\nat 0.05 tap Backspace\n");
    EXPECT_EQ(field_->text(), "Z\xE6\x97\xA5o") << "ë goes whole, leaving valid UTF-8";
    // Delete takes the code point after the caret, so from Home it removes the Z and leaves the
    // three-byte character whole.
    Play("at 0 tap Home\nat 0.05 tap Delete\n");
    EXPECT_EQ(field_->text(), "\xE6\x97\xA5o");
    EXPECT_EQ(label_->text(), field_->text());
    // Moving the caret with the arrows, Home and End isn't counted: the notification is for
    // changes of the text.
    EXPECT_EQ(changes_.size(), 5u) << "two typings, two Backspaces and a Delete";
}

TEST_F(InputFieldRun, TheLimitCountsCodePointsAndDropsWhatGoesBeyondIt) {
    Play(
        "at 0.05 click /Canvas/Field\n"
        "at 0.1 text \"\\u{E9}\\u{E9}\\u{E9}\\u{E9}\\u{E9}\"\n"
        "at 0.15 text \"abc\"\n"
        "at 0.2 text \"d\"\n");
    // The limit is 6. Five é make 5 code points, though already 10 bytes, so one more fits: of
    // "abc" the a goes in and the rest is dropped, and the later d finds no room.
    EXPECT_EQ(field_->text(),
              "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
              "a");
    EXPECT_EQ(changes_.size(), 2u) << "the typing that found the field full changed nothing";
    field_->SetText("a much longer name");
    // Text set from code is cut by the same rule; the space counts, so six code points are "a
    // much".
    EXPECT_EQ(field_->text(), "a much");
}

TEST_F(InputFieldRun, ThePlaceholderShowsWhileTheTextIsEmpty) {
    // One frame before any input, so that the placeholder's first state is the field's own doing.
    run_.Step();
    EXPECT_TRUE(placeholder_->enabled());
    Play("at 0.05 click /Canvas/Field\nat 0.1 text \"Al\"\n");
    EXPECT_FALSE(placeholder_->enabled());
    Play("at 0 tap Backspace\nat 0.05 tap Backspace\n");
    EXPECT_EQ(field_->text(), "");
    EXPECT_TRUE(placeholder_->enabled());
    Play("at 0 tap Backspace\n");
    // One typing of "Al" and two Backspaces that each took a letter make three.
    EXPECT_EQ(changes_.size(), 3u) << "a Backspace in an empty field changes nothing";
}

TEST_F(InputFieldRun, EnterAndAClickElsewhereEndTheEditingOnce) {
    Play(
        "at 0.05 click /Canvas/Field\n"
        "at 0.1 text \"Ann\"\n"
        "at 0.15 tap Return\n"
        "at 0.2 text \"x\"\n");
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(field_->text(), "Ann") << "typing after Enter reaches no field";
    EXPECT_EQ(end_edits_, std::vector<std::string>{"Ann"});
    // Clicking the focused field again keeps it focused; a click elsewhere ends the editing, and a
    // second one elsewhere has nothing to end.
    Play(
        "at 0 click /Canvas/Field\n"
        "at 0.05 click /Canvas/Field\n"
        "at 0.1 text \"e\"\n"
        "at 0.15 click /Canvas/Elsewhere\n"
        "at 0.2 click /Canvas/Elsewhere\n");
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(end_edits_, (std::vector<std::string>{"Ann", "Anne"}));
    // Focusing the field again keeps its text with the caret at the end, so the e turns Ann into
    // Anne. Neither clicks nor Enter add a change of their own.
    EXPECT_EQ(changes_, (std::vector<std::string>{"Ann", "Anne"}));
}

TEST_F(InputFieldRun, TheCaretStandsAfterTheTextAndBlinks) {
    Play("at 0.05 click /Canvas/Field\n");
    auto empty = field_->CaretRect();
    // CaretRect() gives an optional, so it is checked before its first use.
    ASSERT_TRUE(empty);
    const Rect label = run_.scene()->Find("/Canvas/Field/Text")->GetComponent<RectTransform>()->screen_rect();
    EXPECT_NEAR(empty->x, label.x, 1) << "a left-aligned empty label puts the caret at its left edge";
    // The label is the 50-unit field less 10, so 40 high. The caret has to fit inside it and still
    // be of a useful height for a font size of 24.
    EXPECT_GT(empty->height, 15);
    EXPECT_GT(empty->y, label.y);
    EXPECT_LT(empty->y + empty->height, label.y + label.height);
    Play("at 0 text \"WW\"\n");
    auto typed = field_->CaretRect();
    ASSERT_TRUE(typed);
    EXPECT_GT(typed->x, empty->x + 20) << "two wide letters move the caret right";
    EXPECT_NEAR(typed->y, empty->y, 0.5f);
    Play("at 0 tap LeftArrow\n");
    // One step back from the end of "WW" is between the two letters, so the caret lies strictly
    // between the empty and the typed position.
    EXPECT_LT(field_->CaretRect()->x, typed->x);
    EXPECT_GT(field_->CaretRect()->x, empty->x);
    // 0.85 blinks a second: on for the first half of 1/0.85 s after the last edit, then off.
    EXPECT_TRUE(field_->caret_visible());
    // Half a blink is 1 / 0.85 / 2, about 0.588 s. At 0.5 s the caret is still on, with some five
    // frames to spare for the time the script took; at 0.75 s it is in the off half, which lasts
    // until about 1.18 s.
    run_.RunFor(0.5);
    EXPECT_TRUE(field_->caret_visible());
    run_.RunFor(0.25);
    EXPECT_FALSE(field_->caret_visible());
    Play("at 0 text \"a\"\n");
    EXPECT_TRUE(field_->caret_visible()) << "an edit shows the caret again";
    Play("at 0 tap Return\n");
    // Checked right after the key, where the blink alone would show the caret: without focus there
    // is none.
    EXPECT_FALSE(field_->caret_visible());
}

TEST_F(InputFieldRun, AFieldThatCannotBeUsedTakesNoFocus) {
    field_->interactable = false;
    Play("at 0.05 click /Canvas/Field\nat 0.1 text \"x\"\n");
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(field_->text(), "");
    field_->interactable = true;
    Play("at 0 click /Canvas/Field\n");
    ASSERT_TRUE(field_->isFocused());
    field_->object().SetActive(false);
    // Switched off and on with no frame between, so the focus must go in the switch itself and not
    // come back with it.
    field_->object().SetActive(true);
    EXPECT_FALSE(field_->isFocused()) << "switched off, it lets the focus go";
    // Losing the focus by being switched off is not reported as a finished edit, unlike Enter or a
    // click elsewhere.
    EXPECT_TRUE(end_edits_.empty());
}

}  // namespace
}  // namespace engine::testing
