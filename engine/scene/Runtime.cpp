#include "engine/scene/Runtime.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/math/Bounds.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Time.h"

namespace engine {

void RegisterEngineTypes() {
    RegisterComponent<Transform>("Transform")
        .Property("local_position", &Transform::local_position, &Transform::SetLocalPosition)
        .Property("local_rotation", &Transform::local_rotation, &Transform::SetLocalRotation)
        .Property("local_scale", &Transform::local_scale, &Transform::SetLocalScale);
    // Keys by name in content files ("Space", "J", "None"), so that bindings are authored.
    RegisterEnum<Key>("Key", {
#define YW_KEY_BY_NAME(name) {#name, Key::name},
                                 YW_INPUT_KEYS(YW_KEY_BY_NAME)
#undef YW_KEY_BY_NAME
                             });
    // The engine's own data and value types, so that a program without the story package reads them.
    RegisterStruct<Bounds>("Bounds").Field("center", &Bounds::center).Field("extents", &Bounds::extents);
    // What a binding can do to an object itself: switch it on or off, destroy it (at the end of the
    // frame, as every destroy).
    RegisterSceneObject()
        .Method("SetActive", &SceneObject::SetActive)
        .Function<>("Destroy", [](SceneObject& o) { Destroy(&o); });
}

Runtime::Runtime() {
    RegisterEngineTypes();
    Time::Reset();
    Input::Reset();
    Routines::Clear();
    previous_instance_ = instance_;
    instance_ = this;
}

Runtime::~Runtime() {
    replacing_ = true;  // a scene asked for by the closing scene's hooks is dropped with it
    scene_.reset();
    pending_scene_.reset();
    Routines::Clear();
    if (instance_ == this) instance_ = previous_instance_;
}

void Runtime::SetScene(std::unique_ptr<Scene> scene) {
    has_pending_load_ = false;
    if (in_frame_ || replacing_) {
        pending_scene_ = std::move(scene);
        has_pending_scene_ = true;
        return;
    }
    ReplaceScene(std::move(scene));
}

void Runtime::ReplaceScene(std::unique_ptr<Scene> scene) {
    // A change asked for by the closing scene's hooks, the new scene's creation steps or a listener
    // of its announcement waits here, so no scene is freed while it is still being worked on.
    replacing_ = true;
    for (;;) {
        // The old scene goes first, so that what it registered is gone before the new one registers.
        if (scene_ && scene) onSceneClosing.Invoke(*scene_);
        std::unique_ptr<Scene> old = std::move(scene_);
        old.reset();
        step_accumulator_ = 0;
        Time::SetStepRemainder(0);
        scene_ = std::move(scene);
        if (scene_) {
            scene_->Start();
            onSceneLoaded.Invoke(*scene_);
        }
        if (!has_pending_scene_) break;
        has_pending_scene_ = false;
        scene = std::move(pending_scene_);
    }
    replacing_ = false;
}

void Runtime::Quit() {
    if (quitting_) return;
    quitting_ = true;
    onQuit.Invoke();
}

Status Runtime::LoadSceneNow(std::string_view name) {
    if (!source_) return MakeError("no scene source to load \"" + std::string(name) + "\" from");
    auto loaded = source_->Load(name);
    if (!loaded) return loaded.error();
    std::unique_ptr<Scene> next = std::move(loaded).value();
    next->SetBuildIndex(BuildIndexOf(name));
    SetScene(std::move(next));
    return {};
}

bool Runtime::CanLoadScene(std::string_view name) const {
    return source_ && source_->CanLoad(name);
}

int Runtime::BuildIndexOf(std::string_view name) const {
    if (!source_) return -1;
    const auto& list = source_->BuildList();
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool Runtime::LoadScene(std::string_view name) {
    if (!CanLoadScene(name)) {
        Log::Warning("scene \"" + std::string(name) + "\" cannot be loaded: it is not in the build list");
        return false;
    }
    pending_load_ = std::string(name);
    has_pending_load_ = true;
    return true;
}

bool Runtime::LoadScene(int build_index) {
    if (!source_ || build_index < 0 || build_index >= static_cast<int>(source_->BuildList().size())) {
        Log::Warning("scene " + std::to_string(build_index) + " cannot be loaded: no such build index");
        return false;
    }
    return LoadScene(source_->BuildList()[static_cast<std::size_t>(build_index)]);
}

ListenerId Runtime::AddStepHook(Scene& scene, StepHook hook) {
    auto h = std::make_shared<Hook>();
    h->id = ++next_hook_id_;
    h->scene = &scene;
    h->fn = std::move(hook);
    step_hooks_.push_back(std::move(h));
    return next_hook_id_;
}

Connection Runtime::ConnectStepHook(StepHook hook) {
    auto h = std::make_shared<Hook>();
    h->id = ++next_hook_id_;
    h->fn = std::move(hook);
    step_hooks_.push_back(h);
    return Connection(h);
}

void Runtime::RemoveStepHook(ListenerId id) {
    // Marked, not erased: the hook may be running right now. Frame drops it afterwards.
    for (auto& h : step_hooks_)
        if (h->id == id) h->removed = true;
}

void Runtime::DropStepHooksOf(const Scene& scene) {
    for (auto& h : step_hooks_)
        if (h->scene == &scene) {
            h->removed = true;
            h->scene = nullptr;  // the address may be reused by a scene made later
        }
}

void Runtime::Frame(float frame_duration) {
    in_frame_ = true;
    Time::BeginFrame(frame_duration);
    Input::BeginFrame(frame_duration);
    Scene* s = scene_.get();
    if (s) {
        s->RunFirstFrames();
        Ended(FramePart::kFirstFrames);

        const double step = Time::StepDuration();
        step_accumulator_ += std::min<double>(Time::FrameDuration(), max_physics_time_per_frame);
        // The small slack keeps float frame durations that add up to a whole step from missing it.
        while (step_accumulator_ + step * 1e-6 >= step) {
            step_accumulator_ -= step;
            Time::SetInStep(true);
            s->RunFixedUpdates();
            // Hooks added during a step run from the next step on. The scene's hooks first (its
            // simulation), then the process's.
            const std::size_t hooks = step_hooks_.size();
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t i = 0; i < hooks; ++i) {
                    Hook* h = step_hooks_[i].get();
                    const bool wanted = pass == 0 ? h->scene == s : h->scene == nullptr;
                    if (wanted && !h->removed) h->fn(static_cast<float>(step));
                }
            }
            Time::SetInStep(false);
        }
        std::erase_if(step_hooks_, [](const std::shared_ptr<Hook>& h) { return h->removed; });
        if (step_accumulator_ < 0) step_accumulator_ = 0;
        Time::SetStepRemainder(step_accumulator_);
        Ended(FramePart::kPhysics);

        s->RunUpdates();
        Ended(FramePart::kUpdates);
        if (update_phase_) {
            update_phase_(*s);
            Ended(FramePart::kUpdatePhase);
        }
    }
    Routines::Tick();
    Ended(FramePart::kRoutines);
    if (s) {
        s->RunLateUpdates();
        Ended(FramePart::kLateUpdates);
        for (int i = 0; i < static_cast<int>(LatePhase::kCount); ++i)
            if (PhaseFunction run = late_phases_[i]) {
                run(*s);
                Ended(static_cast<FramePart>(static_cast<int>(FramePart::kAnimation) + i));
            }
        // Everything that reads the frame's moves has read them by now; moves made by destroy hooks
        // count for the next frame.
        s->ClearMovedTransforms();
        s->FlushDestroys();
        Ended(FramePart::kDestroys);
    }
    in_frame_ = false;
    if (has_pending_scene_) {
        has_pending_scene_ = false;
        ReplaceScene(std::move(pending_scene_));
        Ended(FramePart::kSceneChange);
    }
    if (has_pending_load_) {
        has_pending_load_ = false;
        const std::string name = std::move(pending_load_);
        if (Status st = LoadSceneNow(name); !st)
            Log::Warning("scene \"" + name + "\" could not be loaded: " + st.message());
        Ended(FramePart::kSceneChange);
    }
}

Scene* ActiveScene() {
    return Runtime::Get() ? Runtime::Get()->scene() : nullptr;
}

SceneObject* Instantiate(const SceneObject& original, SceneObject* parent) {
    Scene* s = parent && parent->scene() ? parent->scene() : ActiveScene();
    return s ? &s->Instantiate(original, parent) : nullptr;
}

SceneObject* Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                         SceneObject* parent) {
    Scene* s = parent && parent->scene() ? parent->scene() : ActiveScene();
    return s ? &s->Instantiate(original, position, rotation, parent) : nullptr;
}

void Destroy(SceneObject* object) {
    if (object && object->scene()) object->scene()->Destroy(*object);
}

void Destroy(Component* component) {
    if (component && component->scene()) component->scene()->Destroy(*component);
}

}  // namespace engine
