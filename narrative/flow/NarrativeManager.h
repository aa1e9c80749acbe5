#pragma once
// The single component that runs the story: it takes the most urgent triggered event, runs its
// effects, plays its lines one at a time, pauses and unpauses gameplay, counts play time, drives
// automatic quests and relays quest changes and sounds, reporting every step through its callbacks.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Callback.h"
#include "engine/scene/Component.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeEventLine.h"

namespace Yarnwick {

class ActorData;
class DialogueMessage;
class NarrativeEvent;
class NarrativeEventLine;
class NarrativeGroup;
class QuestData;

class NarrativeManager : public engine::Component {
public:
    engine::Signal<NarrativeManager, NarrativeEvent*> onEventStart;
    engine::Signal<NarrativeManager, NarrativeEvent*> onEventEnd;
    engine::Signal<NarrativeManager> onRefresh;
    engine::Signal<NarrativeManager, NarrativeEventLine*, DialogueMessage*> onDialogueMessageStart;
    engine::Signal<NarrativeManager, NarrativeEventLine*, DialogueMessage*> onDialogueMessageEnd;
    engine::Signal<NarrativeManager> onPauseGameplay;
    engine::Signal<NarrativeManager> onUnpauseGameplay;
    engine::Signal<NarrativeManager, const std::string&, engine::AudioClip*, float> onPlaySFX;
    engine::Signal<NarrativeManager, const std::string&, engine::AudioClip*, float> onPlayMusic;
    engine::Signal<NarrativeManager, const std::string&> onStopMusic;
    engine::Signal<NarrativeManager, QuestData*> onQuestStart;
    engine::Signal<NarrativeManager, QuestData*> onQuestComplete;
    engine::Signal<NarrativeManager, QuestData*> onQuestFail;
    engine::Signal<NarrativeManager, QuestData*> onQuestCancel;
    /// Raised in SelectChoice once the choice is taken, before its onSelect (for tools and traces).
    engine::Signal<NarrativeManager, NarrativeEventLine*, int> onChoiceSelected;
    /// Replaces the play-time clock of interval events when set.
    std::function<float()> getTimestamp;

    /// Authored: the audio relays only raise their callbacks.
    bool use_custom_audio = false;

    engine::Ref<NarrativeEvent> current_event;
    engine::Ref<NarrativeEventLine> current_event_line;
    engine::Ref<DialogueMessage> current_message;
    ActorData* current_actor = nullptr;
    std::vector<engine::Ref<NarrativeEvent>> trigger_list;
    std::deque<engine::Ref<NarrativeEventLine>> event_line_queue;
    std::map<std::string, int, std::less<>> random_values;
    float event_timer = 0;
    float pause_duration = 0;
    bool is_paused = false;
    bool should_unpause = false;

    static inline engine::Ref<NarrativeManager> _instance;

    /// The single instance, or none (also once it was destroyed).
    static NarrativeManager* Get() { return _instance.get(); }
    static bool IsActive() {
        const NarrativeManager* m = Get();
        return m && m->enabled();
    }
    /// Active and running no event: events may trigger. Inline: every polled event asks, every frame.
    static bool IsReady() {
        const NarrativeManager* m = Get();
        return m && m->enabled() && !m->IsRunning();
    }

    bool IsRunning() const { return current_event.get() != nullptr; }
    NarrativeEvent* GetCurrent() const { return current_event.get(); }
    NarrativeEventLine* GetCurrentLine() const { return current_event_line.get(); }
    DialogueMessage* GetCurrentMessage() const { return current_message.get(); }
    ActorData* GetCurrentActor() const { return current_actor; }
    bool IsInTriggerList(const NarrativeEvent* event) const;
    float GetTimestamp() const;

    /// How deep StartEvent may nest: an event's effects (or a listener) may start another event at
    /// once, whose effects start another, and so on; a start nested deeper than this is ignored, so
    /// a cycle of events starting each other ends within one frame with the last one started running.
    static constexpr int kMaxStartDepth = 16;
    /// How deep StopEvent may nest: a listener of an event's end may start it again and stop it
    /// again, whose end does the same, and so on; a stop called while this many stops are under way
    /// is ignored, so such a story leaves the event it started last running and the frame ends.
    /// The stop that StartEvent makes of the running event counts among the starts, not here.
    static constexpr int kMaxStopDepth = 8;

    void AddToTriggerList(NarrativeEvent* event);
    void ClearGroup(const NarrativeGroup* group);
    /// Starts `event` (ending the running one). Ignored for the running event itself, when nested
    /// more than kMaxStartDepth deep in other starts, and when the end of the running event started
    /// another event (that start stands).
    void StartEvent(NarrativeEvent* event);
    /// Ends the running event. Safe to call from any of the callbacks it raises: when a listener of
    /// the closing message ends the event (or starts another), this stop leaves the flow as that
    /// listener left it. Ignored when nested more than kMaxStopDepth deep in other stops.
    void StopEvent();
    void StartEventLine(NarrativeEventLine* line);
    void StopEventLine();
    void StartDialogue(DialogueMessage* message);
    /// Picks a choice of the current line. A selection asked for while one is being made (from the
    /// choice's own listeners) is ignored.
    void SelectChoice(int choice_index);
    /// Closes the message on screen. A stop of a message whose stop is under way is not started
    /// again, and a listener that moves the flow on keeps the state it set.
    void StopDialogue();

    void StartQuest(QuestData* quest);
    void CompleteQuest(QuestData* quest);
    void FailQuest(QuestData* quest);
    void CancelQuest(QuestData* quest);
    int GetQuestStatus(const QuestData* quest) const;
    void AddQuestProgress(const QuestData* quest, const std::string& progress, int value);
    void SetQuestProgress(const QuestData* quest, const std::string& progress, int value);
    int GetQuestProgress(const QuestData* quest, const std::string& progress) const;

    void PlaySFX(const std::string& channel, engine::AudioClip* clip, float vol);
    void PlayMusic(const std::string& channel, engine::AudioClip* clip, float vol);
    void StopMusic(const std::string& channel);

    /// Stores a uniform draw from min to max, both included (from NarrativeRandom, so a seed repeats it).
    void RollRandomValue(const std::string& id, int min, int max);
    int GetRandomValue(std::string_view id) const;

    void RefreshData() { onRefresh.Invoke(); }

    void Awake() override;
    void Update() override;

private:
    NarrativeEvent* GetPriorityTriggerList();
    void UpdateAutoQuests();
    // What StopEvent does once its depth is counted.
    void EndRunningEvent();

    // StartEvent calls under way, one inside another.
    int start_depth_ = 0;
    // StopEvent calls under way, one inside another.
    int stop_depth_ = 0;
    // Counts the starts of events and lines, so that a start that returns from the effects it ran
    // can tell whether another start happened inside them (even of the same event).
    unsigned start_serial_ = 0;
    // Counts every step of the flow (starts and stops of events, lines and messages), so that a stop
    // can tell whether its listeners moved the flow on.
    unsigned flow_serial_ = 0;
    // Counts the starts and ends of events.
    unsigned event_serial_ = 0;
    // The messages whose stop is under way, innermost first: a chain through the stops' own frames.
    struct StoppingMessage {
        const DialogueMessage* message;
        const StoppingMessage* outer;
    };
    const StoppingMessage* stopping_messages_ = nullptr;
    bool selecting_choice_ = false;
};

}  // namespace Yarnwick
