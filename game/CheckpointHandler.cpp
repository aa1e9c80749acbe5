/*
 * Keeps the status of the listed checkpoints and puts the player back at the right one. Awake
 * settles the list and sets its entries to Inactive; UpdateCheckpoints then applies the mode's
 * rules, and passes each change to UpdateCheckpointStatus, which writes the status, calls the
 * response and stores the active position. Restart reads that position back, or searches the
 * statuses when saving is off, and falls back to the spawn point. The order of the list matters,
 * since the stored value is a position in it.
 */
#include "game/CheckpointHandler.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/storage/Settings.h"
#include "game/ICheckpointChangeResponse.h"

void CheckpointHandler::Awake() {
    instance = this;
    _checkpointchangeresponse = nullptr;
    for (const auto& c : object().components()) {
        if (c.get() != this && c->alive() && dynamic_cast<ICheckpointChangeResponse*>(c.get())) {
            _checkpointchangeresponse = c.get();
            break;
        }
    }
    if (!_checkpointchangeresponse) engine::Log::Warning("No Checkpoint Changing Script Assigned");

    engine::Scene* own = scene();
    player = own ? own->FindWithTag("Player") : nullptr;
    if (mode == Mode::Ordered) {
        engine::Log::Warning("Make Sure You filled the checkpoints array");
    } else {
        std::vector<engine::SceneObject*> found;
        if (own) own->FindAllWithTag("checkpoint", found);
        // The raw pointers become weak references here, so an object destroyed later reads as none
        // instead of dangling.
        checkpoints.assign(found.begin(), found.end());
    }
    // This leaves the stored position alone, because only the Active status is written to the
    // settings; a Restart after Awake can therefore still find the checkpoint of an earlier run.
    for (std::size_t i = 0; i < checkpoints.size(); ++i)
        if (engine::SceneObject* cp = Live(i)) UpdateCheckpointStatus(cp, checkpoint::state::Inactive);
}

ICheckpointChangeResponse* CheckpointHandler::response() const {
    engine::Component* c = _checkpointchangeresponse.get();
    // A response whose destroy is pending already counts as gone. The cast is needed again because
    // the reference is kept as a plain Component.
    return c && !c->destroying() ? dynamic_cast<ICheckpointChangeResponse*>(c) : nullptr;
}

std::string CheckpointHandler::SettingsKey() const {
    // The handler's own scene is the running one once it plays; while a new scene is being created the
    // running one is still the old scene, whose key is not this level's.
    const engine::Scene* level = scene();
    if (!level) level = engine::ActiveScene();
    return (level ? level->name() : std::string()) + "Checkpoint";
}

engine::SceneObject* CheckpointHandler::Live(std::size_t i) const {
    // A checkpoint destroyed since (the scale response destroys locked ones) reads as none. One whose
    // destroy is still pending at the end of this frame is there for the rest of the frame.
    return checkpoints[i].get();
}

bool CheckpointHandler::Touched(const engine::SceneObject& cp) {
    // True for Active, Used and Locked alike; an object without a checkpoint component counts as
    // untouched.
    const checkpoint* c = cp.GetComponent<checkpoint>();
    return c && c->status != checkpoint::state::Inactive;
}

void CheckpointHandler::UpdateCheckpoints(engine::SceneObject* curCheck) {
    if (!curCheck) return;
    // Raised even for a reach the mode then ignores, such as a locked checkpoint or one out of
    // order.
    onReached.Invoke(this, curCheck);
    switch (mode) {
        case Mode::Regular:
            // The sweep comes before the activation, so that the old active checkpoint gives way:
            // with Used, Active, Inactive, reaching the third gives Used, Used, Active. Reaching
            // the active one again shows it as Used and then as Active.
            for (std::size_t i = 0; i < checkpoints.size(); ++i)
                if (engine::SceneObject* cp = Live(i); cp && Touched(*cp))
                    UpdateCheckpointStatus(cp, checkpoint::state::Used);
            UpdateCheckpointStatus(curCheck, checkpoint::state::Active);
            break;
        case Mode::Locked: {
            const checkpoint* reached = curCheck->GetComponent<checkpoint>();
            // A locked checkpoint stays locked, and the one active now keeps its place.
            if (reached && reached->status == checkpoint::state::Locked) return;
            // curCheck is left out of the sweep: locking it could destroy it, as the scale
            // response does, just before it is made Active.
            for (std::size_t i = 0; i < checkpoints.size(); ++i)
                if (engine::SceneObject* cp = Live(i); cp && cp != curCheck && Touched(*cp))
                    UpdateCheckpointStatus(cp, checkpoint::state::Locked);
            UpdateCheckpointStatus(curCheck, checkpoint::state::Active);
            break;
        }
        case Mode::Ordered:
            if (index < 0 || index >= static_cast<int>(checkpoints.size())) return;
            // Only the entry at index counts. With index 1 and three entries, reaching entry 0 or
            // 2 ends here; reaching entry 1 locks entry 0 if it was touched, activates entry 1 and
            // moves index to 2. After the last entry index equals the size, and the range test
            // above turns every further reach away.
            if (checkpoints[static_cast<std::size_t>(index)].get() != curCheck) return;
            for (std::size_t i = 0; i < checkpoints.size(); ++i)
                if (engine::SceneObject* cp = Live(i); cp && Touched(*cp))
                    UpdateCheckpointStatus(cp, checkpoint::state::Locked);
            UpdateCheckpointStatus(curCheck, checkpoint::state::Active);
            ++index;
            break;
    }
}

