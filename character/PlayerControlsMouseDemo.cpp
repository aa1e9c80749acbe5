#include "character/PlayerControlsMouseDemo.h"

#include <algorithm>
#include <cmath>

#include "character/TheCameraDemo.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Time.h"
#include "engine/ui/EventSystem.h"
#include "narrative/flow/NarrativeManager.h"

namespace Yarnwick::Demo {

namespace {
engine::Vector3 Pointer() {
    const engine::Vector2 p = engine::Input::MousePosition();
    return {p.x, p.y, 0};
}
}  // namespace

void PlayerControlsMouseDemo::Awake() {
    _instance = this;
    last_pos = Pointer();
}

void PlayerControlsMouseDemo::Start() {
    NarrativeManager* manager = NarrativeManager::Get();
    if (!manager) return;
    manager->onPauseGameplay.Add(*this, [this] { paused = true; });
    manager->onUnpauseGameplay.Add(*this, [this] { paused = false; });
}

void PlayerControlsMouseDemo::RaycastFloorPos() {
    const engine::Camera* camera = TheCameraDemo::GetCamera();
    if (!camera) return;  // nothing to cast from: the last floor point stands
    const engine::Vector3 p = Pointer();
    const engine::Vector3 screen = {std::clamp(p.x, 0.0f, static_cast<float>(engine::Input::ScreenWidth())),
                                    std::clamp(p.y, 0.0f, static_cast<float>(engine::Input::ScreenHeight())),
                                    0};
    const engine::Ray ray = camera->ScreenPointToRay(screen);

    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ray.origin, ray.direction, kFloorRayLength, hit, floor_layer)) {
        floor_pos = ray.GetPoint(hit.distance);
        return;
    }
    // The ground plane y = 0, met only in front of the ray's start; a ray level with it never meets
    // it, and dividing by its zero height would give no point at all.
    if (ray.direction.y == 0) return;
    const float d = -ray.origin.y / ray.direction.y;
    if (!(d >= 0) || !std::isfinite(d)) return;
    floor_pos = ray.GetPoint(d);
}

engine::Vector3 PlayerControlsMouseDemo::GetScreenPos() const {
    const engine::Vector3 p = Pointer();
    return {p.x / static_cast<float>(engine::Input::ScreenWidth()),
            p.y / static_cast<float>(engine::Input::ScreenHeight()), 0};
}

bool PlayerControlsMouseDemo::IsMouseOverUI() const {
    return engine::EventSystem::IsPointerOverUI();
}

void PlayerControlsMouseDemo::Update() {
    using engine::Input;
    if (paused) return;

    RaycastFloorPos();

    // The UI test casts against every element, so it is asked only when a button is concerned.
    if (Input::GetMouseButtonDown(0) && !IsMouseOverUI()) {
        onClick.Invoke(floor_pos);
        onClickFloor.Invoke(floor_pos);
    }
    if (Input::GetMouseButtonDown(1) && !IsMouseOverUI()) onRightClick.Invoke(floor_pos);

    mouse_scroll = Input::MouseScrollDelta().y;
    mouse_delta = {Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")};

    const engine::Vector3 p = Pointer();
    if (engine::Vector3::Distance(p, last_pos) > 0.01f) {
        using_timer = 1;
        using_mouse = true;
        last_pos = p;
    }

    mouse_hold_left = Input::GetMouseButton(0) && !IsMouseOverUI();
    mouse_hold_right = Input::GetMouseButton(1) && !IsMouseOverUI();

    if (mouse_hold_left || mouse_hold_right) using_timer = 1;
    using_timer -= engine::Time::FrameDuration();
    using_mouse = using_timer > 0;
}

}  // namespace Yarnwick::Demo
