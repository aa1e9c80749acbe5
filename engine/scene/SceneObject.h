#pragma once
// A scene object: a node of the scene tree with a name, tag, layer, active flag, a transform and
// components. It owns its components and its children (kept in order).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;
class Transform;

class SceneObject : public Trackable {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    /// Layer number 0..31 (physics rays and cameras filter by layer masks).
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer == layer_) return;
        layer_ = layer;
        ++layer_changes_;
    }
    /// Counts changes of any object's layer, so that what culls by layer knows when to look again.
    static std::uint64_t layer_changes() { return layer_changes_; }

    /// The object's own active flag.
    bool active_self() const { return active_self_; }
    /// Active and every ancestor active, inside a scene. Only such objects get lifecycle calls.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void SetActive(bool active);

    /// The scene the object is in. A template sits in a scene of its own that never starts.
    Scene* scene() const { return scene_; }

    Transform& transform() const { return *transform_; }

    // Hierarchy
    /// The parent object, or nullptr for a root object of its scene or template.
    SceneObject* parent() const;
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    int child_count() const { return static_cast<int>(children_.size()); }
    SceneObject* child(int index) const;
    /// Position among the parent's children (or among the scene's root objects).
    int sibling_index() const;
    void SetSiblingIndex(int index);
    /// Moves the object under `new_parent` (nullptr: a root of its scene) as the last child. The world
    /// position, rotation and scale stay when `keep_world` is set. Refused across scenes and into the
    /// object's own subtree.
    bool SetParent(SceneObject* new_parent, bool keep_world = true);
    /// Child by name, or by a path of names separated by '/'; first match; nullptr when none.
    SceneObject* Find(std::string_view path) const;
    /// "/Root/Child/Grandchild".
    std::string Path() const;
    bool IsDescendantOf(const SceneObject& other) const;

    // Components
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T, class... A>
    T& AddComponent(A&&... args);
    /// Adds a component made elsewhere (its update phases are taken as all).
    Component& AddComponent(std::unique_ptr<Component> component);

    /// First component of type T on this object (including disabled ones), or nullptr.
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    /// First T on this object or an ancestor; objects that are not active in the hierarchy are
    /// skipped unless `include_inactive`.
    template <class T>
    T* GetComponentInParent(bool include_inactive = false) const;
    /// First T on this object or a descendant, depth first in child order.
    template <class T>
    T* GetComponentInChildren(bool include_inactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool include_inactive = false) const;

    /// Position of `component` among this object's components, or -1.
    int ComponentIndex(const Component& component) const;

    bool pending_destroy() const { return pending_destroy_; }

private:
    friend class Scene;
    friend class Transform;
    template <class T>
    friend T& AddComponentTo(SceneObject&);

    Component& Attach(std::unique_ptr<Component> c, std::uint8_t phases, const TypeInfo* type);
    void SetActiveInHierarchyRecursive(bool parent_active);
    void SetSceneRecursive(Scene* scene);
    std::unique_ptr<SceneObject> Detach();
    /// Appends a tree as the last child (its parent_ must already be this object).
    void AppendChild(std::unique_ptr<SceneObject> child);
    /// Tells the children from `from` on where they now are.
    void RenumberChildren(std::size_t from);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline std::uint64_t layer_changes_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool pending_destroy_ = false;
    bool is_scene_root_ = false;       // the hidden root that holds a scene's top-level objects
    bool squeeze_components_ = false;  // destroyed components wait in components_ to be dropped
    bool dying_ = false;               // in a tree being destroyed right now: never active again
    // Counts changes to children_, so that a walk can tell that a hook changed the list under it.
    std::uint32_t children_version_ = 0;
    // Counts changes to any object's children, so that destruction can tell that its hooks changed
    // no tree at all (and need not look for objects they added to the doomed one).
    static inline std::uint64_t tree_changes_ = 0;
    Scene* scene_ = nullptr;
    SceneObject* parent_ = nullptr;
    // Position in parent_->children_, kept current by every change to that list, so that leaving it
    // needs no search (closing a scene takes out every root object in turn).
    std::size_t index_in_parent_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<SceneObject>> children_;
};

/// The scene object of a component, when it has one.
inline SceneObject* ObjectOf(Component* c) {
    return c ? &c->object() : nullptr;
}

}  // namespace engine

#include "engine/scene/SceneObject.inl"
