#pragma once
// Shows a checkpoint's status as the shared material of its renderer, and logs each change.
#include "engine/scene/Component.h"
#include "game/ICheckpointChangeResponse.h"

namespace engine {
class Material;
}

class CheckpointChangeMaterial : public engine::Component, public ICheckpointChangeResponse {
public:
    // Authored; a status whose material was left out keeps the renderer's current one.
    engine::Material* active = nullptr;
    engine::Material* inactive = nullptr;
    engine::Material* used = nullptr;
    engine::Material* locked = nullptr;

    void OnCheckpointInactive(engine::SceneObject& checkpoint) override;
    void OnCheckpointActive(engine::SceneObject& checkpoint) override;
    void OnCheckpointUsed(engine::SceneObject& checkpoint) override;
    void OnCheckpointLocked(engine::SceneObject& checkpoint) override;

private:
    static void Show(engine::SceneObject& checkpoint, const char* line, engine::Material* material);
};
