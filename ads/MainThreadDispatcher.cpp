#include "ads/MainThreadDispatcher.h"

#include <utility>

namespace ads {

void MainThreadDispatcher::Post(Task task) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
}

std::size_t MainThreadDispatcher::Drain() {
    // A task may drain again (a nested frame in a tool); that inner drain takes only newer tasks.
    std::vector<Task> batch;
    {
        const std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (Task& task : batch)
        if (task) task();
    return batch.size();
}

std::size_t MainThreadDispatcher::pending() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainThreadDispatcher::Clear() {
    std::vector<Task> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
}

}  // namespace ads
