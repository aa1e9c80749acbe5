#pragma once
// Puts its object where the pointer meets the world while the left mouse button is held.
#include "engine/scene/Component.h"

class MouseFollow3D : public engine::Component {
public:
    /// A ray from the main camera through the pointer against the default raycast layers; the object
    /// moves to the first collider hit and stays where it is when nothing is hit or there is no main
    /// camera.
    void Update() override;
};
