#pragma once
// Shows a checkpoint's status as its size; a locked checkpoint is destroyed. Logs nothing.
#include "engine/scene/Component.h"
#include "game/ICheckpointChangeResponse.h"

class CheckpointChangeScale : public engine::Component, public ICheckpointChangeResponse {
public:
    float activeScale = 1;
    float inactiveScale = 0.1f;
    float usedScale = 0.5f;

    void OnCheckpointInactive(engine::SceneObject& checkpoint) override;
    void OnCheckpointActive(engine::SceneObject& checkpoint) override;
    void OnCheckpointUsed(engine::SceneObject& checkpoint) override;
    void OnCheckpointLocked(engine::SceneObject& checkpoint) override;
};
