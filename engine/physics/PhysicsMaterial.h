#pragma once
// How a surface rubs and bounces, shared by the colliders that refer to it.
#include "engine/scene/Asset.h"

namespace engine {

class PhysicsMaterial : public Asset {
public:
    float friction = 0.6f;    // authored: 0 slides freely
    float bounciness = 0.0f;  // authored: 0 stops dead, 1 gives back all the speed
};

}  // namespace engine
