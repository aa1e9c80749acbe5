#include "game/CheckpointSaveResponse.h"

#include "engine/scene/SceneObject.h"
#include "game/StorySaver.h"

ICheckpointChangeResponse* CheckpointSaveResponse::shown() const {
    for (const auto& c : object().components()) {
        if (c.get() == this || !c->alive() || c->destroying()) continue;
        // Another forwarder would hand the call back here.
        if (dynamic_cast<CheckpointSaveResponse*>(c.get())) continue;
        if (auto* response = dynamic_cast<ICheckpointChangeResponse*>(c.get())) return response;
    }
    return nullptr;
}

StorySaver* CheckpointSaveResponse::saver() const {
    if (StorySaver* own = object().GetComponent<StorySaver>()) return own;
    return StorySaver::instance.get();
}

void CheckpointSaveResponse::OnCheckpointInactive(engine::SceneObject& checkpoint) {
    if (ICheckpointChangeResponse* r = shown()) r->OnCheckpointInactive(checkpoint);
}

void CheckpointSaveResponse::OnCheckpointActive(engine::SceneObject& checkpoint) {
    // Shown first: the scale response may change the object, never the story, so the save sees the
    // same record either way, and the player sees the checkpoint light up before the disk is touched.
    if (ICheckpointChangeResponse* r = shown()) r->OnCheckpointActive(checkpoint);
    if (StorySaver* s = saver()) s->lastResult = s->Save(StorySaver::Moment::kCheckpoint);
}

void CheckpointSaveResponse::OnCheckpointUsed(engine::SceneObject& checkpoint) {
    if (ICheckpointChangeResponse* r = shown()) r->OnCheckpointUsed(checkpoint);
}

void CheckpointSaveResponse::OnCheckpointLocked(engine::SceneObject& checkpoint) {
    if (ICheckpointChangeResponse* r = shown()) r->OnCheckpointLocked(checkpoint);
}
