#pragma once
// Plays an AnimatorController on its object: keeps the controller's parameter values and the state it
// is in, and once a frame, in the animation phase (after the late updates, before the UI layout),
// advances the state by the frame's scaled time, takes at most one transition and shows what the
// state shows on the object: the sprite and colour of its Image or else of its SpriteRenderer, and
// the scale on its transform. A UI element's scale is drawn about its rectangle's pivot.
//
// Parameters are looked up by their exact name; a name the controller does not have changes nothing.
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Callback.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;

class Animator : public Component {
public:
    Animator();
    ~Animator() override;
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    AnimatorController* controller() const { return controller_; }
    /// Another controller (or none) starts over in its default state with its default values; the
    /// one it has already changes nothing.
    void SetController(AnimatorController* controller);

    void SetBool(std::string_view name, bool value);
    /// False for a name that is no bool of the controller.
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// True while a trigger waits for a transition to take it.
    bool IsTriggerPending(std::string_view name) const;
    /// The default state, the parameters' default values, no pending trigger.
    void Reset();
    /// False without a controller; otherwise whether one of its parameters is named exactly `name`.
    bool HasParameter(std::string_view name) const;

    /// The current state's name; empty without a controller.
    std::string_view state_name() const;
    /// Seconds in the current state (scaled time, counted by the animation phase).
    float state_time() const { return time_; }

    /// For traces and tools (observers only): the animator entered a state (by a transition, a reset
    /// or a new controller), raised from the animation phase when the state is first shown.
    Signal<Animator, Animator*> onStateChanged;

    /// The animation phase: every enabled animator of `scene` on an active object. Registered with
    /// the runtime by RegisterAnimationTypes.
    static void Phase(Scene& scene);

private:
    void Advance(float dt);
    void Enter(int state);
    bool ConditionsHold(std::size_t transition) const;
    void Show();

    AnimatorController* controller_ = nullptr;
    std::vector<char> bools_;
    std::vector<char> triggers_;
    int state_ = -1;
    float time_ = 0;
    // The state was entered and has not been shown yet: its entry values are read from the object
    // when it is, and its observers told.
    bool entering_ = false;
    Color entry_color_ = Color::White();
    Vector3 entry_scale_ = Vector3::One();
};

/// Registers AnimatorController and Animator for content files and the animation phase. Idempotent.
void RegisterAnimationTypes();

}  // namespace engine
