#pragma once
// Keeps the story on disk at the moments a player expects it kept: when a checkpoint becomes active
// (through CheckpointSaveResponse), when the scene is left for another (the exit zone's load, a scene
// changer), and when the game quits; content may also bind Save to a button or an event. The next
// start goes on from that save, because the scene's NarrativeManager loads the last save as it wakes.
//
// The record goes under its own save name (the one the manager loaded it by: the last-save setting's,
// or "player" on a first start), and the save makes that name the last save, so a relaunch finds it.
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Expected.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

class StorySaver : public engine::Component {
public:
    /// The latest saver created. Weak, so a saver gone with its scene reads as none.
    static inline engine::Ref<StorySaver> instance;

    // Authored.
    /// Save as the scene is about to be replaced by another one.
    bool saveOnSceneChange = true;
    /// Save when the game quits.
    bool saveOnQuit = true;

    /// What the latest save asked for by one of the moments above or by a binding gave.
    engine::Status lastResult;

    /// Why a save happens.
    enum class Moment { kCall, kCheckpoint, kSceneChange, kQuit };
    /// "call", "checkpoint", "scene-change", "quit".
    static const char* MomentName(Moment moment);

    /// Raised after every save this saver tried, written or not: the moment, the name it went under
    /// and the answer Save gave.
    engine::Signal<StorySaver, StorySaver*, Moment, const std::string&, const engine::Status&> onSaved;

    void Awake() override;

    /// Saves the current story record under SaveName(). A fault comes back with why: no record to
    /// save, a file that could not be written (the save system logs its own line for that), or a
    /// name that could not be kept as the last save. The game goes on either way.
    engine::Status Save(Moment moment = Moment::kCall);
    /// The name a save goes under now: the current record's save name, else the last-save setting's,
    /// else "player".
    static std::string SaveName();

private:
    void SaveAt(bool wanted, Moment moment);
    engine::Status Write(const std::string& name);
};
