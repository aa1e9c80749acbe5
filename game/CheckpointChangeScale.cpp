/*
 * Gives the checkpoint it is handed the same local scale on all three axes, which replaces an
 * authored scale rather than multiplying it.
 */
#include "game/CheckpointChangeScale.h"

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

void CheckpointChangeScale::OnCheckpointInactive(engine::SceneObject& checkpoint) {
    checkpoint.transform().SetLocalScale({inactiveScale, inactiveScale, inactiveScale});
}
void CheckpointChangeScale::OnCheckpointActive(engine::SceneObject& checkpoint) {
    checkpoint.transform().SetLocalScale({activeScale, activeScale, activeScale});
}
void CheckpointChangeScale::OnCheckpointUsed(engine::SceneObject& checkpoint) {
    checkpoint.transform().SetLocalScale({usedScale, usedScale, usedScale});
}
void CheckpointChangeScale::OnCheckpointLocked(engine::SceneObject& checkpoint) {
    // Once the object is gone the handler's list reads its entry as none, so a later reset does
    // not bring it back.
    engine::Destroy(&checkpoint);
}
