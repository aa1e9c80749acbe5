/*
 * While the left button is held, each update casts a ray of unlimited length from the main camera
 * through the pointer and uses the hit point only when Raycast reports one.
 */
#include "game/MouseFollow3D.h"

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"

void MouseFollow3D::Update() {
    if (!engine::Input::GetMouseButton(0)) return;
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    const engine::Vector2 pointer = engine::Input::MousePosition();
    const engine::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y, 0});
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ray.origin, ray.direction, engine::Physics::kInfinity, hit))
        transform().SetPosition(hit.point);
}
