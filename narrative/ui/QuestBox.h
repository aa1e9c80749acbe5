#pragma once
// The small box that pops up for a few seconds whenever a quest starts, is completed or fails: a
// heading for the kind of change, the quest's title and icon, its own entry animation and a sound.
// A click on it opens the quest journal.
#include <string>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "narrative/ui/UIPanel.h"

namespace Yarnwick {

class QuestData;

class QuestBox : public UIPanel {
public:
    QuestBox() { display_speed = 2.0f; }

    /// The heading (the kind of change) and the quest's title; a box without one skips it.
    engine::Ref<engine::Text> box_title;
    engine::Ref<engine::Text> quest_title;
    /// Optional: shows the quest's icon, and is switched off for a quest without one.
    engine::Ref<engine::Image> quest_icon;
    /// Optional: played on the "quest" channel whenever the box is filled.
    engine::AudioClip* show_audio = nullptr;
    /// Seconds the box has been visible since it was last filled.
    float timer = 0;
    /// The entry animation, replayed from its default state whenever the box is filled. When not
    /// authored, the first animator on the box's object or below it.
    engine::Ref<engine::Animator> animator;

    static constexpr const char* kStartedText = "New Quest";
    static constexpr const char* kCompletedText = "Quest Completed!";
    static constexpr const char* kFailedText = "Quest Failed!";
    /// Seconds the box stays up after it was last filled.
    static constexpr float kShowDuration = 4.0f;

    /// For traces and tools (observers only): the box was filled with `heading` for `quest`.
    engine::Signal<QuestBox, QuestBox*, QuestData*, const std::string&> onBoxShown;

    void ShowBox(QuestData* quest, const std::string& text);
    /// Opens the quest journal (on the active quests); nothing without one. The box stays up until
    /// its own time runs out.
    void OnClick();

    /// The last created box; none once it is destroyed.
    static QuestBox* Get() { return _instance.get(); }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    static inline engine::Ref<QuestBox> _instance;
};

}  // namespace Yarnwick
