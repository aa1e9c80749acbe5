#pragma once
// The draw lists of the running scene's cameras (and of other views), kept up to date by the frame
// loop's draw-lists phase.
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class Scene;

class DrawLists {
public:
    /// The camera's draw list. It is made (and filled) the first time it is asked for, and from then
    /// on refreshed every frame while the camera is enabled on an active object; it goes with the
    /// camera. Cameras nothing draws cost nothing. The reference is for the frame it is asked in:
    /// once the camera is destroyed the next frame drops its list, so keep a Ref<Camera> and ask again.
    static const DrawList& Of(const Camera& camera);
    /// What a camera's list takes from it: its culling mask, position and forward axis.
    static DrawView ViewOf(const Camera& camera);

    /// Where a list's view comes from each frame: false when it draws nothing this frame (its list
    /// is then left as it was, and rebuilt when it draws again).
    using ViewSource = bool (*)(const void* owner, DrawView& view);
    /// A list of a view that is not a camera, kept for `owner` (which removes it before it goes).
    static DrawList& Add(const void* owner, ViewSource source);
    static void Remove(const void* owner);

    /// The frame's draw-lists phase: refreshes every list, then forgets the frame's changes of the
    /// renderers. The frame loop runs it after the late updates, before it empties the scene's list
    /// of moved transforms; code that drives a scene without the frame loop calls it, then
    /// Scene::ClearMovedTransforms, at the end of each of its frames.
    static void RefreshAll(Scene& scene);

private:
    struct Entry {
        const void* owner;
        ViewSource source;  // nullptr for a camera
        Ref<Camera> camera;
        std::unique_ptr<DrawList> list;
    };
    static std::vector<Entry>& entries();
    static Entry* Find(const void* owner);
};

}  // namespace engine
