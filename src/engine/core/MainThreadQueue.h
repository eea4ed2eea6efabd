// Work handed to the main thread from any other thread (native callbacks, workers): posted in
// any order of threads, run on the main thread in the order it was posted, nothing lost.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    /// Any thread.
    void Post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(task));
    }
    /// Main thread: runs what was posted before the call, oldest first; returns how many. Tasks
    /// posted while these run wait for the next call.
    size_t RunPending() {
        {
            std::lock_guard lock(mutex_);
            running_.swap(pending_);
        }
        const size_t n = running_.size();
        for (auto& task : running_)
            task();
        running_.clear();
        return n;
    }
    size_t PendingCount() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
};

}  // namespace engine
