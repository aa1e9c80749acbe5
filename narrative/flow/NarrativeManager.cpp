#include "narrative/flow/NarrativeManager.h"

#include <algorithm>

#include "engine/scene/Time.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/dialogue/NarrativeTool.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeGroup.h"
#include "narrative/flow/NarrativeRandom.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/world/Actor.h"

namespace Yarnwick {

void NarrativeManager::Awake() {
    _instance = this;  // a later manager replaces an earlier one
    NarrativeData::LoadLast();
}

// The null test matters: entries whose event was destroyed also read as null and would match.
bool NarrativeManager::IsInTriggerList(const NarrativeEvent* event) const {
    return event && std::any_of(trigger_list.begin(), trigger_list.end(),
                                [event](const engine::Ref<NarrativeEvent>& e) { return e.get() == event; });
}

// A getTimestamp hook, when set, replaces the record's clock. The record's clock stands still
// while gameplay is paused.
float NarrativeManager::GetTimestamp() const {
    if (getTimestamp) return getTimestamp();
    NarrativeData* data = NarrativeData::Get();
    return data ? data->time : 0.0f;
}

// The order counts: dead references are dropped first, then the running message or line is closed,
// and only then is the next step chosen. At most one branch of that choice is taken per frame.
void NarrativeManager::Update() {
    const float dt = engine::Time::FrameDuration();
    event_timer += dt;

    // A running event or line may have been destroyed under us: drop what no longer exists.
    if (current_event.was_set() && !current_event) StopEvent();
    // was_set() stays true for a reference whose target is gone, which tells a destroyed line from
    // no line. Assigning null clears it, so this runs once.
    if (current_event_line.was_set() && !current_event_line) {
        current_event_line = nullptr;
        current_message = nullptr;
        current_actor = nullptr;
    }
    if (current_message.was_set() && !current_message) {
        current_message = nullptr;
        current_actor = nullptr;
    }

    if (IsRunning()) {
        if (DialogueMessage* message = current_message.get()) {
            // Only InGame messages end by time; other types stay until something calls
            // StopDialogue.
            if (current_event->dialogue_type == DialogueMessageType::InGame &&
                event_timer > message->duration)
                StopDialogue();
        } else if (current_event_line && event_timer > pause_duration) {
            // The line has no message, or its message has closed, and its pause is over. With both
            // values at 0 the test below fails (0 > 0), so the next line is taken on the following
            // frame.
            event_timer = 0;
            pause_duration = 0;
            current_event_line = nullptr;
            current_message = nullptr;
            current_actor = nullptr;
        }
    }

    if (event_timer > pause_duration) {
        if (!current_event_line && !event_line_queue.empty()) {
            engine::Ref<NarrativeEventLine> next = event_line_queue.front();
            // Removed before it is started or judged. A line that was destroyed or whose
            // conditions fail is thereby dropped for good, and the next one is tried a frame
            // later.
            event_line_queue.pop_front();
            if (NarrativeEventLine* line = next.get()) {
                NarrativeEvent* parent = line->parent.get();
                if (line->AreConditionsMet(parent ? parent->last_triggerer.get() : nullptr))
                    StartEventLine(line);
            }
        } else if (!current_event_line && IsRunning() && event_line_queue.empty()) {
            // Nothing is playing and nothing is queued, so the event is finished.
            StopEvent();
        } else if (!IsRunning() && !trigger_list.empty()) {
            if (NarrativeEvent* event = GetPriorityTriggerList()) {
                std::erase_if(trigger_list,
                              [event](const engine::Ref<NarrativeEvent>& e) { return e.get() == event; });
                // Starting one event discards the others of its group that are waiting. This comes
                // before StartEvent so that triggers queued by the new event's effects and
                // listeners are kept.
                ClearGroup(event->group.get());
                StartEvent(event);
            }
        }
    }

    // The short delay lets a waiting event start first. If that one pauses too, StartEvent
    // withdraws the request, and gameplay does not resume for a moment between two events.
    if (should_unpause && event_timer > 0.1f) {
        is_paused = false;
        should_unpause = false;
        onUnpauseGameplay.Invoke();
    }

    // Playing time stops with gameplay, while event_timer above runs on so that lines can still
    // advance.
    if (!is_paused) {
        if (NarrativeData* data = NarrativeData::Get()) data->time += dt;
    }

    // Automatic quests are neither started, updated nor completed while an event runs.
    if (!IsRunning()) UpdateAutoQuests();
}

// Status 0 or below means not started, 1 means active, and quests above that are left alone. The
// status is read once per quest, so one started here gets its first Update on a later frame.
void NarrativeManager::UpdateAutoQuests() {
    Actor* player = Actor::GetPlayerActor();
    // Indices: a quest hook may register more quests.
    for (std::size_t i = 0; i < QuestData::quest_list.size(); ++i) {
        auto* quest = dynamic_cast<QuestAutoData*>(QuestData::quest_list[i]);
        if (!quest) continue;
        const int status = GetQuestStatus(quest);
        if (status <= 0) {
            if (quest->AreStartConditionsMet(player)) StartQuest(quest);
        } else if (status == 1) {
            quest->Update();
            // If Update has just failed or cancelled the quest, this does nothing, because
            // CompleteQuest checks the status again.
            if (quest->AreConditionsMet(player)) CompleteQuest(quest);
        }
    }
}

// The lowest group priority wins, then the lowest event priority: group 0 with priority 5 goes
// before group 1 with priority 2. In a full tie the event queued first stays, as only a strictly
// lower value replaces it.
NarrativeEvent* NarrativeManager::GetPriorityTriggerList() {
    // Has to come first, since the loop below uses the entries without a null check.
    std::erase_if(trigger_list, [](const engine::Ref<NarrativeEvent>& e) { return !e; });
    if (trigger_list.empty()) return nullptr;
    NarrativeEvent* best = trigger_list.front().get();
    for (const auto& ref : trigger_list) {
        NarrativeEvent* e = ref.get();
        const int group = e->GetGroupPriority();
        const int best_group = best->GetGroupPriority();
        if (group < best_group || (group == best_group && e->GetPriority() < best->GetPriority())) best = e;
    }
    return best;
}

void NarrativeManager::ClearGroup(const NarrativeGroup* group) {
    // Without this, events that have no group would all count as one group and be cleared
    // together.
    if (!group) return;
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = trigger_list.size(); i-- > 0;) {
        NarrativeEvent* e = trigger_list[i].get();
        if (e && e->group.get() == group)
            trigger_list.erase(trigger_list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// An event waits at most once, in its place of arrival, which decides ties in
// GetPriorityTriggerList.
void NarrativeManager::AddToTriggerList(NarrativeEvent* event) {
    if (!event || IsInTriggerList(event)) return;
    trigger_list.emplace_back(event);
}

namespace {
// Counts one StartEvent or StopEvent call for as long as it runs.
class DepthScope {
public:
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    // The destructor covers the early returns in StartEvent; a missed decrement would use up the
    // depth for good.
    ~DepthScope() { --depth_; }
    // A copy would lower the count a second time.
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& depth_;
};
}  // namespace

void NarrativeManager::StartEvent(NarrativeEvent* event) {
    // An event being destroyed is not started again by the listeners of its end.
    if (!event || event == current_event.get() || event->destroying()) return;
    // Checked before anything changes, so that the event started last keeps running.
    if (start_depth_ >= kMaxStartDepth) return;
    DepthScope depth(start_depth_);
    EndRunningEvent();
    // A listener of the end just announced started an event of its own: that start stands.
    if (IsRunning()) return;
    event_timer = 0;
    current_message = nullptr;
    current_event = event;
    ++event_serial_;
    ++flow_serial_;
    const unsigned serial = ++start_serial_;
    // This start is still the latest: no effect or listener ended it or started another event (the
    // same one again included), whose state must then stay as that start left it.
    auto still_current = [&] { return start_serial_ == serial && current_event.get() == event; };
    should_unpause = is_paused && !event->pause_gameplay;
    event->IncreaseCounter();
    const float wait = event->TriggerEffects();
    if (!still_current()) return;
    pause_duration = wait;
    for (const auto& line : event->event_lines)
        event_line_queue.emplace_back(line.get());
    onEventStart.Invoke(event);
    if (still_current()) event->onStart.Invoke();
    if (still_current() && event->pause_gameplay && !is_paused && onPauseGameplay.HasListeners()) {
        is_paused = true;
        onPauseGameplay.Invoke();
    }
}

void NarrativeManager::StopEvent() {
    // Each nested stop has ended the event a listener had just started again, so the deepest one
    // leaves it running rather than the stack overflowing.
    if (stop_depth_ >= kMaxStopDepth) return;
    DepthScope depth(stop_depth_);
    EndRunningEvent();
}

void NarrativeManager::EndRunningEvent() {
    // The event this stop ends, as it was when the stop began.
    const engine::Ref<NarrativeEvent> stopping = current_event;
    const bool running = current_event.was_set();
    const unsigned serial = event_serial_;
    StopDialogue();
    if (!running) return;
    // The closing message's listeners ended this event themselves (their stop did all there was to
    // do) or started another one, whose state is not this stop's to clear.
    if (event_serial_ != serial) return;
    ++event_serial_;
    ++flow_serial_;
    NarrativeEvent* event = stopping.get();
    event_timer = 0;
    pause_duration = 0;
    current_event = nullptr;
    current_event_line = nullptr;
    current_message = nullptr;
    current_actor = nullptr;
    should_unpause = is_paused;
    event_line_queue.clear();
    if (!event) return;  // destroyed while it ran: nobody is left to tell
    onEventEnd.Invoke(event);
    if (NarrativeEvent* e = stopping.get()) e->onEnd.Invoke();
}

// Makes the line current, runs its effects and opens its message. Conditions are the caller's
// business, and the line that is already current is not started again.
void NarrativeManager::StartEventLine(NarrativeEventLine* line) {
    if (!line || line == current_event_line.get()) return;
    event_timer = 0;
    pause_duration = 0;
    current_event_line = line;
    current_message = nullptr;
    ++flow_serial_;
    engine::Ref<NarrativeEventLine> alive(line);
    const unsigned serial = ++start_serial_;
    const float wait = line->TriggerEffects();
    // An effect that started an event or another line has set the flow up for it: leave it so.
    if (!alive || start_serial_ != serial || current_event_line.get() != line) return;
    // This wait holds for a line without a message; StartDialogue sets the pause anew from the
    // message.
    pause_duration = wait;
    if (DialogueMessage* message = line->dialogue.get()) StartDialogue(message);
}

// Drops the line and its message without invoking the end callbacks. The queue is kept, so the
// event goes on with its next line.
void NarrativeManager::StopEventLine() {
    if (!current_event_line) return;
    ++flow_serial_;
    event_timer = 0;
    pause_duration = 0;
    current_event_line = nullptr;
    current_message = nullptr;
    current_actor = nullptr;
}

void NarrativeManager::StartDialogue(DialogueMessage* message) {
    // Comes before the null test, so a null message simply closes the one on show.
    StopDialogue();
    if (!message) return;
    ++flow_serial_;
    current_message = message;
    current_actor = message->actor;
    pause_duration = message->pause;
    // Written before the listeners run, so they find the message already in the history. A message
    // without an actor is stored with no id and no title.
    if (NarrativeData* data = NarrativeData::Get()) {
        ActorData* actor = message->actor;
        data->AddToHistory(DialogueMessageData(actor ? NullableString(actor->actor_id) : std::nullopt,
                                               actor ? NullableString(actor->title) : std::nullopt,
                                               NarrativeTool::ReplaceCodes(message->text)));
    }
    event_timer = 0;
    // The start listeners may destroy the message, and its own onStart must then not be touched.
    engine::Ref<DialogueMessage> alive(message);
    onDialogueMessageStart.Invoke(current_event_line.get(), message);
    if (alive) message->onStart.Invoke();
}

// Invokes the end callbacks, then clears the message but leaves the line current; Update drops
// that line when the pause is over.
void NarrativeManager::StopDialogue() {
    if (!current_message.was_set()) return;
    DialogueMessage* message = current_message.get();
    // Walks the stops in progress, innermost first. A listener that stops the same message again
    // would otherwise invoke its end callbacks without end.
    for (const StoppingMessage* s = stopping_messages_; s; s = s->outer)
        if (s->message == message) return;  // its stop is under way further up
    // The line this stop reports, as it was when the stop began.
    const engine::Ref<NarrativeEventLine> line = current_event_line;
    const unsigned serial = ++flow_serial_;
    if (message) {
        const StoppingMessage stopping{message, stopping_messages_};
        stopping_messages_ = &stopping;
        engine::Ref<DialogueMessage> alive(message);
        message->onEnd.Invoke();
        if (alive) onDialogueMessageEnd.Invoke(line.get(), message);
        // Unlinked before the return below, since the entry lives on this call's stack.
        stopping_messages_ = stopping.outer;
        // A listener ended the event, started a line, a message or an event: the flow is as it left it.
        if (flow_serial_ != serial) return;
        // The message's pause now delays the next step: with 1.5, Update keeps the line until the
        // timer, restarted below, has passed 1.5.
        pause_duration = alive ? message->pause : 0.0f;
    }
    current_message = nullptr;
    current_actor = nullptr;
    event_timer = 0;
}

// Closes the message, tells the manager's listeners, then the choice's own, and finally jumps to
// go_to if there is one. Without a go_to the event carries on with its queued lines.
void NarrativeManager::SelectChoice(int choice_index) {
    if (selecting_choice_) return;  // the choice being made is not made again by its own listeners
    NarrativeEventLine* current = current_event_line.get();
    if (!current) return;
    DialogueChoice* choice = current->GetChoice(choice_index);
    if (!choice) return;
    struct Selecting {
        bool& flag;
        explicit Selecting(bool& f) : flag(f) { flag = true; }
        // Clears the flag on each way out, including the early returns after a destroyed choice.
        ~Selecting() { flag = false; }
        Selecting(const Selecting&) = delete;
        Selecting& operator=(const Selecting&) = delete;
    } selecting(selecting_choice_);
    // The line and event the choice belongs to, whatever the listeners below do to the flow.
    const engine::Ref<NarrativeEventLine> line(current);
    const engine::Ref<NarrativeEvent> running = current_event;
    engine::Ref<DialogueChoice> alive(choice);
    StopDialogue();
    onChoiceSelected.Invoke(line.get(), choice_index);
    if (!alive) return;
    choice->onSelect.Invoke(choice->choice_index);
    if (!alive) return;
    // Read only now, so a listener can still change the destination. The new event inherits the
    // triggerer of the event the choice was made in, even if that one has ended meanwhile.
    if (NarrativeEvent* go_to = choice->go_to.get()) {
        NarrativeEvent* event = running.get();
        go_to->TriggerImmediately(event ? event->last_triggerer.get() : nullptr);
    }
}

// The record is written before the callbacks, so listeners already read the new status; the
// automatic quest's own hook runs last. The other quest changes below keep this order.
void NarrativeManager::StartQuest(QuestData* quest) {
    if (!quest) return;
    NarrativeData* data = NarrativeData::Get();
    const int status = GetQuestStatus(quest);
    if (status == 1) return;
    if (status <= 0 && data) data->StartQuest(quest->quest_id);
    onQuestStart.Invoke(quest);
    if (auto* auto_quest = dynamic_cast<QuestAutoData*>(quest)) auto_quest->OnStart();
}

// Only an active quest can be completed, so a second call announces nothing.
void NarrativeManager::CompleteQuest(QuestData* quest) {
    if (!quest || GetQuestStatus(quest) != 1) return;
    if (NarrativeData* data = NarrativeData::Get()) data->CompleteQuest(quest->quest_id);
    onQuestComplete.Invoke(quest);
    if (auto* auto_quest = dynamic_cast<QuestAutoData*>(quest)) auto_quest->OnComplete();
}

// Like completion, this needs an active quest: one that is completed cannot fail afterwards.
void NarrativeManager::FailQuest(QuestData* quest) {
    if (!quest || GetQuestStatus(quest) != 1) return;
    if (NarrativeData* data = NarrativeData::Get()) data->FailQuest(quest->quest_id);
    onQuestFail.Invoke(quest);
    if (auto* auto_quest = dynamic_cast<QuestAutoData*>(quest)) auto_quest->OnFail();
}

void NarrativeManager::CancelQuest(QuestData* quest) {
    // Looser than the two above: any status from 1 up can be cancelled, not just an active quest.
    if (!quest || GetQuestStatus(quest) < 1) return;
    if (NarrativeData* data = NarrativeData::Get()) data->CancelQuest(quest->quest_id);
    onQuestCancel.Invoke(quest);
    if (auto* auto_quest = dynamic_cast<QuestAutoData*>(quest)) auto_quest->OnCancel();
}

// Without a quest or a record this is 0, which the functions above treat as not started.
int NarrativeManager::GetQuestStatus(const QuestData* quest) const {
    NarrativeData* data = NarrativeData::Get();
    return quest && data ? data->GetQuestStatus(quest->quest_id) : 0;
}

// Changes the record only. An automatic quest sees the new progress when Update next asks for its
// conditions.
void NarrativeManager::AddQuestProgress(const QuestData* quest, const std::string& progress, int value) {
    NarrativeData* data = NarrativeData::Get();
    if (quest && data) data->AddQuestProgress(quest->quest_id, progress, value);
}

void NarrativeManager::SetQuestProgress(const QuestData* quest, const std::string& progress, int value) {
    NarrativeData* data = NarrativeData::Get();
    if (quest && data) data->SetQuestProgress(quest->quest_id, progress, value);
}

int NarrativeManager::GetQuestProgress(const QuestData* quest, const std::string& progress) const {
    NarrativeData* data = NarrativeData::Get();
    return quest && data ? data->GetQuestProgress(quest->quest_id, progress) : 0;
}

// The callbacks first, so that a game with its own sound (use_custom_audio) hears everything; then the
// scene's audio channel manager, when it has one.
void NarrativeManager::PlaySFX(const std::string& channel, engine::AudioClip* clip, float vol) {
    onPlaySFX.Invoke(channel, clip, vol);
    if (TheAudio* audio = use_custom_audio ? nullptr : TheAudio::Get())
        audio->PlaySFX(channel, clip, vol, true);
}

void NarrativeManager::PlayMusic(const std::string& channel, engine::AudioClip* clip, float vol) {
    onPlayMusic.Invoke(channel, clip, vol);
    if (TheAudio* audio = use_custom_audio ? nullptr : TheAudio::Get())
        audio->PlayMusic(channel, clip, vol, true);
}

void NarrativeManager::StopMusic(const std::string& channel) {
    onStopMusic.Invoke(channel);
    if (TheAudio* audio = use_custom_audio ? nullptr : TheAudio::Get()) audio->StopMusic(channel);
}

// A new roll replaces the earlier value under the same id. Rolls live in the manager and are not
// written to the state record here.
void NarrativeManager::RollRandomValue(const std::string& id, int min, int max) {
    random_values.insert_or_assign(id, NarrativeRandom::Int(min, max));
}

int NarrativeManager::GetRandomValue(std::string_view id) const {
    auto it = random_values.find(id);
    return it == random_values.end() ? 0 : it->second;
}

}  // namespace Yarnwick
