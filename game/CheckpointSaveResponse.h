#pragma once
// A checkpoint response that saves the story when a checkpoint becomes active, and leaves the look of
// every status to the other response on its object (colour, material or scale), which it forwards
// each call to. The handler uses the first response on its object, so this one goes before the other.
// It saves through the StorySaver on its own object, else the scene's saver.
#include "engine/scene/Component.h"
#include "game/ICheckpointChangeResponse.h"

class StorySaver;

class CheckpointSaveResponse : public engine::Component, public ICheckpointChangeResponse {
public:
    void OnCheckpointInactive(engine::SceneObject& checkpoint) override;
    void OnCheckpointActive(engine::SceneObject& checkpoint) override;
    void OnCheckpointUsed(engine::SceneObject& checkpoint) override;
    void OnCheckpointLocked(engine::SceneObject& checkpoint) override;

    /// The response that shows the statuses: the first other one on this object, or nullptr.
    ICheckpointChangeResponse* shown() const;
    /// The saver it saves through, or nullptr.
    StorySaver* saver() const;
};
