/*
 * Keeps the object tree and the active state that follows from it. A parent owns its children,
 * while each child holds a plain pointer back and its own position in the list, so leaving or
 * moving needs no search. Appending, detaching and reordering bump two counters: the activity walk
 * here watches the per-object one, and Scene::DestroyNow the shared one. Changes of activity run
 * down the tree and call into the scene, which runs the component hooks; those hooks may edit the
 * tree again before the call returns.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

// The transform goes in directly, not through Attach, with no phases, so it never joins an update
// list.
SceneObject::SceneObject(std::string name) : name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->object_ = this;
    t->phases_ = 0;
    t->type_ = Types::Find<Transform>();
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Children first, then components, each releasing its handle as it goes.
    children_.clear();
    components_.clear();
}

// The scene's hidden root reads as no parent; code that walks or edits the tree uses parent_
// instead.
SceneObject* SceneObject::parent() const {
    return (parent_ && !parent_->is_scene_root_) ? parent_ : nullptr;
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= child_count()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

int SceneObject::sibling_index() const {
    return parent_ ? static_cast<int>(index_in_parent_) : 0;
}

// The index is clamped and counts positions after the object is taken out: in A B C D, moving A to
// 2 leaves B C D, then gives B C A D, renumbered from 0.
void SceneObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    const std::size_t from = index_in_parent_;
    const auto to = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(siblings.size()) - 1));
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
    parent_->RenumberChildren(std::min(from, to));
    ++parent_->children_version_;
    ++tree_changes_;
}

// The caller sets the child's parent_; only its position is set here.
void SceneObject::AppendChild(std::unique_ptr<SceneObject> child) {
    child->index_in_parent_ = children_.size();
    children_.push_back(std::move(child));
    ++children_version_;
    ++tree_changes_;
}

void SceneObject::RenumberChildren(std::size_t from) {
    for (std::size_t i = from; i < children_.size(); ++i)
        children_[i]->index_in_parent_ = i;
}

bool SceneObject::IsDescendantOf(const SceneObject& other) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

// Hands ownership to the caller, so dropping the result frees the whole subtree. The scene pointer
// and active state stay as they were.
std::unique_ptr<SceneObject> SceneObject::Detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    const std::size_t at = index_in_parent_;
    std::unique_ptr<SceneObject> self = std::move(siblings[at]);
    // The siblings after it move up one, as the list's own erase moves them.
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(at));
    parent_->RenumberChildren(at);
    ++parent_->children_version_;
    ++tree_changes_;
    parent_ = nullptr;
    index_in_parent_ = 0;
    return self;
}

bool SceneObject::SetParent(SceneObject* new_parent, bool keep_world) {
    if (is_scene_root_ || new_parent == this) return false;
    if (new_parent && (new_parent->IsDescendantOf(*this) || new_parent->scene_ != scene_)) return false;
    SceneObject* target = new_parent;
    if (!target) {
        if (!scene_) return parent_ == nullptr;  // a template's root stays a root
        target = scene_->root_.get();
    }
    if (target == parent_) return true;

    // World values are read while the old parent chain still stands; after Detach they could not
    // be worked out.
    const Vector3 position = transform_->position();
    const Quaternion rotation = transform_->rotation();
    const Vector3 scale = transform_->lossy_scale();
    std::unique_ptr<SceneObject> self;
    if (parent_) {
        self = Detach();
    } else {
        return false;  // a tree's root is owned by whoever made it, not by a parent
    }
    parent_ = target;
    target->AppendChild(std::move(self));
    if (keep_world) {
        transform_->SetPosition(position);
        transform_->SetRotation(rotation);
        const Vector3 ps = target->transform_->lossy_scale();
        // World scale 6 under a parent scale of 2 becomes local 3; under a zero scale the world
        // value is kept, avoiding a division by zero.
        auto div = [](float a, float b) { return b == 0.0f ? a : a / b; };
        transform_->SetLocalScale(target->is_scene_root_
                                      ? scale
                                      : Vector3{div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
    } else {
        transform_->Moved();  // the same local values under another parent
    }
    // Hooks run last, when the tree and transform are already in their new state.
    SetActiveInHierarchyRecursive(target->active_in_hierarchy_);
    return true;
}

// Takes the first name match at each level and never backs up: with two children A where only the
// second holds B, "A/B" finds nothing. Empty parts are skipped, and a path without names gives
// nullptr.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const SceneObject* next = nullptr;
        for (const auto& c : at->children_) {
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

std::string SceneObject::Path() const {
    if (is_scene_root_) return "/";
    std::string path;
    for (const SceneObject* o = this; o && !o->is_scene_root_; o = o->parent_)
        path.insert(0, "/" + o->name_);
    return path;
}

int SceneObject::ComponentIndex(const Component& component) const {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i].get() == &component) return static_cast<int>(i);
    return -1;
}

// An unregistered type gets every phase and a null type, and Scene::CloneTree then leaves it out
// of copies.
Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    const Component& c = *component;
    const TypeInfo* type = c.type_ ? c.type_ : Types::Find(typeid(c));
    const std::uint8_t phases = type ? type->phases : std::uint8_t{Component::kAllPhases};
    return Attach(std::move(component), phases, type);
}

Component& SceneObject::Attach(std::unique_ptr<Component> c, std::uint8_t phases, const TypeInfo* type) {
    Component& ref = *c;
    ref.object_ = this;
    ref.phases_ = phases;
    ref.type_ = type;
    // Listed before the scene hears of it, so its Awake already finds it on the object.
    components_.push_back(std::move(c));
    if (scene_) scene_->ComponentAttached(ref);
    return ref;
}

void SceneObject::SetActive(bool active) {
    if (active_self_ == active || is_scene_root_) return;
    active_self_ = active;
    // Under an inactive parent only the object's own flag changes, and no hook runs.
    SetActiveInHierarchyRecursive(parent_ && parent_->active_in_hierarchy_);
}

void SceneObject::SetActiveInHierarchyRecursive(bool parent_active) {
    const bool now = parent_active && active_self_ && scene_ != nullptr && alive() && !dying_;
    // Stopping here also skips the children, which already follow this state.
    if (now == active_in_hierarchy_) return;
    // Set before the hooks, so a nested call made by one compares against the new state.
    active_in_hierarchy_ = now;
    if (now)
        scene_->ObjectActivated(*this);
    else if (scene_)
        scene_->ObjectDeactivated(*this);
    // A hook may add, move or reorder children, this object's state included, while the walk is
    // under way. Bringing a child to the state asked for does nothing when it is there already, so
    // after a change to the list the walk starts over: nothing is skipped, nothing is called twice,
    // and a walk the tree does not change costs what a plain loop does.
    for (std::size_t i = 0; i < children_.size();) {
        const std::uint32_t version = children_version_;
        // Passes the current member, not `now`, as a hook may have switched this object meanwhile.
        children_[i]->SetActiveInHierarchyRecursive(active_in_hierarchy_);
        i = version == children_version_ ? i + 1 : 0;
    }
}

// Runs no hooks; Scene::Attach calls it before activation, so the whole tree knows its scene by
// the first Awake.
void SceneObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_)
        c->SetSceneRecursive(scene);
}

}  // namespace engine
