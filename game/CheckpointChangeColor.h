/*
 * Holds one colour per status and answers the four calls of ICheckpointChangeResponse by handing
 * the matching colour to the shared Show.
 */
#pragma once
// Shows a checkpoint's status as the colour of its sprite renderer, and logs each change.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/ICheckpointChangeResponse.h"

class CheckpointChangeColor : public engine::Component, public ICheckpointChangeResponse {
public:
    // Read as red, green, blue and alpha, the defaults are opaque green, grey, blue and red.
    engine::Color active{0, 1, 0, 1};
    engine::Color inactive{0.5f, 0.5f, 0.5f, 1};
    engine::Color used{0, 0, 1, 1};
    engine::Color locked{1, 0, 0, 1};

    void OnCheckpointInactive(engine::SceneObject& checkpoint) override;
    void OnCheckpointActive(engine::SceneObject& checkpoint) override;
    void OnCheckpointUsed(engine::SceneObject& checkpoint) override;
    void OnCheckpointLocked(engine::SceneObject& checkpoint) override;

private:
    // Static because the line and the colour arrive as arguments; it reads no field of the
    // component.
    static void Show(engine::SceneObject& checkpoint, const char* line, engine::Color color);
};
