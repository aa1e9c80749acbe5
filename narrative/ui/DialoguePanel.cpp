#include "narrative/ui/DialoguePanel.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeEventLine.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/ui/NarrativeControls.h"
#include "narrative/ui/PanelParts.h"

namespace Yarnwick {

namespace {
constexpr float kSoundVolume = 0.8f;
constexpr const char* kSoundChannel = "dialogue";

// Where the arrow stands for the button laid out at `b`: just left of it, level with its middle.
// Arrow and button on one anchor point need nothing more than their own numbers; a button stretched
// between anchors (a row that narrows with the window) is where the last layout put it, measured
// against the arrow's own rectangle there, whose authored size gives pixels per unit. Before any
// layout the point rule stands in for a frame.
engine::Vector2 ArrowPlace(const engine::RectTransform& a, const engine::RectTransform& b) {
    const engine::Vector2 at = b.anchored_position();
    const engine::Vector2 point{at.x - b.size_delta().x / 2 - a.size_delta().x / 2, at.y};
    const bool one_point = b.anchor_min() == b.anchor_max() && a.anchor_min() == a.anchor_max() &&
                           a.anchor_min() == b.anchor_min();
    if (one_point || !a.has_layout() || !b.has_layout() || !(a.size_delta().x > 0) ||
        !(a.screen_rect().width > 0))
        return point;
    const engine::Rect& ar = a.screen_rect();
    const engine::Rect& br = b.screen_rect();
    const float units_per_pixel = a.size_delta().x / ar.width;
    const engine::Vector2 from = ar.center();
    const engine::Vector2 to{br.x - ar.width / 2, br.center().y};
    return {a.anchored_position().x + (to.x - from.x) * units_per_pixel,
            a.anchored_position().y + (to.y - from.y) * units_per_pixel};
}
}  // namespace

void DialoguePanel::Awake() {
    UIPanel::Awake();
    _instance = this;
    if (engine::Image* a = arrow.get()) {
        arrow_rect = a->GetComponent<engine::RectTransform>();
        SwitchOn(a, false);
    }
}

void DialoguePanel::Start() {
    Hide(false);
    if (NarrativeManager* m = NarrativeManager::Get()) {
        m->onDialogueMessageStart.Add(
            *this, [this](NarrativeEventLine* l, DialogueMessage* msg) { OnStart(l, msg); });
        m->onDialogueMessageEnd.Add(*this,
                                    [this](NarrativeEventLine* l, DialogueMessage* msg) { OnEnd(l, msg); });
    }
    if (NarrativeControls* c = NarrativeControls::Get()) {
        // The talk key picks a choice before it skips, so a choice that starts a message at once
        // hands that message the skip of the same press.
        c->onPressTalk.Add(*this, [this] { OnClickChoice(); });
        c->onPressTalk.Add(*this, [this] { OnClickSkip(); });
        c->onPressTalkMouse.Add(*this, [this] { OnClickSkip(); });
        c->onPressArrow.Add(*this, [this](engine::Vector2 v) { OnClickArrow(v); });
        c->onPressCancel.Add(*this, [this] { OnPressCancel(); });
        c->onPressCancelMouse.Add(*this, [this] { OnPressCancel(); });
    }
}

void DialoguePanel::Update() {
    UIPanel::Update();
    hide_timer += engine::Time::FrameDuration();
    if (!visible) return;
    if (hide_timer > kKeepShown && should_hide) {
        Hide(false);
        return;
    }
    const NarrativeControls* controls = NarrativeControls::Get();
    if (controls && controls->keyboard_controls) {
        const int buttons = static_cast<int>(choices.size());
        for (int i = 0; i < buttons; ++i)
            if (DialogueChoiceButton* b = choices[i].get()) b->SetHighlight(i == selected_arrow);
        SwitchOn(arrow.get(), HasChoices());
        if (selected_arrow >= 0 && selected_arrow < buttons) {
            DialogueChoiceButton* b = choices[selected_arrow].get();
            engine::RectTransform* a = arrow_rect.get();
            engine::RectTransform* r = b ? b->GetRect() : nullptr;
            if (a && r) {
                // Measured places come back a hair off what was set; moving the arrow by that
                // would lay the UI out again every frame.
                const engine::Vector2 to = ArrowPlace(*a, *r);
                if (std::fabs(a->anchored_position().x - to.x) > 1e-3f ||
                    std::fabs(a->anchored_position().y - to.y) > 1e-3f)
                    a->SetAnchoredPosition(to);
            }
        }
    }
    // Once per message, on the first update after it was set: the speaker's trigger, or back to the
    // default state for a name the controller does not know.
    engine::Animator* a = portrait_animator.get();
    if (a && a->controller() && !set_anim.empty()) {
        if (HasParameter(*a, set_anim))
            a->SetTrigger(set_anim);
        else
            a->Reset();
        set_anim.clear();
    }
}

void DialoguePanel::OnStart(NarrativeEventLine* line, DialogueMessage* msg) {
    if (!line || !msg) return;
    const NarrativeEvent* event = line->parent.get();
    if (!event || event->dialogue_type != type) return;
    SetDialogue(line, msg);
    Show(false);
    if (NarrativeManager* m = NarrativeManager::Get())
        m->PlaySFX(kSoundChannel, msg->audio_clip, kSoundVolume);
}

void DialoguePanel::OnEnd(NarrativeEventLine*, DialogueMessage*) {
    if (!visible) return;
    StopTyping();
    ShowWholeText();
    hide_timer = 0;
    should_hide = true;
}

void DialoguePanel::SetDialogue(NarrativeEventLine* line, DialogueMessage* msg) {
    if (!line || !msg) return;
    // A message whose end the panel did not see (it was hidden then) may still be typing.
    StopTyping();
    const ActorData* actor = msg->actor;
    const NarrativeEvent* event = line->parent.get();

    current_line = line;
    current_text = msg->GetText();
    ShowWholeText();
    if (engine::Text* t = title.get()) t->SetText(actor ? actor->GetTitle() : std::string());
    if (engine::Animator* a = portrait_animator.get()) {
        a->SetController(actor ? actor->animation : nullptr);
        set_anim = msg->anim;
    }
    if (engine::Image* p = portrait.get()) {
        p->color = engine::Color::White();
        p->sprite = actor ? actor->portrait : nullptr;
    }
    SwitchOn(title_box.get(), actor != nullptr);
    SwitchOn(portrait.get(), actor != nullptr);
    SwitchOn(title.get(), actor != nullptr);

    text_skipable = event && event->dialogue_type == DialogueMessageType::DialoguePanel;
    event_skipable = event && event->skipable;
    text_anim_completed = true;
    selected_arrow = 0;
    should_hide = false;

    if (type_fx && type_fx_speed > 1) {
        if (engine::Text* t = text.get()) t->SetVisibleUnits(0);
        // A routine runs only on an object that is on.
        object().SetActive(true);
        text_anim_completed = false;
        text_anim = StartRoutine(AnimateText());
    }

    for (const engine::Ref<DialogueChoiceButton>& b : choices)
        if (b) b->HideButton();
    const int buttons = static_cast<int>(choices.size());
    if (!line->choices.empty() && buttons > 0) {
        text_skipable = false;
        for (int i = 0; i < static_cast<int>(line->choices.size()) && i < buttons; ++i) {
            const DialogueChoice* choice = line->choices[i].get();
            DialogueChoiceButton* b = choices[i].get();
            if (choice && b) b->ShowButton(i, *choice);
        }
    }
    if (text_anim_completed) onTextShown.Invoke(this);
    if (!line->choices.empty()) onChoicesShown.Invoke(this);
}

engine::Routine DialoguePanel::AnimateText() {
    // The length is read again at every step: the text may change under a running routine.
    for (std::uint32_t i = 0; i <= Utf16Units(current_text); ++i) {
        if (engine::Text* t = text.get()) t->SetVisibleUnits(i);
        co_await engine::Wait(1.0f / type_fx_speed);
    }
    text_anim_completed = true;
    text_anim = {};
    onTextShown.Invoke(this);
}

void DialoguePanel::OnClickChoice() {
    if (!visible || !HasChoices() || !text_anim_completed) return;
    if (NarrativeManager* m = NarrativeManager::Get()) m->SelectChoice(selected_arrow);
}

void DialoguePanel::OnClickSkip() {
    if (!visible || HasChoices() || !text_skipable) return;
    if (text_anim_completed) {
        if (NarrativeManager* m = NarrativeManager::Get()) m->StopDialogue();
        return;
    }
    SkipTextAnim();
}

void DialoguePanel::OnPressCancel() {
    if (!visible || !event_skipable) return;
    if (NarrativeManager* m = NarrativeManager::Get()) m->StopEvent();
    Hide(false);
}

void DialoguePanel::OnClickArrow(engine::Vector2 v) {
    if (!visible || !HasChoices()) return;
    const int before = selected_arrow;
    if (v.x > 0.5f) selected_arrow += 1;
    if (v.x < -0.5f) selected_arrow -= 1;
    if (v.y > 0.5f) selected_arrow += 2;
    if (v.y < -0.5f) selected_arrow -= 2;
    selected_arrow = std::clamp(selected_arrow, 0, ChoiceCount() - 1);
    if (selected_arrow != before) onChoicesShown.Invoke(this);
}

void DialoguePanel::SkipTextAnim() {
    const bool was_typing = !text_anim_completed;
    ShowWholeText();
    text_anim_completed = true;
    StopTyping();
    if (was_typing) onTextShown.Invoke(this);
}

bool DialoguePanel::HasChoices() const {
    return ChoiceCount() > 0;
}

int DialoguePanel::ChoiceCount() const {
    const NarrativeEventLine* line = current_line.get();
    return line ? static_cast<int>(line->choices.size()) : 0;
}

void DialoguePanel::StopTyping() {
    text_anim.Stop();
    text_anim = {};
}

void DialoguePanel::ShowWholeText() {
    // A panel authored without its label still runs its messages; it only shows no text.
    engine::Text* t = text.get();
    if (!t) return;
    t->SetText(current_text);
    t->SetVisibleUnits(engine::Text::kAllUnits);
}

}  // namespace Yarnwick
