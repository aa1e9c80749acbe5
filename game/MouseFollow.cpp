#include "game/MouseFollow.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"

void MouseFollow::Update() {
    if (!engine::Input::GetMouseButton(0)) return;
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    const engine::Vector2 pointer = engine::Input::MousePosition();
    // At a depth of 0 a perspective camera gives its own position, whatever the pointer: the object
    // then sits level with the camera, kDepth along z.
    const engine::Vector3 point = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0});
    transform().SetPosition({point.x, point.y, kDepth});
}
