// Routines: C++20 coroutines owned by a component and resumed by the engine once per frame,
// after Update. The body runs at once up to its first suspension.
#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Coroutine.h"

namespace engine {

class Component;
struct RoutineRecord;

/// Handle to a started routine. Empty (id 0) when the routine finished at once or never started.
struct RoutineHandle {
    int id = 0;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle&) const = default;
};

/// The coroutine type: `engine::Routine Blink() { co_await engine::Seconds{1}; }`.
/// Parameters are copied into the coroutine frame: pass by value, never a reference into the
/// caller's stack.
///
/// GCC 12 mishandles temporaries with non-trivial destructors inside a co_await operand (it
/// keeps them in the frame and destroys them twice). Every awaiter here is trivially
/// destructible; lambdas written inline in `co_await Until{...}` must capture only `this`,
/// pointers and plain values. To capture a string or a shared_ptr, name the lambda first:
/// `auto done = [req] { return req->isDone(); }; co_await engine::Until{std::move(done)};`
class Routine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr;
        Routine get_return_object() {
            return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)};
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    /// Gives the frame to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

    /// `co_await Other()` inside a routine starts Other on the same owner and waits for it.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle waiter);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

/// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume once this many seconds of frame time have passed (at least one frame later).
struct Seconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume on the first frame (after this one) in which the predicate holds.
/// The predicate is parked with the scheduler at once, so this awaiter is trivially
/// destructible: GCC 12 may destroy a co_await operand twice, which must then be harmless.
struct Until {
    int slot = 0;
    // Constrained to predicates, so a copy of an Until still copies.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Until>)
        // NOLINTNEXTLINE(google-explicit-constructor, bugprone-forwarding-reference-overload)
        Until(F&& predicate)
        : slot(Park(std::function<bool()>(std::forward<F>(predicate)))) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
    static int Park(std::function<bool()> predicate);
};

/// Waiting on a started routine's handle resumes when that routine has ended.
struct WaitRoutine {
    RoutineHandle target;
    bool await_ready() const noexcept { return !target.IsRunning(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitRoutine operator co_await(RoutineHandle h) {
    return WaitRoutine{h};
}

}  // namespace engine
