/*
 * Passes the walking character's state to an animator: Awake finds both and subscribes to her
 * triggers, and Update reports whether she walks. Both are held as references and checked again
 * before each use.
 */
#include "character/PlayerCharacterAnimDemo.h"

#include "character/ComponentBelow.h"
#include "character/PlayerCharacterDemo.h"
#include "engine/animation/Animator.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick::Demo {

void PlayerCharacterAnimDemo::Awake() {
    _instance = this;
    character = object().GetComponent<PlayerCharacterDemo>();
    animator = ComponentBelow<engine::Animator>(object());
    if (PlayerCharacterDemo* c = character.get())
        c->onTriggerAnim.Add(
            *this, [this](std::string_view anim, float duration) { OnTriggerAnim(anim, duration); });
    if (!animator) SetEnabled(false);
}

void PlayerCharacterAnimDemo::OnTriggerAnim(std::string_view anim, float /*duration*/) {
    engine::Animator* a = animator.get();
    if (a && !anim.empty()) a->SetTrigger(anim);
}

void PlayerCharacterAnimDemo::Update() {
    engine::Animator* a = animator.get();
    const PlayerCharacterDemo* c = character.get();
    // An animator switched off gets no walking flag, though OnTriggerAnim does not make that
    // check.
    if (!a || !c || !a->enabled()) return;
    a->SetBool(move_anim, c->IsMoving());
}

}  // namespace Yarnwick::Demo
