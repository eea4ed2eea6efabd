// Keeps every running routine, resumes them once per frame and stops them with their owner.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;

struct RoutineRecord {
    enum class Wait { None, NextFrame, Seconds, Until, Routine };
    int id = 0;
    Routine::Handle handle;
    Component* owner = nullptr;
    int ownerId = 0;
    Wait wait = Wait::None;
    long suspendedFrame = 0;
    double resumeAt = 0.0;
    std::function<bool()> predicate;
    int waitingOn = 0;
    bool running = false;  // its body is executing right now
    bool stopped = false;
    bool finished = false;
};

class RoutineScheduler {
public:
    ~RoutineScheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAllOf(const Component* owner);
    bool IsRunning(int id) const;
    /// Resumes every routine whose wait is over, in start order.
    void ResumeAll();
    /// Destroys every routine frame at once (engine reset).
    void Clear();
    size_t Count() const { return records_.size(); }

    // Used by the awaitables.
    RoutineRecord* Current() const { return current_; }

private:
    void Resume(RoutineRecord* r);
    void Finish(RoutineRecord* r);
    void WakeWaiters(int finishedId);
    void Collect();
    bool Ready(const RoutineRecord& r) const;

    std::unordered_map<int, std::unique_ptr<RoutineRecord>> records_;
    std::vector<int> order_;
    std::vector<int> snapshot_;  // ResumeAll's copy of order_, its storage kept between frames
    RoutineRecord* current_ = nullptr;
    int nextId_ = 1;
    bool dirty_ = false;
};

}  // namespace engine
