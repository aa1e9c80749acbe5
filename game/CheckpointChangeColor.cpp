/*
 * Each status callback passes its log text and its colour to Show, which logs first and then tints
 * the sprite. The object changed is the checkpoint handed in, not the one carrying this component,
 * so a single component serves a whole list of checkpoints.
 */
#include "game/CheckpointChangeColor.h"

#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"

void CheckpointChangeColor::Show(engine::SceneObject& checkpoint, const char* line, engine::Color color) {
    engine::Log::Info(line);
    // A checkpoint without a sprite renderer is still logged but keeps its look.
    if (auto* sprite = checkpoint.GetComponent<engine::SpriteRenderer>()) sprite->SetColor(color);
}

void CheckpointChangeColor::OnCheckpointInactive(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Inactive", inactive);
}
void CheckpointChangeColor::OnCheckpointActive(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Active", active);
}
void CheckpointChangeColor::OnCheckpointUsed(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Used", used);
}
void CheckpointChangeColor::OnCheckpointLocked(engine::SceneObject& checkpoint) {
    Show(checkpoint, "Checkpoint Is now Locked", locked);
}
