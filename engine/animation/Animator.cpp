/*
 * Runs a small state machine per animator and writes its result to the object. Setters only record
 * parameter values; the animation phase then calls Advance, which may take a transition, and Show,
 * which blends from the values captured on entry to the state's own. The two halves meet in
 * entering_, set by Enter and cleared by Show. A state_ of 0 or more means that a resolved
 * controller is present and both parameter arrays have their full size, so methods test state_
 * before they touch the controller.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTypes.h"

namespace engine {

namespace {
// Every animator alive, templates' too, in creation order; the phase picks those of its scene. The
// phase walks it by index, so an observer that makes an animator does not upset the walk, and
// destroys wait for the end of the frame.
// Never destroyed: templates holding animators may go after it when the process ends.
std::vector<Animator*>& All() {
    static auto* all = new std::vector<Animator*>();
    return *all;
}

// Exact comparison is enough here, because it only decides whether a write can be skipped.
bool Same(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool Same(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

Animator::Animator() {
    All().push_back(this);
}

Animator::~Animator() {
    std::erase(All(), this);
}

// Setting the same controller while state_ is -1 still reaches Reset, so one that was resolved
// after it was first assigned can be started by setting it again.
void Animator::SetController(AnimatorController* controller) {
    // The same controller again (the next line of the same speaker) goes on where it is.
    if (controller == controller_ && (state_ >= 0 || !controller)) return;
    controller_ = controller;
    Reset();
}

void Animator::Reset() {
    // The sizes are compared here and not again in the phase, so code that edits a controller's
    // lists must resolve it and reset its animators before the next phase.
    const AnimatorController* c = controller_;
    // A controller built in code that was never resolved has nothing to play.
    if (!c || c->default_state_index() < 0 || c->resolved().size() != c->transitions.size()) {
        bools_.clear();
        triggers_.clear();
        state_ = -1;
        time_ = 0;
        entering_ = false;
        return;
    }
    // Both arrays have a slot for every parameter, whatever its kind, so one parameter index
    // serves for either.
    bools_.assign(c->parameters.size(), 0);
    triggers_.assign(c->parameters.size(), 0);
    for (std::size_t i = 0; i < c->parameters.size(); ++i)
        if (c->parameters[i].kind == AnimatorParameterKind::Bool) bools_[i] = c->parameters[i].default_value;
    Enter(c->default_state_index());
}

bool Animator::HasParameter(std::string_view name) const {
    return controller_ && controller_->FindParameter(name) >= 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (state_ < 0) return;
    const int p = controller_->FindParameter(name);
    if (p >= 0 && controller_->parameters[p].kind == AnimatorParameterKind::Bool) bools_[p] = value;
}

bool Animator::GetBool(std::string_view name) const {
    if (state_ < 0) return false;
    const int p = controller_->FindParameter(name);
    return p >= 0 && controller_->parameters[p].kind == AnimatorParameterKind::Bool && bools_[p];
}

// A trigger is a flag, not a count: set twice before a transition takes it, it fires once. It
// stays pending across frames until it is taken, reset or cleared by Reset.
void Animator::SetTrigger(std::string_view name) {
    if (state_ < 0) return;
    const int p = controller_->FindParameter(name);
    if (p >= 0 && controller_->parameters[p].kind == AnimatorParameterKind::Trigger) triggers_[p] = 1;
}

void Animator::ResetTrigger(std::string_view name) {
    if (state_ < 0) return;
    const int p = controller_->FindParameter(name);
    if (p >= 0 && controller_->parameters[p].kind == AnimatorParameterKind::Trigger) triggers_[p] = 0;
}

bool Animator::IsTriggerPending(std::string_view name) const {
    if (state_ < 0) return false;
    const int p = controller_->FindParameter(name);
    return p >= 0 && controller_->parameters[p].kind == AnimatorParameterKind::Trigger && triggers_[p];
}

std::string_view Animator::state_name() const {
    return state_ < 0 ? std::string_view() : std::string_view(controller_->states[state_].name);
}

// Only marks the entry. The starting colour and scale are read later, in Show, so changes made to
// the object in between are part of the blend's start.
void Animator::Enter(int state) {
    state_ = state;
    time_ = 0;
    entering_ = true;
}

// The resolved parameter indices run parallel to the transition's conditions, so c indexes both. A
// transition without conditions holds at once.
bool Animator::ConditionsHold(std::size_t transition) const {
    const AnimatorTransition& t = controller_->transitions[transition];
    const auto& params = controller_->resolved()[transition].parameters;
    for (std::size_t c = 0; c < params.size(); ++c) {
        const int p = params[c];
        if (controller_->parameters[p].kind == AnimatorParameterKind::Trigger) {
            if (!triggers_[p]) return false;
        } else if (static_cast<bool>(bools_[p]) != t.conditions[c].value) {
            return false;
        }
    }
    return true;
}

// Transitions are tried in list order and the first that fits wins, so their order in the asset is
// their priority. Time left over from the old state is not carried into the new one.
void Animator::Advance(float dt) {
    time_ += dt;
    const AnimatorController& c = *controller_;
    const AnimatorState& now = c.states[state_];
    // With a duration of 0.15 and an exit_time of 3, the state is left once 0.45 s have passed. A
    // duration of 0 gives a fixed share of 1, so an exit_time above 1 is then never reached.
    const float share = now.duration > 0 ? time_ / now.duration : 1.0f;
    for (std::size_t i = 0; i < c.transitions.size(); ++i) {
        const AnimatorController::Resolved& r = c.resolved()[i];
        if (r.from >= 0 && r.from != state_) continue;
        const AnimatorTransition& t = c.transitions[i];
        if (t.exit_time >= 0 && share < t.exit_time) continue;
        // A trigger makes re-entry deliberate: it is consumed when taken, so the state restarts
        // once per trigger.
        bool takes_trigger = false;
        for (int p : r.parameters)
            takes_trigger = takes_trigger || c.parameters[p].kind == AnimatorParameterKind::Trigger;
        // From "any" on bools alone into the state already running would start it again every frame.
        if (r.from < 0 && r.to == state_ && !takes_trigger) continue;
        if (!ConditionsHold(i)) continue;
        // Cleared only after every condition has held, so a transition that fails on another
        // condition leaves its triggers pending.
        for (int p : r.parameters)
            if (c.parameters[p].kind == AnimatorParameterKind::Trigger) triggers_[p] = 0;
        Enter(r.to);
        return;  // one transition a frame
    }
}

void Animator::Show() {
    const AnimatorState& s = controller_->states[state_];
    Image* image = object().GetComponent<Image>();
    // An Image takes precedence, and the SpriteRenderer is looked for only when there is none.
    // With neither, the scale is still animated.
    SpriteRenderer* renderer = image ? nullptr : object().GetComponent<SpriteRenderer>();
    Transform& tr = transform();
    const bool entered = entering_;
    // Captured before anything is written below, so the blend starts from what the previous state
    // left on the object, even when that state was cut off midway.
    if (entering_) {
        entering_ = false;
        entry_color_ = image ? image->color : renderer ? renderer->color() : Color::White();
        entry_scale_ = tr.local_scale();
    }
    float t = 1;
    // A looping state of 0.25 s at time 0.6 gives a remainder of 0.1 and so t = 0.4. A duration of
    // 0 skips the division and keeps t at 1, the state's full values.
    if (s.duration > 0) t = s.loop ? std::fmod(time_, s.duration) / s.duration : time_ / s.duration;
    const Color color = Color::Lerp(entry_color_, s.color, t);
    const Vector3 scale = Vector3::Lerp(entry_scale_, s.scale, t);
    // Only what changed is written: an idle animator touches nothing (a moved transform costs the
    // frame's later phases).
    if (image) {
        if (!Same(image->color, color)) image->color = color;
        if (s.sprite && image->sprite != s.sprite) image->sprite = s.sprite;
    } else if (renderer) {
        if (!Same(renderer->color(), color)) renderer->SetColor(color);
        if (s.sprite && renderer->sprite() != s.sprite) renderer->SetSprite(s.sprite);
    }
    if (!Same(tr.local_scale(), scale)) tr.SetLocalScale(scale);
    // Raised last and from the local copy, so an observer that resets the animator sets entering_
    // again for the next phase. A state entered by Reset but left in the very next Advance is not
    // shown and raises nothing.
    if (entered) onStateChanged.Invoke(this);
}

void Animator::Phase(Scene& scene) {
    const float dt = Time::FrameDuration();
    auto& all = All();
    // The size is read again on each pass and the element fetched by index, since an observer may
    // grow the vector and move its storage. An animator added that way is reached in this same
    // walk.
    for (std::size_t i = 0; i < all.size(); ++i) {
        Animator* a = all[i];
        // The state_ test also protects Advance and Show, which use the controller without
        // checking it.
        if (a->scene() != &scene || a->state_ < 0 || !a->IsActiveAndEnabled()) continue;
        a->Advance(dt);
        a->Show();
    }
}

void RegisterAnimationTypes() {
    RegisterRenderTypes();
    RegisterUiTypes();
    Runtime::SetLatePhase(Runtime::LatePhase::kAnimation, &Animator::Phase);
    RegisterEnum<AnimatorParameterKind>(
        "AnimatorParameterKind",
        {{"Bool", AnimatorParameterKind::Bool}, {"Trigger", AnimatorParameterKind::Trigger}});
    RegisterStruct<AnimatorParameter>("AnimatorParameter")
        .Field("name", &AnimatorParameter::name)
        .Field("kind", &AnimatorParameter::kind)
        .Field("default", &AnimatorParameter::default_value);
    RegisterStruct<AnimatorState>("AnimatorState")
        .Field("name", &AnimatorState::name)
        .Field("sprite", &AnimatorState::sprite)
        .Field("color", &AnimatorState::color)
        .Field("scale", &AnimatorState::scale)
        .Field("duration", &AnimatorState::duration)
        .Field("loop", &AnimatorState::loop);
    RegisterStruct<AnimatorCondition>("AnimatorCondition")
        .Field("parameter", &AnimatorCondition::parameter)
        .Field("value", &AnimatorCondition::value);
    RegisterStruct<AnimatorTransition>("AnimatorTransition")
        .Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("exit_time", &AnimatorTransition::exit_time);
    RegisterAsset<AnimatorController>("AnimatorController")
        .Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("default_state", &AnimatorController::default_state)
        .Field("transitions", &AnimatorController::transitions);
    // Registered as a property so that a controller set from content goes through SetController,
    // which resets the parameters and enters the default state.
    RegisterComponent<Animator>("Animator")
        .Property("controller", &Animator::controller, &Animator::SetController);
}

}  // namespace engine
