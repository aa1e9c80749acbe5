#include "game/CheckpointChangeMaterial.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

void CheckpointChangeMaterial::Show(engine::SceneObject& checkpoint, const char* line,
                                    engine::Material* material) {
    engine::Log::Info(line);
    // Setting none would drop the checkpoint back to the renderer's default look, which no author
    // asks for by leaving a field empty.
    if (!material) return;
    if (auto* renderer = checkpoint.GetComponent<engine::Renderer>()) renderer->SetSharedMaterial(material);
}

void CheckpointChangeMaterial::OnCheckpointInactive(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Inactive", inactive);
}
void CheckpointChangeMaterial::OnCheckpointActive(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Active", active);
}
void CheckpointChangeMaterial::OnCheckpointUsed(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Used", used);
}
void CheckpointChangeMaterial::OnCheckpointLocked(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Locked", locked);
}
