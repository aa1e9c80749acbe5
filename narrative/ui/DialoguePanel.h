#pragma once
// The window that shows the message the narrative manager is playing: the speaker's portrait and
// title, the text typed out unit by unit, and the choice buttons with a keyboard highlight and a
// pointer arrow. It shows only the messages of events of its own dialogue type, so a scene may hold
// one panel per type.
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/ui/DialogueChoiceButton.h"
#include "narrative/ui/UIPanel.h"

namespace Yarnwick {

class DialogueMessage;
class NarrativeEventLine;

class DialoguePanel : public UIPanel {
public:
    DialoguePanel() { display_speed = 2.0f; }

    /// The events whose messages this panel shows.
    DialogueMessageType type = DialogueMessageType::DialoguePanel;
    /// Optional parts, each skipped when not set.
    engine::Ref<engine::Image> portrait;
    /// Plays the speaker's animation; each message fires its `anim` trigger once.
    engine::Ref<engine::Animator> portrait_animator;
    engine::Ref<engine::Image> title_box;
    engine::Ref<engine::Text> title;
    /// The message text. The label keeps the whole text laid out; typing reveals a prefix of it.
    engine::Ref<engine::Text> text;
    /// Pointer drawn left of the button the keyboard selection is on.
    engine::Ref<engine::Image> arrow;
    bool type_fx = true;
    /// Typing speed in UTF-16 units per second; 1 or less shows the whole text at once.
    float type_fx_speed = 30;
    /// In display order; two to a row, as the arrow keys step.
    std::vector<engine::Ref<DialogueChoiceButton>> choices;

    engine::Ref<NarrativeEventLine> current_line;
    /// The message's whole text, its codes replaced.
    std::string current_text;
    bool text_skipable = false;
    bool event_skipable = false;
    /// The portrait animation still to be played for this message.
    std::string set_anim;
    bool should_hide = false;
    float hide_timer = 0;
    int selected_arrow = 0;
    engine::Ref<engine::RectTransform> arrow_rect;
    engine::RoutineHandle text_anim;
    bool text_anim_completed = true;

    /// Seconds after a message's end during which a next message keeps the panel up without a fade.
    static constexpr float kKeepShown = 0.2f;

    /// For traces and tools (observers only): the whole text is on screen, typed out or skipped to.
    engine::Signal<DialoguePanel, DialoguePanel*> onTextShown;
    /// For traces and tools: choices were offered, or the keyboard selection moved.
    engine::Signal<DialoguePanel, DialoguePanel*> onChoicesShown;

    void OnStart(NarrativeEventLine* line, DialogueMessage* msg);
    void OnEnd(NarrativeEventLine* line, DialogueMessage* msg);
    void SetDialogue(NarrativeEventLine* line, DialogueMessage* msg);
    void OnClickChoice();
    void OnClickSkip();
    void OnPressCancel();
    void OnClickArrow(engine::Vector2 arrow);
    void SkipTextAnim();
    bool IsTextAnimCompleted() const { return text_anim_completed; }
    bool HasChoices() const;
    /// False without a controller; otherwise whether it has a parameter named exactly `name`.
    static bool HasParameter(const engine::Animator& animator, std::string_view name) {
        return animator.HasParameter(name);
    }
    /// The number of choices of the line on screen (0 without one).
    int ChoiceCount() const;

    /// The last created panel; none once it is destroyed.
    static DialoguePanel* Get() { return _instance.get(); }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Routine AnimateText();
    void StopTyping();
    // Puts the whole text on the label.
    void ShowWholeText();

    static inline engine::Ref<DialoguePanel> _instance;
};

}  // namespace Yarnwick
