#include "narrative/ui/QuestBox.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/ui/PanelParts.h"
#include "narrative/ui/QuestPanel.h"

namespace Yarnwick {

namespace {
constexpr float kSoundVolume = 0.8f;
constexpr const char* kSoundChannel = "quest";
}  // namespace

void QuestBox::Awake() {
    UIPanel::Awake();
    _instance = this;
    if (!animator) animator = object().GetComponentInChildren<engine::Animator>(true);
}

void QuestBox::Start() {
    // Created hidden, the box switches itself off at its first update; a cancelled quest has no
    // heading and pops up nothing.
    if (NarrativeManager* m = NarrativeManager::Get()) {
        m->onQuestStart.Add(*this, [this](QuestData* q) { ShowBox(q, kStartedText); });
        m->onQuestComplete.Add(*this, [this](QuestData* q) { ShowBox(q, kCompletedText); });
        m->onQuestFail.Add(*this, [this](QuestData* q) { ShowBox(q, kFailedText); });
    }
}

void QuestBox::Update() {
    UIPanel::Update();
    if (!visible) return;
    timer += engine::Time::FrameDuration();
    if (timer > kShowDuration) Hide(false);
}

void QuestBox::ShowBox(QuestData* quest, const std::string& text) {
    if (!quest) return;
    if (engine::Text* t = box_title.get()) t->SetText(text);
    if (engine::Text* t = quest_title.get()) t->SetText(quest->GetTitle());
    if (engine::Image* icon = quest_icon.get()) {
        icon->sprite = quest->icon;
        SwitchOn(icon, quest->icon != nullptr);
    }
    timer = 0;
    // Told once filled and before the Show, as the dialogue panel tells its text.
    onBoxShown.Invoke(this, quest, text);
    Show(false);
    if (engine::Animator* a = animator.get()) a->Reset();
    if (show_audio)
        if (NarrativeManager* m = NarrativeManager::Get())
            m->PlaySFX(kSoundChannel, show_audio, kSoundVolume);
}

void QuestBox::OnClick() {
    // Through the journal's own Show, which resets its filter and lists the quests again.
    if (QuestPanel* journal = QuestPanel::Get()) journal->Show(false);
}

}  // namespace Yarnwick
