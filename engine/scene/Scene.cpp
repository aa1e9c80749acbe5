#include "engine/scene/Scene.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/scene/Contexts.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)), root_(std::make_unique<SceneObject>("")) {
    root_->is_scene_root_ = true;
    root_->scene_ = this;
}

Scene::~Scene() {
    // Everything is switched off first (OnDisable), then destroyed (OnDestroy), as at the end of a
    // frame, so registries that components keep are emptied in the usual way.
    closing_ = true;
    root_->SetActiveInHierarchyRecursive(false);
    while (!root_->children_.empty())
        DestroyNow(*root_->children_.back());
    FlushDestroys();
    if (Runtime* runtime = Runtime::Get()) runtime->DropStepHooksOf(*this);
}

void Scene::Attach(std::unique_ptr<SceneObject> tree, SceneObject* parent) {
    SceneObject* target = (parent && parent->scene_ == this && parent->alive()) ? parent : root_.get();
    SceneObject& ref = *tree;
    ref.parent_ = target;
    ref.SetSceneRecursive(this);
    target->AppendChild(std::move(tree));
    ref.SetActiveInHierarchyRecursive(target->active_in_hierarchy_);
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    auto object = std::make_unique<SceneObject>(std::move(name));
    SceneObject& ref = *object;
    Attach(std::move(object), parent);
    return ref;
}

SceneObject& Scene::Adopt(std::unique_ptr<SceneObject> root) {
    SceneObject& ref = *root;
    Attach(std::move(root), nullptr);
    return ref;
}

std::unique_ptr<SceneObject> Scene::CloneTree(const SceneObject& source, CopyContext& ctx,
                                              std::vector<std::pair<const Component*, Component*>>& pairs) {
    auto copy = std::make_unique<SceneObject>(source.name_);
    copy->tag_ = source.tag_;
    copy->layer_ = source.layer_;
    copy->active_self_ = source.active_self_;
    ctx.Map(&source, copy.get());
    const Transform& st = *source.transform_;
    Transform& ct = *copy->transform_;
    ct.local_position_ = st.local_position_;
    ct.local_rotation_ = st.local_rotation_;
    ct.local_scale_ = st.local_scale_;
    ctx.Map(&st, &ct);
    for (const auto& c : source.components_) {
        if (c.get() == &st || !c->alive()) continue;
        const TypeInfo* type = c->type_;
        if (!type || !type->create_component) {
            Log::Warning("copy of " + source.Path() +
                         " leaves out a component of a type that is not registered");
            continue;
        }
        Component& added = copy->Attach(type->CreateComponent(), c->phases_, type);
        added.enabled_ = c->enabled_;
        ctx.Map(c.get(), &added);
        pairs.emplace_back(c.get(), &added);
    }
    for (const auto& child : source.children_) {
        if (!child->alive()) continue;
        std::unique_ptr<SceneObject> cc = CloneTree(*child, ctx, pairs);
        cc->parent_ = copy.get();
        copy->AppendChild(std::move(cc));
    }
    return copy;
}

std::unique_ptr<SceneObject> Scene::Copy(const SceneObject& original) {
    CopyContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::unique_ptr<SceneObject> copy = CloneTree(original, ctx, pairs);
    // Fields are copied once every part of the copy exists, so references can be pointed into it.
    for (auto [from, to] : pairs) {
        for (const FieldInfo* f : to->type_->AllFields())
            f->copy(static_cast<void*>(to), static_cast<const void*>(from), ctx);
    }
    return copy;
}

SceneObject& Scene::Instantiate(const SceneObject& original, SceneObject* parent) {
    std::unique_ptr<SceneObject> copy = Copy(original);
    SceneObject& ref = *copy;
    Attach(std::move(copy), parent);
    return ref;
}

SceneObject& Scene::Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                                SceneObject* parent) {
    std::unique_ptr<SceneObject> copy = Copy(original);
    SceneObject& ref = *copy;
    SceneObject* target = (parent && parent->scene_ == this) ? parent : root_.get();
    // Placed before it enters the scene, so its creation steps see where it is.
    ref.parent_ = target;
    ref.transform_->SetPosition(position);
    ref.transform_->SetRotation(rotation);
    ref.parent_ = nullptr;
    Attach(std::move(copy), target);
    return ref;
}

void Scene::Destroy(SceneObject& object) {
    if (!object.alive() || object.pending_destroy_ || object.is_scene_root_ || object.scene_ != this) return;
    object.pending_destroy_ = true;
    pending_objects_.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
    if (!component.alive() || component.destroying_ || &component == component.object_->transform_) return;
    component.destroying_ = true;
    pending_components_.emplace_back(&component);
}