void CheckpointHandler::UpdateCheckpointStatus(engine::SceneObject* cp, checkpoint::state state) {
    if (!cp) return;
    // Set before the response is called, so a response that looks at the checkpoint sees the new
    // status.
    if (checkpoint* c = cp->GetComponent<checkpoint>()) c->status = state;
    if (ICheckpointChangeResponse* r = response()) {
        switch (state) {
            case checkpoint::state::Inactive:
                r->OnCheckpointInactive(*cp);
                break;
            case checkpoint::state::Active:
                r->OnCheckpointActive(*cp);
                break;
            case checkpoint::state::Used:
                r->OnCheckpointUsed(*cp);
                break;
            case checkpoint::state::Locked:
                r->OnCheckpointLocked(*cp);
                break;
        }
    }
    // An object that is not in the list is stored as -1, which Restart takes as no checkpoint.
    if (state == checkpoint::state::Active && saveToSettings)
        engine::Settings::SetInt(SettingsKey(), CheckpointGo2Id(cp));
}

int CheckpointHandler::CheckpointGo2Id(const engine::SceneObject* cp) const {
    if (!cp) return -1;
    // An object listed twice gets its first position.
    for (std::size_t i = 0; i < checkpoints.size(); ++i)
        if (checkpoints[i].get() == cp) return static_cast<int>(i);
    return -1;
}

void CheckpointHandler::Restart() {
    const engine::SceneObject* target = nullptr;
    if (saveToSettings) {
        // -1 means none: it is the default for a missing key and also what ResetLevelCheckpoints
        // stores.
        const int stored = engine::Settings::GetInt(SettingsKey(), -1);
        engine::Log::Info(std::to_string(stored));
        // A position the current list does not hold (the level's checkpoints changed since it was
        // stored, or the checkpoint is gone) counts as none: the player starts at the spawn point.
        if (stored >= 0 && static_cast<std::size_t>(stored) < checkpoints.size())
            target = Live(static_cast<std::size_t>(stored));
    } else {
        // Without saving, the statuses are the only memory of progress; the first Active entry
        // ends the search.
        for (std::size_t i = 0; i < checkpoints.size() && !target; ++i) {
            engine::SceneObject* cp = Live(i);
            const checkpoint* c = cp ? cp->GetComponent<checkpoint>() : nullptr;
            if (c && c->status == checkpoint::state::Active) target = cp;
        }
    }
    if (!target) {
        target = spawn.get();
        if (!target) {
            engine::Log::Warning("Please Set an Initial Spawn Point");
            return;
        }
    }
    if (PlacePlayerAt(target)) onRestart.Invoke(this, target);
}

bool CheckpointHandler::PlacePlayerAt(const engine::SceneObject* target) {
    // A scene without a player has nobody to place.
    engine::SceneObject* p = player.get();
    if (!p || !target) return false;
    // Only the position is taken over; the target's rotation and scale are not applied to the
    // player.
    p->transform().SetPosition(target->transform().position());
    return true;
}

void CheckpointHandler::ResetLevelCheckpoints() {
    if (saveToSettings) engine::Settings::SetInt(SettingsKey(), -1);
    for (std::size_t i = 0; i < checkpoints.size(); ++i)
        if (engine::SceneObject* cp = Live(i)) UpdateCheckpointStatus(cp, checkpoint::state::Inactive);
    index = 0;
}
