/*
 * Ties coroutine suspension to a per-frame scheduler. An awaiter's await_suspend writes a wait
 * condition into the RoutineRecord found through the promise, and control returns to Resume, which
 * finishes the record or leaves it for ResumeAll to test with Ready. Ending takes two steps:
 * Finish marks the record and wakes its waiters, and Collect destroys the frame later, so code
 * further up the call stack can still use the record.
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

#include <unordered_map>

namespace engine {

void Routine::promise_type::unhandled_exception() {
    // Game code does not throw; if something does, end this routine instead of the game.
    try {
        // Rethrows the exception in flight so the handlers can tell its type. After the log line
        // the coroutine reaches final suspension, so Resume sees done() and finishes it as usual.
        throw;
    } catch (const std::exception& ex) {
        Log::Error(std::string("routine ended by an exception: ") + ex.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

bool RoutineHandle::IsRunning() const {
    return id != 0 && Engine::Instance().routines().IsRunning(id);
}

namespace {
RoutineRecord& RecordOf(Routine::Handle h) {
    return *h.promise().record;
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineRecord& r = RecordOf(h);
    r.wait = RoutineRecord::Wait::NextFrame;
    r.suspendedFrame = Time::frameCount;
}

void Seconds::await_suspend(Routine::Handle h) const {
    RoutineRecord& r = RecordOf(h);
    r.wait = RoutineRecord::Wait::Seconds;
    r.suspendedFrame = Time::frameCount;
    r.resumeAt = Time::time + seconds;
}

namespace {
std::unordered_map<int, std::function<bool()>>& ParkedPredicates() {
    static std::unordered_map<int, std::function<bool()>> parked;
    return parked;
}
int nextParkedSlot = 1;
}  // namespace

int Until::Park(std::function<bool()> predicate) {
    int slot = nextParkedSlot++;
    ParkedPredicates().emplace(slot, std::move(predicate));
    return slot;
}

void Until::await_suspend(Routine::Handle h) const {
    RoutineRecord& r = RecordOf(h);
    r.wait = RoutineRecord::Wait::Until;
    r.suspendedFrame = Time::frameCount;
    auto& parked = ParkedPredicates();
    auto it = parked.find(slot);
    // If the slot has no entry, the record's predicate stays empty, and Ready counts that as true,
    // so the wait lasts until the next frame.
    if (it != parked.end()) {
        r.predicate = std::move(it->second);
        parked.erase(it);
    }
}

void WaitRoutine::await_suspend(Routine::Handle h) const {
    RoutineRecord& r = RecordOf(h);
    r.wait = RoutineRecord::Wait::Routine;
    r.suspendedFrame = Time::frameCount;
    r.waitingOn = target.id;
}

bool Routine::await_suspend(Handle waiter) {
    RoutineRecord& parent = RecordOf(waiter);
    // The move hands the frame to the scheduler, and the child's body runs here, nested in the
    // parent's, up to its first suspension. The parent's wait is set afterwards, so a child that
    // ends within this call does not find it as a waiter.
    RoutineHandle child = Engine::Instance().routines().Start(parent.owner, std::move(*this));
    if (!child.IsRunning()) return false;  // finished at once: carry on without a frame
    parent.wait = RoutineRecord::Wait::Routine;
    parent.suspendedFrame = Time::frameCount;
    parent.waitingOn = child.id;
    return true;
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto rec = std::make_unique<RoutineRecord>();
    RoutineRecord* r = rec.get();
    r->id = nextId_++;
    r->handle = h;
    r->owner = owner;
    r->ownerId = owner != nullptr ? owner->GetInstanceID() : 0;
    h.promise().record = r;
    records_.emplace(r->id, std::move(rec));
    order_.push_back(r->id);
    int id = r->id;
    Resume(r);
    return IsRunning(id) ? RoutineHandle{id} : RoutineHandle{};
}

bool RoutineScheduler::IsRunning(int id) const {
    auto it = records_.find(id);
    return it != records_.end() && !it->second->finished && !it->second->stopped;
}

void RoutineScheduler::Resume(RoutineRecord* r) {
    // Resumes nest when a routine starts or wakes another, so the previous current_ is restored
    // afterwards. The old wait is cleared before the body runs, because its next co_await writes
    // the new one.
    RoutineRecord* prev = current_;
    current_ = r;
    r->running = true;
    r->wait = RoutineRecord::Wait::None;
    r->predicate = nullptr;
    r->handle.resume();
    r->running = false;
    current_ = prev;
    if (r->handle.done() || r->stopped) Finish(r);
}

void RoutineScheduler::Finish(RoutineRecord* r) {
    if (r->finished) return;
    r->finished = true;
    dirty_ = true;
    WakeWaiters(r->id);
}

void RoutineScheduler::WakeWaiters(int finishedId) {
    // A routine waiting on this one resumes at once, as a nested call returns.
    std::vector<RoutineRecord*> waiters;
    // Waiters are gathered first and resumed afterwards, since a resumed body may start routines
    // and rehash records_ during the walk. The second loop checks again because one waiter may
    // have stopped another.
    for (auto& [id, rec] : records_)
        if (!rec->finished && !rec->stopped && !rec->running &&
            rec->wait == RoutineRecord::Wait::Routine && rec->waitingOn == finishedId)
            waiters.push_back(rec.get());
    for (RoutineRecord* w : waiters)
        if (!w->finished && !w->stopped && Object::IsAlive(w->ownerId) &&
            w->owner->isActiveAndEnabled())
            Resume(w);
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    auto it = records_.find(handle.id);
    if (it == records_.end() || it->second->finished) return;
    RoutineRecord* r = it->second.get();
    r->stopped = true;
    // A running body is torn down once it suspends (see Resume); others at once.
    if (!r->running) Finish(r);
    // Inside a routine current_ is set, and a frame on the call stack must not be destroyed, so
    // collection is left to ResumeAll.
    if (current_ == nullptr) Collect();
}

void RoutineScheduler::StopAllOf(const Component* owner) {
    std::vector<int> ids;
    for (auto& [id, rec] : records_)
        if (rec->owner == owner && !rec->finished) ids.push_back(id);
    for (int id : ids)
        Stop(RoutineHandle{id});
}

bool RoutineScheduler::Ready(const RoutineRecord& r) const {
    switch (r.wait) {
        case RoutineRecord::Wait::None:
        case RoutineRecord::Wait::NextFrame:
            return Time::frameCount > r.suspendedFrame;
        case RoutineRecord::Wait::Seconds:
            // Both tests matter: Seconds{0.5} awaited at time 5.0 is due at 5.5, while Seconds{0}
            // is due already but still waits for the next frame.
            return Time::frameCount > r.suspendedFrame && Time::time >= r.resumeAt;
        case RoutineRecord::Wait::Until:
            return Time::frameCount > r.suspendedFrame && (!r.predicate || r.predicate());
        case RoutineRecord::Wait::Routine:
            // WakeWaiters usually gets there first. This covers a waiter it passed over because
            // the owner was disabled, if the owner is enabled again before the next pass.
            return !IsRunning(r.waitingOn);
    }
    return false;
}

void RoutineScheduler::ResumeAll() {
    // A copy: routines resumed here may start others.
    snapshot_.assign(order_.begin(), order_.end());
    for (int id : snapshot_) {
        auto it = records_.find(id);
        if (it == records_.end()) continue;
        RoutineRecord* r = it->second.get();
        if (r->finished || r->stopped || r->running) continue;
        // Never resume on a dead or disabled owner.
        if (!Object::IsAlive(r->ownerId) || !r->owner->isActiveAndEnabled()) {
            // Disabling is final: the routine is stopped, not paused, and enabling the owner later
            // does not bring it back.
            r->stopped = true;
            Finish(r);
            continue;
        }
        if (Ready(*r)) Resume(r);
    }
    Collect();
}

void RoutineScheduler::Collect() {
    if (!dirty_) return;
    dirty_ = false;
    // In place: a frame in which a routine ends allocates nothing either.
    std::erase_if(order_, [this](int id) {
        auto it = records_.find(id);
        if (it == records_.end()) return true;
        if (!it->second->finished || it->second->running) return false;
        if (it->second->handle) it->second->handle.destroy();
        records_.erase(it);
        return true;
    });
}

void RoutineScheduler::Clear() {
    // Call this with no body executing, as a coroutine frame may be destroyed only while
    // suspended. nextId_ keeps counting, so old handles cannot match routines started later.
    for (auto& [id, rec] : records_)
        if (rec->handle) rec->handle.destroy();
    records_.clear();
    order_.clear();
    current_ = nullptr;
}

}  // namespace engine
