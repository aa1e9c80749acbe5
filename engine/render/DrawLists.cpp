/*
 * Keeps one retained draw list per owner in a shared table, searched linearly by the owner's
 * address. Asking for a camera's list, or adding another view, creates the entry and hooks the
 * refresh into the runtime's late phase. That pass then refreshes the lists in turn and drops
 * those whose camera is gone.
 */
#include "engine/render/DrawLists.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/RenderSet.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// A list that exists is refreshed by the frame loop, whether or not content registered the types.
void EnsurePhase() {
    Runtime::SetLatePhase(Runtime::LatePhase::kDrawLists, &DrawLists::RefreshAll);
}
}  // namespace

std::vector<DrawLists::Entry>& DrawLists::entries() {
    static std::vector<Entry> all;
    return all;
}

DrawLists::Entry* DrawLists::Find(const void* owner) {
    for (Entry& e : entries())
        if (e.owner == owner) return &e;
    return nullptr;
}

DrawView DrawLists::ViewOf(const Camera& camera) {
    return {camera.culling_mask, camera.transform().position(), camera.transform().forward()};
}

const DrawList& DrawLists::Of(const Camera& camera) {
    if (Entry* e = Find(&camera); e && e->camera.get() == &camera) return *e->list;
    // A list left by a camera that went, at an address now reused, is replaced.
    Remove(&camera);
    EnsurePhase();
    // The list sits behind a pointer, so references handed out earlier survive the table growing.
    Entry& e = entries().emplace_back(
        Entry{&camera, nullptr, Ref<Camera>(const_cast<Camera*>(&camera)), std::make_unique<DrawList>()});
    if (Scene* scene = camera.scene()) e.list->Refresh(*scene, ViewOf(camera));
    return *e.list;
}

DrawList& DrawLists::Add(const void* owner, ViewSource source) {
    // A second call for the same owner returns the existing list and ignores the new `source`.
    if (Entry* e = Find(owner)) return *e->list;
    EnsurePhase();
    entries().push_back({owner, source, {}, std::make_unique<DrawList>()});
    return *entries().back().list;
}

void DrawLists::Remove(const void* owner) {
    std::erase_if(entries(), [owner](const Entry& e) { return e.owner == owner; });
}

void DrawLists::RefreshAll(Scene& scene) {
    bool gone = false;
    for (Entry& e : entries()) {
        if (!e.source) {
            const Camera* camera = e.camera.get();
            if (!camera) {
                gone = true;
                continue;
            }
            // A list skipped here is rebuilt later: refreshed at frame 5 and next at 7, it finds 7
            // > 5 + 1.
            if (camera->IsActiveAndEnabled() && camera->scene() == &scene)
                e.list->Refresh(scene, ViewOf(*camera));
            continue;
        }
        DrawView view;
        if (e.source(e.owner, view)) e.list->Refresh(scene, view);
    }
    // Entries of other views have an empty camera reference too; testing `source` keeps them.
    if (gone) std::erase_if(entries(), [](const Entry& e) { return !e.source && !e.camera.get(); });
    RenderSet::Get().EndFrame();
}

}  // namespace engine
