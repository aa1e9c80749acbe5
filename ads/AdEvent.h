#pragma once
// An event of an ad (full-screen content, revenue, banner loads). An SDK may raise it on any thread,
// so the listener list is guarded; listeners run outside the lock, on the raising thread, over the
// listeners present when the raise began. Code that listens must touch nothing of the game from a
// listener unless it knows the thread: hand the work to the dispatcher instead.
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ads {

template <class... Args>
class AdEvent {
public:
    using Listener = std::function<void(Args...)>;

    void Add(Listener listener) {
        const std::lock_guard lock(mutex_);
        listeners_.push_back(std::move(listener));
    }
    std::size_t listener_count() const {
        const std::lock_guard lock(mutex_);
        return listeners_.size();
    }
    void Raise(Args... args) const {
        std::vector<Listener> snapshot;
        {
            const std::lock_guard lock(mutex_);
            snapshot = listeners_;
        }
        for (const Listener& l : snapshot)
            l(args...);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_;
};

}  // namespace ads
