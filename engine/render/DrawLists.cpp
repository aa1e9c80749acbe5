#include "engine/render/DrawLists.h"

#include <algorithm>

#include "engine/render/RenderSet.h"

namespace engine {

std::vector<DrawLists::Entry>& DrawLists::entries() {
    static std::vector<Entry> all;
    return all;
}

DrawList& DrawLists::Add(const void* owner, ViewSource source) {
    if (DrawList* list = Find(owner)) return *list;
    entries().push_back({owner, source, std::make_unique<DrawList>()});
    return *entries().back().list;
}

void DrawLists::Remove(const void* owner) {
    std::erase_if(entries(), [owner](const Entry& e) { return e.owner == owner; });
}

DrawList* DrawLists::Find(const void* owner) {
    for (Entry& e : entries())
        if (e.owner == owner) return e.list.get();
    return nullptr;
}

void DrawLists::RefreshAll(Scene& scene) {
    for (Entry& e : entries()) {
        DrawView view;
        if (e.source(e.owner, view)) e.list->Refresh(scene, view);
    }
    RenderSet::Get().EndFrame();
}

}  // namespace engine
