#pragma once
// The scene's one checkpoint handler: keeps every checkpoint's status, decides by its mode which one
// becomes active when the player reaches it, optionally remembers the active one in the settings store
// (key: the scene's name + "Checkpoint"), and puts the player back there on a restart.
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "game/checkpoint.h"

class ICheckpointChangeResponse;

class CheckpointHandler : public engine::Component {
public:
    enum class Mode { Regular = 0, Locked = 1, Ordered = 2 };

    /// The latest handler created. Weak, so a handler gone with its scene reads as none.
    static inline engine::Ref<CheckpointHandler> instance;

    /// The object tagged "Player", found on creation (an authored value is replaced).
    engine::Ref<engine::SceneObject> player;
    /// Where the player goes when no checkpoint applies; may be absent.
    engine::Ref<engine::SceneObject> spawn;
    bool saveToSettings = false;
    /// Ordered mode: the position in `checkpoints` of the next one that counts.
    int index = 0;
    Mode mode = Mode::Regular;
    /// Positions in this list are the checkpoints' ids. Authored in Ordered mode; otherwise every
    /// object tagged "checkpoint", in scene order, on creation.
    std::vector<engine::Ref<engine::SceneObject>> checkpoints;

    /// Raised when the player reaches a checkpoint, before the mode's rules change any status.
    engine::Signal<CheckpointHandler, CheckpointHandler*, engine::SceneObject*> onReached;
    /// Raised when a restart has put the player at a checkpoint or the spawn point.
    engine::Signal<CheckpointHandler, CheckpointHandler*, const engine::SceneObject*> onRestart;

    void Awake() override;

    /// The player reached `curCheck`: applies the mode's rules.
    void UpdateCheckpoints(engine::SceneObject* curCheck);
    /// Places the player at the remembered checkpoint, or at the spawn point.
    void Restart();
    /// Forgets the remembered checkpoint and sets every checkpoint back to Inactive.
    void ResetLevelCheckpoints();
    /// Sets one checkpoint's status and has the response show it.
    void UpdateCheckpointStatus(engine::SceneObject* cp, checkpoint::state state);
    /// Position of `cp` in `checkpoints`, or -1.
    int CheckpointGo2Id(const engine::SceneObject* cp) const;

    /// The response component on this object, or nullptr (none, or gone).
    ICheckpointChangeResponse* response() const;
    /// The settings key of this level's remembered checkpoint: its scene's name + "Checkpoint".
    std::string SettingsKey() const;

private:
    // The list entry at `i`, or nullptr once its object is gone.
    engine::SceneObject* Live(std::size_t i) const;
    static bool Touched(const engine::SceneObject& cp);
    /// False when there is nobody to place.
    bool PlacePlayerAt(const engine::SceneObject* target);

    engine::Ref<engine::Component> _checkpointchangeresponse;
};
