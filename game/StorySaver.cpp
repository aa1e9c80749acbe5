#include "game/StorySaver.h"

#include <memory>

#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "narrative/state/NarrativeData.h"

using Yarnwick::NarrativeData;

void StorySaver::Awake() {
    instance = this;
    engine::Runtime* runtime = engine::Runtime::Get();
    if (!runtime) return;
    // Owner-bound: a saver gone with its scene never hears the next scene's hooks.
    runtime->onSceneClosing.Add(*this, [this](engine::Scene& closing) {
        if (&closing == scene()) SaveAt(saveOnSceneChange, Moment::kSceneChange);
    });
    runtime->onQuit.Add(*this, [this] { SaveAt(saveOnQuit, Moment::kQuit); });
}

void StorySaver::SaveAt(bool wanted, Moment moment) {
    if (wanted && enabled()) lastResult = Save(moment);
}

const char* StorySaver::MomentName(Moment moment) {
    switch (moment) {
        case Moment::kCheckpoint:
            return "checkpoint";
        case Moment::kSceneChange:
            return "scene-change";
        case Moment::kQuit:
            return "quit";
        case Moment::kCall:
            break;
    }
    return "call";
}

std::string StorySaver::SaveName() {
    // The record's own name first: a record a menu loaded from another save must not overwrite the
    // last one. With no name it is the last-save setting's, which falls back to "player".
    if (!NarrativeData::IsBlank(NarrativeData::file_loaded)) return NarrativeData::file_loaded;
    return NarrativeData::GetLastSave();
}

engine::Status StorySaver::Save(Moment moment) {
    const std::string name = SaveName();
    const engine::Status result = Write(name);
    onSaved.Invoke(this, moment, name, result);
    return result;
}

engine::Status StorySaver::Write(const std::string& name) {
    NarrativeData* current = NarrativeData::Get();
    // Nothing is written then: an empty record would replace the player's real save of that name.
    if (!current) return engine::MakeError("there is no story record to save (no NarrativeManager)");
    // The current record itself when it is the one kept here, so that what holds it sees the stamps
    // the save puts on it; a record a host supplies through getData is saved as a copy.
    std::shared_ptr<NarrativeData> record = current == NarrativeData::narrative_data.get()
                                                ? NarrativeData::narrative_data
                                                : std::make_shared<NarrativeData>(*current);
    const NarrativeData::SaveResult saved = NarrativeData::Save(name, std::move(record));
    if (!saved.written) return engine::MakeError("the story could not be saved as \"" + name + "\"");
    if (!saved.last_save_kept)
        return engine::MakeError("the story was saved as \"" + name +
                                 "\", but the name could not be kept as the last save");
    return {};
}
