#pragma once
// The frame loop and the running scene. One Runtime exists while the game (or a test) runs.
//
// One frame: the first-frame steps of components that were waiting for one when the frame began
// (those that these steps make wait for the next frame) → physics steps (each: the components'
// physics step, then the step hooks such as the physics simulation and its trigger contacts) → frame
// updates → the update phase of a library above the scene (UI click dispatch) → timed routines and
// delayed calls that are due → late updates → the late phases of the libraries above the scene (the
// animators, UI layout, the draw lists, the audio device fed) → end-of-frame destroys → a requested scene
// load.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Expected.h"
#include "engine/scene/Scene.h"

namespace engine {

/// Where scenes come from: the content library reads them from files; tests may build them in code.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    /// Scene names in build order; a scene's position is its build index.
    virtual const std::vector<std::string>& BuildList() const = 0;
    virtual bool CanLoad(std::string_view name) const = 0;
    /// A complete scene that has not started yet, or why it could not be made.
    virtual Expected<std::unique_ptr<Scene>> Load(std::string_view name) = 0;
};

class Runtime {
public:
    /// Resets the clock and the input state and becomes the instance.
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Get() { return instance_; }

    void SetSceneSource(SceneSource* source) { source_ = source; }
    SceneSource* scene_source() const { return source_; }

    /// The running scene (nullptr before the first one).
    Scene* scene() const { return scene_.get(); }
    /// Replaces the running scene and starts the new one: at once between frames, at the end of
    /// the frame when called during one, and once the scene being started has been started and
    /// announced when called from its creation steps or an onSceneLoaded listener (a scene is never
    /// torn down under its own updates, its creation or its announcement).
    void SetScene(std::unique_ptr<Scene> scene);
    /// Loads a scene from the source and runs it as SetScene does; on failure the running scene stays.
    Status LoadSceneNow(std::string_view name);

    /// Asks for a scene to replace the running one at the end of this frame. False (and nothing
    /// happens) when the name or index is unknown.
    bool LoadScene(std::string_view name);
    bool LoadScene(int build_index);
    bool CanLoadScene(std::string_view name) const;
    /// Build index of a scene name, or -1.
    int BuildIndexOf(std::string_view name) const;

    /// Runs one frame of `frame_duration` seconds of real time.
    void Frame(float frame_duration);

    /// Runs after the components' physics step, every physics step, with the step duration. A hook
    /// added during a step runs from the next step on; one removed during a step does not run again.
    using StepHook = std::function<void(float step)>;
    /// A hook of `scene` (the running one or one about to run, such as its physics world's): it
    /// runs only while that scene runs and goes with it.
    ListenerId AddStepHook(Scene& scene, StepHook hook);
    void RemoveStepHook(ListenerId id);
    /// A hook of the whole process, kept across scene changes for as long as the connection lives.
    /// Process hooks run after the scene's own.
    Connection ConnectStepHook(StepHook hook);

    /// Phases that libraries above the scene add to every frame, run in this order after the late
    /// updates, before the moved transforms are forgotten and the destroys run. The scene library
    /// links none of those libraries, so each sets its own phase, once; nullptr removes it.
    enum class LatePhase { kAnimation, kUiLayout, kDrawLists, kAudio, kCount };
    using PhaseFunction = void (*)(Scene&);
    static void SetLatePhase(LatePhase phase, PhaseFunction run) {
        late_phases_[static_cast<int>(phase)] = run;
    }

    /// A phase run right after the frame updates, before the routines (the UI's click dispatch);
    /// nullptr removes it.
    static void SetUpdatePhase(PhaseFunction run) { update_phase_ = run; }

    /// The parts of a frame, in the order they run, for a measurement of where a frame's time goes.
    enum class FramePart {
        kFirstFrames,
        kPhysics,
        kUpdates,
        kUpdatePhase,
        kRoutines,
        kLateUpdates,
        kAnimation,
        kUiLayout,
        kDrawLists,
        kAudio,
        kDestroys,
        kSceneChange,  // a scene replaced or loaded at the end of the frame
        kCount
    };
    /// Called as each part of a frame ends (a part a frame does not run is not reported). A plain
    /// function, so that a frame without an observer pays one test per part; nullptr removes it.
    using FramePartObserver = void (*)(FramePart ended);
    static void SetFramePartObserver(FramePartObserver observer) { part_observer_ = observer; }

    /// Game time a single frame may feed into physics steps; a longer frame is cut to this, so a
    /// stall never turns into a burst of steps. 1/3 s by default.
    float max_physics_time_per_frame = 1.0f / 3.0f;

    /// Raised after a scene was loaded and started.
    Signal<Runtime, Scene&> onSceneLoaded;
    /// Raised when another scene is about to replace the running one, before the running one is
    /// closed: its objects are all still there, and the new scene has not started yet.
    Signal<Runtime, Scene&> onSceneClosing;

    /// The game is closing (its window was closed, or the run it was asked for is over): raises onQuit
    /// while the running scene is still whole. Only the first call raises it.
    void Quit();
    bool quitting() const { return quitting_; }
    Signal<Runtime> onQuit;

private:
    friend class Scene;  // a scene that goes takes its step hooks along

    void ReplaceScene(std::unique_ptr<Scene> scene);
    void DropStepHooksOf(const Scene& scene);

    static inline Runtime* instance_ = nullptr;
    static inline PhaseFunction update_phase_ = nullptr;
    static inline PhaseFunction late_phases_[static_cast<int>(LatePhase::kCount)] = {};
    static inline FramePartObserver part_observer_ = nullptr;
    static void Ended(FramePart part) {
        if (part_observer_) part_observer_(part);
    }
    Runtime* previous_instance_ = nullptr;
    bool in_frame_ = false;
    bool replacing_ = false;  // a scene is being closed, started or announced
    bool quitting_ = false;
    std::unique_ptr<Scene> pending_scene_;
    bool has_pending_scene_ = false;
    SceneSource* source_ = nullptr;
    std::unique_ptr<Scene> scene_;
    std::string pending_load_;
    bool has_pending_load_ = false;
    double step_accumulator_ = 0;
    struct Hook : detail::ListenerState {
        ListenerId id = 0;
        const Scene* scene = nullptr;  // none: a process hook
        StepHook fn;
    };
    std::vector<std::shared_ptr<Hook>> step_hooks_;
    ListenerId next_hook_id_ = 0;
};

/// The running scene, or nullptr.
Scene* ActiveScene();
/// Copies a template or scene object into `parent`'s scene (or the running scene).
SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
SceneObject* Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                         SceneObject* parent = nullptr);
/// Destroys at the end of the frame.
void Destroy(SceneObject* object);
void Destroy(Component* component);

/// Registers the engine's own component types (Transform and friends). Idempotent.
void RegisterEngineTypes();

}  // namespace engine
