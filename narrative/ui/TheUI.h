#pragma once
// The one component on the story interface's root canvas: it has the canvas drawn by the scene's
// main camera and lets code reach the canvas.
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Yarnwick {

class TheUI : public engine::Component {
public:
    /// Found on creation on the same object.
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::RectTransform> rect;

    /// The last created root; none when there is none (also once it was destroyed).
    static TheUI* Get() { return _instance.get(); }

    void Awake() override;
    void Start() override;

private:
    static inline engine::Ref<TheUI> _instance;
};

}  // namespace Yarnwick
