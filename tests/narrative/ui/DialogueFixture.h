/*
 * Builds test scenes as JSON text and gives tests the handles to run them. PanelJson takes its
 * buttons from ButtonJson, UiJson wraps one or more panels in the root, and LoadDialogue joins the
 * result with the manager, the controls and the test's events. The objects refer to each other by
 * absolute path, so the root's name UI, the panel's name and the children's names have to agree
 * across the three builders. A test loads first, then starts an event and steps until its message
 * is up; the helpers read the panel that LoadDialogue found.
 */
#pragma once
// A scene with a manager, the narrative controls and a UI root holding one dialogue panel with its
// portrait, title, text, arrow and N choice buttons two to a row, stepped in frames of 1/64 s.
#include <string>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "narrative/ui/DialoguePanel.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {

struct PanelSetup {
    std::string name = "Dialogue";
    std::string type = "DialoguePanel";
    std::string fields;  // more fields of the panel, each with a leading comma
    int buttons = 4;
    // False drops just the panel's reference to its label; the Text child is still built, so the
    // panel runs with a null text.
    bool with_text = true;
};

// The paths hold only for a panel directly under the root UI. Highlight and Label stretch over the
// whole button and are no raycast targets, so a click at its centre reaches the Button.
inline std::string ButtonJson(const std::string& panel, int i) {
    const int x = i % 2 == 0 ? -200 : 200;
    // Integer division gives the row: choice 3 is at x 200, y -40 - 50 * 1 = -90.
    const int y = -40 - 50 * (i / 2);
    const std::string path = "/UI/" + panel + "/Choice" + std::to_string(i);
    return R"({ "name": "Choice)" + std::to_string(i) + R"(", "components": [
        { "$type": "RectTransform", "anchored_position": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "size_delta": [300, 40] },
        { "$type": "Image", "color": [0.2, 0.2, 0.3, 1] },
        { "$type": "Button", "onClick": [ { "target": { "ref": ")" +
           path + R"(" }, "component": "DialogueChoiceButton", "method": "OnClick" } ] },
        { "$type": "DialogueChoiceButton", "text": { "ref": ")" +
           path + R"(/Label" }, "highlight": { "ref": ")" + path + R"(/Highlight" } } ],
      "children": [
        { "name": "Highlight", "components": [ { "$type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1],
            "size_delta": [0, 0] }, { "$type": "Image", "color": [1, 1, 0.6, 0.3], "raycast_target": false } ] },
        { "name": "Label", "components": [ { "$type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1],
            "size_delta": [0, 0] }, { "$type": "Text", "raycast_target": false } ] } ] })";
}

inline std::string PanelJson(const PanelSetup& s) {
    const std::string at = "/UI/" + s.name;
    std::string buttons, refs;
    for (int i = 0; i < s.buttons; ++i) {
        // Each button brings its own leading comma because the list follows the Arrow child,
        // whereas refs fills an array of its own and gets commas just between entries. With no
        // buttons both stay empty and the JSON is still valid.
        buttons += ", " + ButtonJson(s.name, i);
        refs += std::string(i ? ", " : "") + R"({ "ref": ")" + at + "/Choice" + std::to_string(i) + R"(" })";
    }
    return R"({ "name": ")" + s.name + R"(", "components": [
        { "$type": "RectTransform", "size_delta": [1200, 400] }, { "$type": "CanvasGroup" },
        { "$type": "DialoguePanel", "type": ")" +
           s.type + R"(", "portrait": { "ref": ")" + at + R"(/Portrait" },
          "title_box": { "ref": ")" +
           at + R"(/TitleBox" }, "title": { "ref": ")" + at + R"(/TitleBox/Title" },)" +
           (s.with_text ? R"( "text": { "ref": ")" + at + R"(/Text" },)" : "") + R"(
          "arrow": { "ref": ")" +
           at + R"(/Arrow" }, "choices": [ )" + refs + " ]" + s.fields + R"( } ],
      "children": [
        { "name": "Portrait", "components": [ { "$type": "RectTransform", "anchored_position": [-500, 100],
            "size_delta": [150, 150] }, { "$type": "Image" }, { "$type": "Animator" } ] },
        { "name": "TitleBox", "components": [ { "$type": "RectTransform", "anchored_position": [-300, 170],
            "size_delta": [200, 40] }, { "$type": "Image" } ],
          "children": [ { "name": "Title", "components": [ { "$type": "RectTransform" }, { "$type": "Text" } ] } ] },
        { "name": "Text", "components": [ { "$type": "RectTransform", "anchored_position": [0, 80],
            "size_delta": [800, 120] }, { "$type": "Text", "font_size": 24 } ] },
        { "name": "Arrow", "components": [ { "$type": "RectTransform", "size_delta": [30, 20] },
            { "$type": "Image" } ] })" +
           buttons + " ] }";
}

// Several panels go in as one string, with the commas between them already in place.
inline std::string UiJson(const std::string& panels) {
    return R"({ "name": "UI", "components": [ { "$type": "RectTransform" },
        { "$type": "Canvas", "reference_resolution": [1280, 720] }, { "$type": "TheUI" } ],
      "children": [ )" +
           panels + " ] }";
}

// With the event system, without which the pointer reaches no button.
inline const std::string kControls =
    R"({ "name": "Controls", "components": [ { "$type": "NarrativeControls" } ] },
       { "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] })";

class DialogueTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // 1/64 is exact in binary, so times summed from frames carry no rounding error and tests
        // can count frames.
        run->frame_duration = 1.0f / 64;
    }
    /// The manager, the controls, the UI with `panels` (PanelJson, comma separated) and `events`.
    void LoadDialogue(const std::string& events, const std::string& panels = PanelJson({})) {
        // With no events the comma goes too, as a trailing one would break the list.
        Load(kManager + ", " + kControls + ", " + UiJson(panels) + (events.empty() ? "" : ", " + events));
        // The pointer belongs to the scene just loaded, so a test that calls Load itself has to
        // look the panel up again, and a second panel needs its own Find.
        panel = Find<DialoguePanel>("/UI/Dialogue");
    }
    void Start(const std::string& event) {
        NarrativeEvent* e = Event(event);
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_NE(e, nullptr);
        e->TriggerImmediately(nullptr);
    }
    /// Steps until the manager shows a message (at most 8 frames).
    void StepToMessage() {
        // Returns at once if a message is already up, and without a failure if none comes, so
        // tests check MessageText afterwards.
        for (int i = 0; i < 8 && !manager->GetCurrentMessage(); ++i)
            run->Step();
    }
    engine::Text* Label() const { return panel->text.get(); }
    std::string Shown() const {
        engine::Text* t = Label();
        return t ? t->text() : std::string();
    }
    std::string MessageText() const {
        // The dash tells "no message" apart from a message with empty text.
        DialogueMessage* m = manager->GetCurrentMessage();
        return m ? m->text : "-";
    }
    engine::Vector2 Centre(const std::string& path) const {
        // The path must exist, since the result of Find is used unchecked.
        const engine::Rect& r = Find<engine::RectTransform>(path)->screen_rect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    DialoguePanel* panel = nullptr;
};

}  // namespace Yarnwick::testing
