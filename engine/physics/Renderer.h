#pragma once
// What makes an object visible. The presentation extends it with meshes and materials and the front
// end draws every enabled renderer of an active object; a game switches one off to hide its object.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace engine {

class Renderer : public Component {
public:
    Color color = Color::White();  // authored

    /// Drawn this frame: the component is enabled and its object active.
    bool visible() const { return IsActiveAndEnabled(); }
};

}  // namespace engine
