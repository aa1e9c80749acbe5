#pragma once
// The draw lists of the running scene's views, refreshed by the frame loop's draw-lists phase.
#include <memory>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

class Scene;

class DrawLists {
public:
    /// Where a list's view comes from each frame: false when it draws nothing this frame (its list
    /// is then left as it was, and rebuilt when it draws again).
    using ViewSource = bool (*)(const void* owner, DrawView& view);

    /// A list kept for `owner` (anything that outlives it or removes it), refreshed every frame
    /// with the view `source` gives.
    static DrawList& Add(const void* owner, ViewSource source);
    static void Remove(const void* owner);
    static DrawList* Find(const void* owner);

    /// The frame's draw-lists phase: refreshes every list, then forgets the frame's changes of the
    /// renderers. The frame loop runs it after the late updates, before it empties the scene's list
    /// of moved transforms; code that drives a scene without the frame loop calls it, then
    /// Scene::ClearMovedTransforms, at the end of each of its frames.
    static void RefreshAll(Scene& scene);

private:
    struct Entry {
        const void* owner;
        ViewSource source;
        std::unique_ptr<DrawList> list;
    };
    static std::vector<Entry>& entries();
};

}  // namespace engine
