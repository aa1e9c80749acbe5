#pragma once
// Multi-listener callbacks, split as a signal and its sink. The class that owns a callback declares
// it as a Signal<Owner, Args...>: only Owner raises it. Everyone else sees the Callback<Args...> part,
// through which they can only connect, in one of two ways that both end with the listener's lifetime:
//   - Add(owner, fn): the listener belongs to a live object and is dropped once that object dies;
//   - Connect(fn): a scoped Connection that disconnects when it goes out of scope.
// Listeners run in the order they were added. Raising works over the listeners present when it
// began, so a listener may add or remove listeners, or raise the same callback again, without
// disturbing the raise in progress. Raising allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

using ListenerId = std::uint32_t;

namespace detail {
struct ListenerState {
    bool removed = false;
};
}  // namespace detail

/// A listener held by scope: disconnected when the Connection is destroyed or reassigned. Outliving
/// the callback it was made by is harmless.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::ListenerState> state) : state_(std::move(state)) {}
    ~Connection() { Disconnect(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept : state_(std::move(other.state_)) { other.state_.reset(); }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            state_ = std::move(other.state_);
            other.state_.reset();
        }
        return *this;
    }

    void Disconnect() {
        if (auto s = state_.lock()) s->removed = true;
        state_.reset();
    }
    bool connected() const {
        auto s = state_.lock();
        return s && !s->removed;
    }

private:
    std::weak_ptr<detail::ListenerState> state_;
};

template <class Owner, class... Args>
class Signal;

/// The side of a callback that others see: connecting and counting, never raising.
template <class... Args>
class Callback {
public:
    using Function = std::function<void(Args...)>;

    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    /// Adds a listener that belongs to `owner`: once the owner is destroyed the listener does nothing
    /// and is dropped, so a listener never reaches a destroyed object. Returns an id for Remove.
    ListenerId Add(Trackable& owner, Function fn) { return Insert(std::move(fn), &owner)->id; }

    /// Adds a listener that no object owns, for as long as the returned connection lives.
    Connection Connect(Function fn) { return Connection(Insert(std::move(fn), nullptr)); }

    /// Adds a listener that watches without taking part: it runs like any other, but does not count
    /// as a listener for HasListeners (code that acts differently when nobody listens is not
    /// changed by a trace or a tool watching it).
    ListenerId AddObserver(Trackable& owner, Function fn) {
        Listener* l = Insert(std::move(fn), &owner).get();
        l->observer = true;
        return l->id;
    }

    /// Removes a listener. A listener removed during a raise is not called afterwards in that raise.
    void Remove(ListenerId id) {
        for (auto& l : listeners_) {
            if (l->id == id) l->removed = true;
        }
        Compact();
    }

    /// Number of listeners that would run now (removed ones, those of destroyed owners and observers
    /// excluded).
    int ListenerCount() const {
        int n = 0;
        for (const auto& l : listeners_)
            n += l->Live() && !l->observer ? 1 : 0;
        return n;
    }
    bool HasListeners() const { return ListenerCount() > 0; }

protected:
    Callback() = default;
    ~Callback() = default;

    /// Calls every listener in order. A callback with no listener does nothing.
    template <class... A>
    void Invoke(A&&... args) {
        const std::size_t n = listeners_.size();
        ++raising_;
        for (std::size_t i = 0; i < n; ++i) {
            // The vector may grow while a listener runs; the listener itself stays where it is.
            Listener* l = listeners_[i].get();
            if (l->Live()) l->fn(args...);
        }
        --raising_;
        Compact();
    }

    void RemoveAll() {
        for (auto& l : listeners_)
            l->removed = true;
        Compact();
    }

private:
    struct Listener : detail::ListenerState {
        Function fn;
        Ref<Trackable> owner;
        bool owned = false;
        bool observer = false;
        ListenerId id = 0;
        bool Live() const { return !removed && (!owned || owner.get() != nullptr); }
    };

    const std::shared_ptr<Listener>& Insert(Function fn, Trackable* owner) {
        Compact();  // listeners whose connection went since the last raise
        auto l = std::make_shared<Listener>();
        l->fn = std::move(fn);
        if (owner) {
            l->owned = true;
            l->owner = Ref<Trackable>(owner);
        }
        l->id = ++next_id_;
        listeners_.push_back(std::move(l));
        return listeners_.back();
    }

    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(listeners_, [](const std::shared_ptr<Listener>& l) { return !l->Live(); });
    }

    std::vector<std::shared_ptr<Listener>> listeners_;
    ListenerId next_id_ = 0;
    int raising_ = 0;
};

/// A callback that `Owner` raises and others connect to: declare it as a member of Owner (or of a
/// class that lets Owner raise its callbacks, as a story event lets the manager).
template <class Owner, class... Args>
class Signal : public Callback<Args...> {
public:
    Signal() = default;

private:
    friend Owner;
    using Callback<Args...>::Invoke;
    using Callback<Args...>::RemoveAll;
};

}  // namespace engine
