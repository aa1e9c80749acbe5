#pragma once
// A bound event: a callback whose listeners are bound in content files, each binding naming what
// it calls (a component type on an object of the scene, the object itself, an asset, or a type's
// static operation), a method and its arguments. Code may connect listeners too, as to a Callback.
// Raising calls the bound methods first, in file order, then the code listeners.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

class SceneObject;

struct EventBinding {
    /// The object whose component (or, for a type of kind Object, the object itself) is called.
    Ref<SceneObject> target;
    /// The asset that is called, for a method of an asset type.
    Asset* asset = nullptr;
    /// The type whose method is called: a component type, the scene object's entry, an asset type, or
    /// any type for a static operation (which needs no target).
    const TypeInfo* component = nullptr;
    const MethodInfo* method = nullptr;
    /// The fixed arguments, when the binding gives them; otherwise the event's first argument is
    /// passed to a method that takes one.
    std::vector<Value> arguments;
    bool has_arguments = false;
};

namespace detail {
void CallBinding(const EventBinding& binding, const Value& dynamic_argument);

// The Value kind that ToValue makes of an argument type (0: none).
template <class A>
constexpr std::size_t ValueIndexFor() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return 1;
    else if constexpr (std::is_enum_v<D> || std::is_integral_v<D>)
        return 2;
    else if constexpr (std::is_floating_point_v<D>)
        return 3;
    else if constexpr (std::is_convertible_v<const D&, std::string>)
        return 4;
    else
        return 0;
}
template <class... A>
struct FirstValueIndex {
    static constexpr std::size_t value = 0;
};
template <class F, class... R>
struct FirstValueIndex<F, R...> {
    static constexpr std::size_t value = ValueIndexFor<F>();
};

template <class A>
Value ToValue(const A& a) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return a;
    else if constexpr (std::is_enum_v<D>)
        return static_cast<int>(a);
    else if constexpr (std::is_integral_v<D>)
        return static_cast<int>(a);
    else if constexpr (std::is_floating_point_v<D>)
        return static_cast<float>(a);
    else if constexpr (std::is_convertible_v<const D&, std::string>)
        return std::string(a);
    else
        return std::monostate{};
}
}  // namespace detail

/// `Owner` raises the event (a component raises its own; the story manager raises those of the
/// events, messages and choices it plays); everyone else binds in content files or connects as to
/// a Callback.
template <class Owner, class... Args>
class BoundEvent {
public:
    using Function = typename Callback<Args...>::Function;

    std::vector<EventBinding> bindings;

    /// The Value kind of the first argument, which a binding without arguments passes on (0: none).
    static constexpr std::size_t kEventValue = detail::FirstValueIndex<Args...>::value;

    /// A listener that belongs to `owner` and goes when it dies (see Callback::Add).
    ListenerId Add(Trackable& owner, Function fn) { return listeners_.Add(owner, std::move(fn)); }
    /// A listener that lasts as long as the returned connection.
    Connection Connect(Function fn) { return listeners_.Connect(std::move(fn)); }
    void Remove(ListenerId id) { listeners_.Remove(id); }

    bool HasListeners() const { return !bindings.empty() || listeners_.HasListeners(); }

private:
    friend Owner;

    template <class... A>
    void Invoke(A&&... args) {
        if (!bindings.empty()) {
            Value dynamic;
            if constexpr (sizeof...(A) > 0) dynamic = FirstValue(args...);
            // A bound method may change the bindings; work over the ones present now.
            const std::size_t n = bindings.size();
            for (std::size_t i = 0; i < n && i < bindings.size(); ++i) {
                EventBinding b = bindings[i];
                detail::CallBinding(b, dynamic);
            }
        }
        listeners_.Invoke(args...);
    }

    template <class F, class... R>
    static Value FirstValue(const F& first, const R&...) {
        return detail::ToValue(first);
    }

    Signal<BoundEvent, Args...> listeners_;
};

}  // namespace engine
