#include "narrative/ui/TheUI.h"

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick {

void TheUI::Awake() {
    _instance = this;
    canvas = GetComponent<engine::Canvas>();
    rect = GetComponent<engine::RectTransform>();
}

void TheUI::Start() {
    // Only the camera is set: whether the canvas is drawn by it (camera mode) or over the screen
    // is the template's choice, and a canvas of camera mode without a main camera is an overlay.
    if (engine::Canvas* c = canvas.get()) c->render_camera = engine::Camera::main();
}

}  // namespace Yarnwick
