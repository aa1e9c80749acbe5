#pragma once
// Multi-listener callbacks. Listeners run in the order they were added. Raising works over the
// listeners present when it began, so a listener may add or remove listeners, or raise the same
// callback again, without disturbing the raise in progress. Raising allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

using ListenerId = std::uint32_t;

template <class... Args>
class Callback {
public:
    using Function = std::function<void(Args...)>;

    Callback() = default;
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    /// Adds a listener; returns an id for Remove.
    ListenerId Add(Function fn) { return Insert(std::move(fn), nullptr); }

    /// Adds a listener that belongs to `owner`: once the owner is destroyed the listener does nothing
    /// and is dropped, so a listener never reaches a destroyed object.
    ListenerId Add(Trackable& owner, Function fn) { return Insert(std::move(fn), &owner); }

    /// Adds a listener that watches without taking part: it runs like any other, but does not count
    /// as a listener for HasListeners (code that acts differently when nobody listens is not
    /// changed by a trace or a tool watching it).
    ListenerId AddObserver(Trackable& owner, Function fn) {
        const ListenerId id = Insert(std::move(fn), &owner);
        listeners_.back()->observer = true;
        return id;
    }

    /// Removes a listener. A listener removed during a raise is not called afterwards in that raise.
    void Remove(ListenerId id) {
        for (auto& l : listeners_) {
            if (l->id == id) l->removed = true;
        }
        Compact();
    }

    void RemoveAll() {
        for (auto& l : listeners_)
            l->removed = true;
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

private:
    struct Listener {
        Function fn;
        Ref<Trackable> owner;
        bool owned = false;
        bool removed = false;
        bool observer = false;
        ListenerId id = 0;
        bool Live() const { return !removed && (!owned || owner.get() != nullptr); }
    };

    ListenerId Insert(Function fn, Trackable* owner) {
        auto l = std::make_unique<Listener>();
        l->fn = std::move(fn);
        if (owner) {
            l->owned = true;
            l->owner = Ref<Trackable>(owner);
        }
        l->id = ++next_id_;
        listeners_.push_back(std::move(l));
        return next_id_;
    }

    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(listeners_, [](const std::unique_ptr<Listener>& l) { return !l->Live(); });
    }

    std::vector<std::unique_ptr<Listener>> listeners_;
    ListenerId next_id_ = 0;
    int raising_ = 0;
};

}  // namespace engine