void Scene::FlushDestroys() {
    while (!pending_objects_.empty() || !pending_components_.empty()) {
        std::vector<Ref<SceneObject>> objects;
        objects.swap(pending_objects_);
        for (auto& r : objects)
            if (SceneObject* o = r.get()) DestroyNow(*o);
        std::vector<Ref<Component>> components;
        components.swap(pending_components_);
        std::vector<Ref<SceneObject>> owners;
        for (auto& r : components) {
            Component* c = r.get();
            if (!c) continue;
            SceneObject& owner = *c->object_;
            DestroyComponentNow(*c);
            if (!owner.squeeze_components_) {
                owner.squeeze_components_ = true;
                owners.emplace_back(&owner);
            }
        }
        // Each object's list is squeezed once, however many of its components went.
        for (auto& r : owners) {
            if (SceneObject* o = r.get()) {
                std::erase_if(o->components_, [](const auto& c) { return !c->alive(); });
                o->squeeze_components_ = false;
            }
        }
    }
    CompactPhases();
}

namespace {
template <class F>
void ForEachInTree(SceneObject& o, const F& f) {
    f(o);
    for (std::size_t i = 0; i < o.children().size(); ++i)
        ForEachInTree(*o.children()[i], f);
}
}  // namespace

void Scene::DestroyNow(SceneObject& object) {
    // The doomed tree is the one under `object` now, before any hook runs: whatever the hooks then
    // do to the tree, each member is switched off (OnDisable, routines stopped), gets OnDestroy and
    // goes, even one a hook moved out, and nothing is walked twice or skipped. Objects that hooks
    // add or move into the doomed tree meanwhile go with it, after their own hooks. Then every
    // handle is released, so references read as none, and the tree is freed.
    std::vector<Ref<SceneObject>> doomed;
    ForEachInTree(object, [&doomed](SceneObject& o) {
        o.dying_ = true;
        o.pending_destroy_ = true;
        doomed.emplace_back(&o);
    });
    std::size_t hooked = 0;
    while (hooked < doomed.size()) {
        const std::size_t from = hooked;
        hooked = doomed.size();
        const std::uint64_t changes = SceneObject::tree_changes_;
        // A dying object cannot be active, wherever a hook has put it.
        for (std::size_t i = from; i < hooked; ++i)
            if (SceneObject* o = doomed[i].get()) o->SetActiveInHierarchyRecursive(false);
        for (std::size_t i = from; i < hooked; ++i) {
            SceneObject* o = doomed[i].get();
            if (!o) continue;
            for (std::size_t k = 0; k < o->components_.size(); ++k) {
                Component& c = *o->components_[k];
                Routines::StopAll(c);
                c.destroying_ = true;
                if (c.awake_ && c.alive()) c.OnDestroy();
            }
        }
        // Newcomers: children added or moved under a dying object by the hooks above (when they
        // changed any tree at all).
        if (changes == SceneObject::tree_changes_) break;
        for (std::size_t i = 0; i < hooked; ++i) {
            SceneObject* o = doomed[i].get();
            if (!o) continue;
            ForEachInTree(*o, [&doomed](SceneObject& d) {
                if (d.dying_) return;
                d.dying_ = true;
                d.pending_destroy_ = true;
                doomed.emplace_back(&d);
            });
        }
    }
    // Every handle goes before anything is freed, so no destructor sees a half-released tree. No
    // hook runs from here on, so the members stay where they are.
    std::vector<SceneObject*> members;
    members.reserve(doomed.size());
    for (const Ref<SceneObject>& r : doomed)
        if (SceneObject* o = r.get()) members.push_back(o);
    for (SceneObject* o : members) {
        for (auto& c : o->components_) {
            if (c->start_slot_ >= 0) first_frame_[static_cast<std::size_t>(c->start_slot_)] = nullptr;
            c->start_slot_ = -1;
            RemoveFromPhases(*c);
            c->ReleaseHandle();
        }
        o->ReleaseHandle();
    }
    // The doomed tree is cut from the scene where a member's parent lives on: at `object`, and
    // wherever hooks moved members out to. Those cuts are found first, as freeing one frees the
    // members below it.
    std::erase_if(members, [](const SceneObject* o) { return !o->parent_ || o->parent_->dying_; });
    for (SceneObject* o : members)
        std::unique_ptr<SceneObject> owned = o->Detach();
}

void Scene::DestroyComponentNow(Component& component) {
    if (component.live_) MakeNotLive(component);
    Routines::StopAll(component);
    if (component.awake_) component.OnDestroy();
    if (component.start_slot_ >= 0) first_frame_[static_cast<std::size_t>(component.start_slot_)] = nullptr;
    component.start_slot_ = -1;
    RemoveFromPhases(component);
    // It stays in its object's list, read as gone, until FlushDestroys squeezes the list.
    component.ReleaseHandle();
}

SceneObject* Scene::Find(std::string_view path) const {
    return root_->Find(path);
}

namespace {
void CollectTagged(const SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out,
                   bool first_only) {
    if (!o.active_in_hierarchy()) return;
    if (o.CompareTag(tag)) {
        out.push_back(const_cast<SceneObject*>(&o));
        if (first_only) return;
    }
    for (const auto& c : o.children()) {
        if (first_only && !out.empty()) return;
        CollectTagged(*c, tag, out, first_only);
    }
}
}  // namespace

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    for (const auto& r : roots()) {
        CollectTagged(*r, tag, found, true);
        if (!found.empty()) return found.front();
    }
    return nullptr;
}

