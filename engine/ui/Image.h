#pragma once
// A UI picture: a sprite, or a plain rectangle of its colour when it has none. Only an element with
// an enabled image whose `raycast_target` is on can be hit by the pointer.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace engine {

class Sprite;

class Image : public Component {
public:
    Sprite* sprite = nullptr;
    Color color = Color::White();
    bool raycast_target = true;
};

}  // namespace engine
