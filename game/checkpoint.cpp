#include "game/checkpoint.h"

#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "game/CheckpointHandler.h"

void checkpoint::OnTriggerEnter(engine::Collider& other) {
    Entered(other.object());
}

void checkpoint::OnTriggerEnter2D(engine::Collider2D& other) {
    Entered(other.object());
}

void checkpoint::Entered(engine::SceneObject& other) {
    if (!other.CompareTag("Player")) return;
    // A level without a handler still plays; its checkpoints just remember nothing.
    if (CheckpointHandler* handler = CheckpointHandler::instance.get()) handler->UpdateCheckpoints(&object());
}
