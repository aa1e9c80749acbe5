#pragma once
// Keeps its object under the pointer while the left mouse button is held, on the plane z = 10.
#include "engine/scene/Component.h"

class MouseFollow : public engine::Component {
public:
    static constexpr float kDepth = 10.0f;

    /// The pointer, at a depth of 0, through the main camera; no main camera, no move.
    void Update() override;
};
