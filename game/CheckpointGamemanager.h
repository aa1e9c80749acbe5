#pragma once
// Restarts the level at the remembered checkpoint on its first frame; R restarts, Q forgets the
// checkpoints (R first when both go down in one frame).
#include "engine/scene/Component.h"

class CheckpointGamemanager : public engine::Component {
public:
    void Start() override;
    void Update() override;
};
