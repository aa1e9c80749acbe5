#pragma once
// A scene: the tree of scene objects that is running, and the lists the frame loop walks.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name = "Scene");
    /// Destroys every object at once, with their OnDisable and OnDestroy.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }
    void SetBuildIndex(int index) { build_index_ = index; }

    /// A new active object, a root of the scene or the last child of `parent`. In a started scene
    /// its creation steps run before this returns.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    /// Copies a template or any scene object (with its children and components' authored fields)
    /// into this scene. References inside the copy point into the copy.
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject& Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                             SceneObject* parent = nullptr);
    /// Moves a tree built outside every scene (by the content loader) into this scene as a root.
    SceneObject& Adopt(std::unique_ptr<SceneObject> root);

    /// Destroys the object (and its children) at the end of the frame.
    void Destroy(SceneObject& object);
    /// Removes the component at the end of the frame. A transform cannot be removed.
    void Destroy(Component& component);

    /// The scene's top-level objects, in order.
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return root_->children(); }
    /// The object at a path "/Root/Child" (a leading '/' is optional); first match.
    SceneObject* Find(std::string_view path) const;
    /// First active object with `tag`, or nullptr.
    SceneObject* FindWithTag(std::string_view tag) const;
    /// Every active object with `tag`, in hierarchy order.
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    /// First component of type T in hierarchy order; only active objects unless `include_inactive`.
    template <class T>
    T* FindFirst(bool include_inactive = false) const {
        for (const auto& r : roots())
            if (T* t = r->GetComponentInChildren<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    void FindAll(std::vector<T*>& out, bool include_inactive = false) const {
        for (const auto& r : roots())
            r->GetComponentsInChildren<T>(out, include_inactive);
    }

    /// Runs the creation steps of everything in the scene; from then on objects that enter it are
    /// created at once. The frame loop calls it when the scene becomes the running one.
    void Start();
    bool started() const { return started_; }
    /// The scene is being closed: its objects are going, every one of them, with their OnDestroy.
    bool closing() const { return closing_; }

    // The frame phases, in the order the frame loop calls them.
    /// Start of the components waiting when it is called; those its calls make wait for the next.
    void RunFirstFrames();
    void RunFixedUpdates() { RunPhase(1); }
    void RunUpdates() { RunPhase(0); }
    void RunLateUpdates() { RunPhase(2); }

    /// Number of components waiting in each update list (for tests and statistics).
    int PhaseCount(int phase) const;

    /// Transforms that moved since the list was last cleared, each once, in the order of their first
    /// move (weak references: a destroyed one reads as none). Draw lists update only these.
    const std::vector<Ref<Transform>>& moved_transforms() const { return moved_transforms_; }
    /// Empties the list. The frame loop does it at the end of each frame, once the draw lists read it.
    void ClearMovedTransforms();

    // A subsystem that lives as long as the scene (its physics world). The subsystem makes it on first
    // use; it goes after every object of the scene, so their OnDisable can still reach it.
    class Service {
    public:
        virtual ~Service() = default;
    };
    Service* service() const { return service_.get(); }
    void SetService(std::unique_ptr<Service> service) { service_ = std::move(service); }

private:
    friend class SceneObject;
    friend class Component;

    // Pending destroys run at the end of the frame only, when no component of the scene is
    // running: the frame loop runs them, and code that drives a scene without one goes through
    // SceneTestAccess.
    friend class Runtime;
    friend struct SceneTestAccess;
    void FlushDestroys();

    void ObjectActivated(SceneObject& object);
    void ObjectDeactivated(SceneObject& object);
    void ComponentAttached(Component& component);
    void MakeLive(Component& component);
    void MakeNotLive(Component& component);
    void AddToPhases(Component& component);
    void RemoveFromPhases(Component& component);
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void RunPhase(int phase);
    void CompactPhases();
    void Attach(std::unique_ptr<SceneObject> tree, SceneObject* parent);
    static std::unique_ptr<SceneObject> Copy(const SceneObject& original);
    static std::unique_ptr<SceneObject> CloneTree(
        const SceneObject& source, class CopyContext& ctx,
        std::vector<std::pair<const Component*, Component*>>& pairs);

    friend class Transform;  // puts itself on moved_transforms_
    std::vector<Ref<Transform>> moved_transforms_;

    std::string name_;
    int build_index_ = -1;
    bool started_ = false;
    bool closing_ = false;
    std::unique_ptr<SceneObject> root_;
    std::vector<Component*> phases_[3];
    int holes_[3] = {0, 0, 0};
    std::uint32_t passes_[3] = {0, 0, 0};  // how many times each update list was run
    std::vector<Component*> first_frame_;
    std::vector<Ref<SceneObject>> pending_objects_;
    std::vector<Ref<Component>> pending_components_;
    std::unique_ptr<Service> service_;
};

/// For tests and benchmarks that drive a scene without the frame loop, between frames.
struct SceneTestAccess {
    /// What the end of a frame does: runs the pending destroys.
    static void FlushDestroys(Scene& scene) { scene.FlushDestroys(); }
};

}  // namespace engine
