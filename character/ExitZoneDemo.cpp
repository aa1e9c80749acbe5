#include "character/ExitZoneDemo.h"

#include "character/PlayerCharacterDemo.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

namespace Yarnwick::Demo {

namespace {

// Her capsule may sit on a child of her object, as part of her body.
bool IsCharacter(const engine::Collider& other) {
    if (other.object().GetComponent<PlayerCharacterDemo>()) return true;
    const engine::Rigidbody* body = other.attached_rigidbody();
    return body && body->object().GetComponent<PlayerCharacterDemo>();
}

}  // namespace

void ExitZoneDemo::Update() {
    timer += engine::Time::FrameDuration();
}

void ExitZoneDemo::OnTriggerEnter(engine::Collider& other) {
    if (transition || timer <= kInertTime || !IsCharacter(other)) return;
    engine::Runtime* runtime = engine::Runtime::Get();
    // Asked first: the load itself would log a warning of its own, and the player would read two.
    if (!runtime || !runtime->CanLoadScene(scene)) {
        engine::Log::Info(kMissingScene + scene);
        return;
    }
    transition = true;
    runtime->LoadScene(scene);
}

}  // namespace Yarnwick::Demo