void Scene::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (const auto& r : roots())
        CollectTagged(*r, tag, out, false);
}

void Scene::Start() {
    if (started_) return;
    started_ = true;
    root_->SetActiveInHierarchyRecursive(true);
}

void Scene::ObjectActivated(SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        if (!object.active_in_hierarchy_) return;  // a hook switched the object off again
        Component& c = *object.components_[i];
        if (c.destroying_ || !c.alive()) continue;
        if (!c.awake_) {
            c.awake_ = true;
            c.Awake();
        }
        if (c.enabled_ && !c.live_ && object.active_in_hierarchy_ && !c.destroying_) MakeLive(c);
    }
}

void Scene::ObjectDeactivated(SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.live_) MakeNotLive(c);
        Routines::StopAll(c);
    }
}

void Scene::ComponentAttached(Component& component) {
    SceneObject& object = *component.object_;
    if (!object.active_in_hierarchy_) return;
    component.awake_ = true;
    component.Awake();
    if (component.enabled_ && !component.live_ && object.active_in_hierarchy_ && component.alive())
        MakeLive(component);
}

void Scene::MakeLive(Component& c) {
    c.live_ = true;
    c.OnEnable();
    if (!c.live_) return;  // OnEnable switched it off again
    if (!c.started_) {
        if (c.start_slot_ < 0) {
            c.start_slot_ = static_cast<std::int32_t>(first_frame_.size());
            first_frame_.push_back(&c);
        }
    } else {
        AddToPhases(c);
    }
}

void Scene::MakeNotLive(Component& c) {
    c.live_ = false;
    RemoveFromPhases(c);
    if (c.start_slot_ >= 0) {
        first_frame_[static_cast<std::size_t>(c.start_slot_)] = nullptr;
        c.start_slot_ = -1;
    }
    c.OnDisable();
}

void Scene::AddToPhases(Component& c) {
    for (int k = 0; k < 3; ++k) {
        const bool wants = (c.phases_ & (k == 0   ? Component::kUpdate
                                         : k == 1 ? Component::kFixedUpdate
                                                  : Component::kLateUpdate)) != 0;
        if (wants && c.slot_[k] < 0) {
            c.slot_[k] = static_cast<std::int32_t>(phases_[k].size());
            phases_[k].push_back(&c);
        }
    }
}

void Scene::RemoveFromPhases(Component& c) {
    for (int k = 0; k < 3; ++k) {
        if (c.slot_[k] < 0) continue;
        phases_[k][static_cast<std::size_t>(c.slot_[k])] = nullptr;
        c.slot_[k] = -1;
        ++holes_[k];
    }
}

void Scene::CompactPhases() {
    for (int k = 0; k < 3; ++k) {
        if (holes_[k] == 0) continue;
        auto& list = phases_[k];
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[r]->slot_[k] = static_cast<std::int32_t>(w);
            list[w++] = list[r];
        }
        list.resize(w);
        holes_[k] = 0;
    }
}

void Scene::RunFirstFrames() {
    // Only the components waiting when the frame began start now. One that a Start makes (or
    // switches on) waits for the next frame: a spawner that copies its own template, started in
    // the pass that made the copy, would keep the first frame from ever ending.
    const std::size_t due = first_frame_.size();
    for (std::size_t i = 0; i < due; ++i) {
        Component* c = first_frame_[i];
        if (!c) continue;
        first_frame_[i] = nullptr;
        c->start_slot_ = -1;
        c->started_ = true;
        c->Start();
        if (c->live_) AddToPhases(*c);
    }
    // The newcomers move to the front, in the order they joined, with their slots.
    std::size_t kept = 0;
    for (std::size_t i = due; i < first_frame_.size(); ++i) {
        Component* c = first_frame_[i];
        if (!c) continue;
        c->start_slot_ = static_cast<std::int32_t>(kept);
        first_frame_[kept++] = c;
    }
    first_frame_.resize(kept);
}

void Scene::RunPhase(int phase) {
    // Indices, not iterators: an update may switch components on, which appends to the list. A
    // component switched off and on again moves to the end, so the pass number keeps one that had
    // its call already from getting a second one in the same pass.
    auto& list = phases_[phase];
    const std::uint32_t pass = ++passes_[phase];
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || c->pass_[phase] == pass) continue;
        c->pass_[phase] = pass;
        switch (phase) {
            case 0:
                c->Update();
                break;
            case 1:
                c->FixedUpdate();
                break;
            default:
                c->LateUpdate();
                break;
        }
    }
}

void Scene::ClearMovedTransforms() {
    for (const Ref<Transform>& t : moved_transforms_)
        if (Transform* live = t.get()) live->queued_ = false;
    moved_transforms_.clear();
}

int Scene::PhaseCount(int phase) const {
    int n = 0;
    for (const Component* c : phases_[phase])
        n += c ? 1 : 0;
    return n;
}

}  // namespace engine
