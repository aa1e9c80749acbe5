// The condition types that look at the scene: objects, the actor and region registries, tags and the
// events' start counts.
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "narrative/conditions/ConditionFamilies.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"

namespace Yarnwick::conditions {

namespace {

// Active objects (in the hierarchy) with the tag, as the scene's FindAllWithTag finds them, counted
// without collecting them. Nothing runs during the walk, so the tree cannot change under it.
int CountTagged(const engine::SceneObject& o, const std::string& tag) {
    if (!o.active_in_hierarchy()) return 0;
    int n = o.CompareTag(tag) ? 1 : 0;
    for (const auto& child : o.children())
        n += CountTagged(*child, tag);
    return n;
}

}  // namespace

bool IsVisible(const NarrativeCondition& c, Actor*) {
    const engine::SceneObject* o = c.value_object.get();
    return c.ApplyPolarity(o && o->active_self());
}

bool InsideRegion(const NarrativeCondition& c, Actor*) {
    bool inside = false;
    if (const ActorData* data = c.GetActorData()) {
        const Actor* actor = Actor::Get(data);
        const Region* region = Region::Get(c.target_id);
        inside = actor && region && region->IsInsideXZ(actor->GetPosition());
    }
    return c.ApplyPolarity(inside);
}

bool CountSceneObjects(const NarrativeCondition& c, Actor*) {
    int count = 0;
    if (const engine::Scene* scene = c.scene())
        for (const auto& root : scene->roots())
            count += CountTagged(*root, c.target_id);
    return NarrativeCondition::CompareInt(c.oper, count, c.value_int);
}

bool EventTriggered(const NarrativeCondition& c, Actor*) {
    const engine::SceneObject* o = c.value_object.get();
    const NarrativeEvent* e = o ? o->GetComponent<NarrativeEvent>() : nullptr;
    if (!e) return false;
    return c.ApplyPolarity(e->trigger_count > 0);
}

}  // namespace Yarnwick::conditions
