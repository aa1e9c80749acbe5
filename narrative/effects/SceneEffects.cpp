// Effects on scene objects: move, show, hide, copy and destroy.
#include "engine/math/Quaternion.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "narrative/effects/EffectActions.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/world/Region.h"

namespace Yarnwick::effects {

namespace {
// The region named by target_id, or none for a blank id or an id no region has.
Region* TargetRegion(const NarrativeEffect& effect) {
    if (NarrativeData::IsBlank(effect.target_id)) return nullptr;
    return Region::Get(effect.target_id);
}
}  // namespace

void Move(NarrativeEffect& effect, Actor*) {
    engine::SceneObject* object = effect.value_object.get();
    if (!object) return;
    if (Region* region = TargetRegion(effect)) object->transform().SetPosition(region->PickRandomPosition());
}

void Show(NarrativeEffect& effect, Actor*) {
    if (engine::SceneObject* object = effect.value_object.get()) object->SetActive(true);
}

void Hide(NarrativeEffect& effect, Actor*) {
    if (engine::SceneObject* object = effect.value_object.get()) object->SetActive(false);
}

void Spawn(NarrativeEffect& effect, Actor*) {
    const engine::SceneObject* original = effect.value_object.get();
    if (!original) original = effect.value_template;
    engine::Scene* scene = effect.scene();
    if (!original || !scene) return;
    Region* region = TargetRegion(effect);
    if (!region) return;
    // The copy is a root of the scene and is kept nowhere: the scene owns it.
    scene->Instantiate(*original, region->PickRandomPosition(), engine::Quaternion::Identity());
}

void Destroy(NarrativeEffect& effect, Actor*) {
    engine::SceneObject* object = effect.value_object.get();
    if (object && object->scene()) object->scene()->Destroy(*object);
}

}  // namespace Yarnwick::effects
