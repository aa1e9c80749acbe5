#pragma once
// The base of every component. A component lives on one scene object, has an enabled flag and gets
// the lifecycle hooks below from the engine.
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/core/Handle.h"

namespace engine {

class SceneObject;
class Scene;
class Transform;
class TypeInfo;
class Routine;
class RoutineHandle;
class Collider;
class Collider2D;

class Component : public Trackable {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    /// The scene the object is in, or nullptr for a template.
    Scene* scene() const;

    bool enabled() const { return enabled_; }
    /// Switching a component off stops its updates (its timed routines go on); switching it on again
    /// resumes them, with a first frame step if it never had one.
    void SetEnabled(bool enabled);
    /// Enabled, on an object that is active in the hierarchy, and created.
    bool IsActiveAndEnabled() const;

    /// Reflection entry of the component's type (nullptr for a type that was never registered).
    const TypeInfo* type() const { return type_; }
    std::string_view TypeName() const;

    template <class T>
    T* GetComponent() const;

    /// Starts a timed routine owned by this component. It runs at once up to its first wait. A
    /// component on an inactive object cannot start routines: the result is an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops every routine this component started.
    void StopAllRoutines();

    /// Calls this component's method `method` (registered with its type) once, after `delay` seconds
    /// of game time. False when the type has no such method.
    bool Invoke(std::string_view method, float delay);
    /// Cancels pending delayed calls of `method` (all of them when empty).
    void CancelInvoke(std::string_view method = {});
    bool IsInvoking(std::string_view method) const;

    // Lifecycle hooks, called by the engine only. They are public so that the engine can see at
    // compile time which ones a component type overrides and skip the others; an override may be
    // declared protected or private.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Contact hooks, called after the physics step that found the change, on every enabled component
    // of the object that carries a shape, once per pair of shapes; `other` is the other shape.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(Collider& /*other*/) {}
    virtual void OnCollisionExit(Collider& /*other*/) {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}

    /// Destroy was asked for (it happens at the end of the frame).
    bool destroying() const { return destroying_; }

    /// Phases a component type takes part in (see PhasesOf).
    enum Phase : std::uint8_t { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kAllPhases = 7 };

private:
    friend class SceneObject;
    friend class Scene;
    friend class TypeInfo;
    template <class T>
    friend T& AddComponentTo(SceneObject&);

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awake_ = false;    // Awake has run
    bool live_ = false;     // awake, enabled, object active: OnEnable ran and OnDisable has not
    bool started_ = false;  // Start has run
    bool destroying_ = false;
    std::uint8_t phases_ = kAllPhases;
    std::int32_t slot_[3] = {-1, -1, -1};  // positions in the scene's update, fixed and late lists
    std::int32_t start_slot_ = -1;
    std::uint32_t pass_[3] = {0, 0, 0};  // the scene's pass of each update list that last called it
};

namespace detail {
// True when T (or a class between T and Component) overrides the hook. A hook that T overrides as
// protected or private cannot be named here; Component's own hooks are public, so that case counts
// as overridden too.
#define YW_OVERRIDES(T, Hook)                                                  \
    ([] {                                                                      \
        if constexpr (requires { &T::Hook; })                                  \
            return !std::is_same_v<decltype(&T::Hook), void (Component::*)()>; \
        else                                                                   \
            return true;                                                       \
    }())
}  // namespace detail

/// The update phases a component type overrides; the scene calls only those.
template <class T>
constexpr std::uint8_t PhasesOf() {
    static_assert(std::is_base_of_v<Component, T>);
    std::uint8_t mask = 0;
    if (YW_OVERRIDES(T, Update)) mask |= Component::kUpdate;
    if (YW_OVERRIDES(T, FixedUpdate)) mask |= Component::kFixedUpdate;
    if (YW_OVERRIDES(T, LateUpdate)) mask |= Component::kLateUpdate;
    return mask;
}

}  // namespace engine
