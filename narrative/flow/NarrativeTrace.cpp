/*
 * Turns callbacks of the story and its audio into single lines of text. Attach and AttachAudio
 * register lambdas that format their arguments with the small helpers and pass the result to
 * Write, which stamps it and calls the sink at once, so lines come out in the order the callbacks
 * fire. The lambdas capture this, so the trace object must stay at its address while those
 * callbacks can still be raised.
 */
#include "narrative/flow/NarrativeTrace.h"

#include <cstdio>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/dialogue/NarrativeTool.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"

namespace Yarnwick {

namespace {
std::string PathOf(const NarrativeEvent* e) {
    return e ? e->object().Path() : "-";
}

// Codes are replaced before quoting, so a quote or line break that a replacement brings in is
// escaped too. A null message still gives both columns, a dash and an empty quoted text.
std::string Message(const DialogueMessage* m) {
    if (!m) return "- \"\"";
    const std::string who = m->actor ? m->actor->actor_id : "-";
    return who + " " + TraceQuoted(NarrativeTool::ReplaceCodes(m->text));
}

std::string QuestId(const QuestData* q) {
    return q ? q->quest_id : "-";
}

// A missing clip and one with an empty path both show as a dash: channel "sfx", no clip and volume
// 0.5 give "sfx - 0.50".
std::string Sound(const std::string& channel, const engine::AudioClip* clip, float volume) {
    char v[32];
    std::snprintf(v, sizeof v, " %.2f", static_cast<double>(volume));
    return channel + " " + (clip && !clip->path().empty() ? clip->path() : "-") + v;
}
}  // namespace

// Works byte by byte, which leaves UTF-8 text intact, since the bytes of a multi-byte character
// never equal these ASCII ones.
std::string TraceQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The sink must hold a callable, since calling an empty std::function throws.
void NarrativeTrace::Write(const std::string& text) const {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "t=%.3f ", engine::Time::GameTime());
    sink_(stamp + text);
}

// onRefresh and the manager's own sound relays get no observer here.
void NarrativeTrace::Attach(NarrativeManager& m) {
    m.onEventStart.AddObserver(m, [this](NarrativeEvent* e) { Write("onEventStart " + PathOf(e)); });
    m.onEventEnd.AddObserver(m, [this](NarrativeEvent* e) { Write("onEventEnd " + PathOf(e)); });
    m.onDialogueMessageStart.AddObserver(m, [this](NarrativeEventLine*, DialogueMessage* msg) {
        Write("onDialogueMessageStart " + Message(msg));
    });
    m.onDialogueMessageEnd.AddObserver(m, [this](NarrativeEventLine*, DialogueMessage* msg) {
        Write("onDialogueMessageEnd " + Message(msg));
    });
    m.onPauseGameplay.AddObserver(m, [this] { Write("onPauseGameplay"); });
    m.onUnpauseGameplay.AddObserver(m, [this] { Write("onUnpauseGameplay"); });
    m.onQuestStart.AddObserver(m, [this](QuestData* q) { Write("onQuestStart " + QuestId(q)); });
    m.onQuestComplete.AddObserver(m, [this](QuestData* q) { Write("onQuestComplete " + QuestId(q)); });
    m.onQuestFail.AddObserver(m, [this](QuestData* q) { Write("onQuestFail " + QuestId(q)); });
    m.onQuestCancel.AddObserver(m, [this](QuestData* q) { Write("onQuestCancel " + QuestId(q)); });
    m.onChoiceSelected.AddObserver(
        m, [this](NarrativeEventLine*, int index) { Write("onChoiceSelected " + std::to_string(index)); });
}

void NarrativeTrace::AttachAudio(TheAudio& a) {
    a.onSoundStart.AddObserver(a, [this](const std::string& channel, engine::AudioClip* clip, float volume) {
        Write("sound " + Sound(channel, clip, volume));
    });
    a.onMusicStart.AddObserver(a, [this](const std::string& channel, engine::AudioClip* clip, float volume) {
        Write("music " + Sound(channel, clip, volume));
    });
    a.onMusicStop.AddObserver(a, [this](const std::string& channel) { Write("music-stop " + channel); });
}

}  // namespace Yarnwick
