#pragma once
// The SDK's main-thread dispatcher: any thread posts work, the main thread runs it when it drains the
// queue. The game shell drains it once a frame, first thing in the live AdsManager's frame update
// (docs/ads.md), so everything posted runs there on the main thread, in the order posted.
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace ads {

class MainThreadDispatcher {
public:
    using Task = std::function<void()>;

    /// Any thread. The task runs in a later Drain on the main thread.
    void Post(Task task);
    /// Main thread only. Runs the tasks posted before this call, in order; what they post runs at the
    /// next drain, so a task that posts itself again cannot hold a frame. Returns how many ran.
    std::size_t Drain();
    /// Tasks waiting for a drain (any thread; a snapshot).
    std::size_t pending() const;
    /// Drops every waiting task without running it (an SDK that goes takes its work along).
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Task> queue_;
};

}  // namespace ads
