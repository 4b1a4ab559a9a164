#pragma once
// Resumable routines: C++20 coroutines stepped once per frame by the frame loop, after Update.
//
//   engine::Routine Blink(engine::Handle<Lamp> lamp) {
//       co_await engine::WaitSeconds(2);          // scaled time
//       co_await engine::WaitRealSeconds(0.5f);   // unscaled time
//       co_await engine::NextFrame();
//       co_await engine::WaitUntil([lamp] { return lamp && lamp->ready; });  // see WaitUntil
//       co_await SubStep(lamp);                   // runs another routine on the same host, waits for it
//       co_await someRoutineHandle;               // waits for a routine started elsewhere
//       co_await *asyncOperation;                 // waits for IAsyncOperation::IsDone
//   }
//   RoutineHandle h = component->StartRoutine(Blink(lamp));
//
// A routine runs at once, inside StartRoutine, up to its first wait. Every wait lasts at least until the
// next frame, except a wait for another routine (nested or by handle): the waiter goes on as soon as the
// other routine's body returns, in the same pass (at once for a nested routine that never waited); one
// stopped from outside is seen in the next pass. A routine ends when its body returns, when it is stopped
// by handle, or when its host component is destroyed or its object deactivated; ending destroys the
// coroutine frame (its locals' destructors run).
// An exception escaping a routine is logged and ends that routine only.
//
// Coroutine parameters are copied into the frame, but references and lambda captures by reference are
// not: pass handles and values, never references to locals of the caller.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

// What a suspended routine waits for. Ready is asked once per frame (not in the frame the routine
// suspended in) until it returns true; waits for another routine are also asked when a routine ends.
class RoutineWait {
public:
    virtual bool Ready() = 0;

protected:
    ~RoutineWait() = default;
};

// Something that finishes in its own time (a load, a request); later subsystems implement it.
class IAsyncOperation {
public:
    virtual ~IAsyncOperation() = default;
    virtual bool IsDone() const = 0;
    // 0..1; the default says only whether it is done.
    virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

class Routine {
public:
    struct promise_type {
        RoutineWait* wait = nullptr;
        const void* host = nullptr;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // A routine that was never started is discarded with its frame.
    ~Routine();

    explicit operator bool() const { return bool(handle_); }

private:
    friend class RoutineScheduler;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

    std::coroutine_handle<promise_type> handle_;
};

// Names a started routine; reads as not running once it has ended for any reason.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    void Stop() const;
    bool operator==(const RoutineHandle&) const = default;

private:
    friend class RoutineScheduler;
    RoutineHandle(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// Base of the awaitables below; a routine may only await these (and other Routines and handles).
class RoutineAwaiter : public RoutineWait {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept { h.promise().wait = this; }
    void await_resume() const noexcept {}

protected:
    ~RoutineAwaiter() = default;
};

class NextFrame final : public RoutineAwaiter {
public:
    bool Ready() override { return true; }
};

// Waits for `seconds` of scaled frame time (time scale 0 holds it).
class WaitSeconds final : public RoutineAwaiter {
public:
    explicit WaitSeconds(float seconds) : seconds_(seconds) {}
    bool Ready() override;

private:
    double seconds_;
    double elapsed_ = 0;
};

// Waits for `seconds` of unscaled frame time, whatever the time scale.
class WaitRealSeconds final : public RoutineAwaiter {
public:
    explicit WaitRealSeconds(float seconds) : seconds_(seconds) {}
    bool Ready() override;

private:
    double seconds_;
    double elapsed_ = 0;
};

template <typename Predicate>
class WaitUntilAwaiter final : public RoutineAwaiter {
public:
    WaitUntilAwaiter(Predicate predicate, bool expect) : predicate_(std::move(predicate)), expect_(expect) {}
    bool Ready() override { return bool(predicate_()) == expect_; }

private:
    Predicate predicate_;
    bool expect_;
};

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
// GCC 12 copies a lambda temporary inside a co_await expression bit by bit and then destroys both
// copies, so a lambda that captures a shared_ptr, a string or a function is released twice. A
// predicate with such captures must be named first (auto ready = [...]{...}; co_await WaitUntil(ready)).
// The same goes for any lambda with such captures written inside a co_await expression.
#define YARV_ROUTINE_PREDICATE_CHECK(P)                                                               \
    static_assert(std::is_lvalue_reference_v<P> || std::is_trivially_destructible_v<std::decay_t<P>>, \
                  "name a predicate whose captures have destructors before awaiting it (compiler bug)")
#else
#define YARV_ROUTINE_PREDICATE_CHECK(P) static_assert(true)
#endif

// Resumes on the first frame the predicate holds.
template <typename Predicate>
WaitUntilAwaiter<std::decay_t<Predicate>> WaitUntil(Predicate&& predicate) {
    YARV_ROUTINE_PREDICATE_CHECK(Predicate);
    return WaitUntilAwaiter<std::decay_t<Predicate>>(std::forward<Predicate>(predicate), true);
}
// Resumes on the first frame the predicate no longer holds.
template <typename Predicate>
WaitUntilAwaiter<std::decay_t<Predicate>> WaitWhile(Predicate&& predicate) {
    YARV_ROUTINE_PREDICATE_CHECK(Predicate);
    return WaitUntilAwaiter<std::decay_t<Predicate>>(std::forward<Predicate>(predicate), false);
}

class WaitRoutineAwaiter final : public RoutineAwaiter {
public:
    explicit WaitRoutineAwaiter(RoutineHandle target) : target_(target) {}
    bool Ready() override { return !target_.IsRunning(); }

private:
    RoutineHandle target_;
};

// Starts a nested routine on the awaiting routine's host and waits for it to end.
class ChildRoutineAwaiter final : public RoutineWait {
public:
    explicit ChildRoutineAwaiter(Routine child) : child_(std::move(child)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
    bool Ready() override { return !started_.IsRunning(); }

private:
    Routine child_;
    RoutineHandle started_;
};

class WaitAsyncAwaiter final : public RoutineAwaiter {
public:
    explicit WaitAsyncAwaiter(const IAsyncOperation* operation) : operation_(operation) {}
    explicit WaitAsyncAwaiter(std::shared_ptr<const IAsyncOperation> operation)
        : operation_(operation.get()), keep_(std::move(operation)) {}
    // A missing operation counts as done.
    bool Ready() override { return !operation_ || operation_->IsDone(); }

private:
    const IAsyncOperation* operation_;
    std::shared_ptr<const IAsyncOperation> keep_;
};

inline WaitRoutineAwaiter operator co_await(RoutineHandle routine) { return WaitRoutineAwaiter(routine); }
inline ChildRoutineAwaiter operator co_await(Routine&& routine) { return ChildRoutineAwaiter(std::move(routine)); }
// The operation must outlive the wait; await a shared_ptr to have the routine keep it alive.
inline WaitAsyncAwaiter operator co_await(const IAsyncOperation& operation) { return WaitAsyncAwaiter(&operation); }
template <typename T>
WaitAsyncAwaiter operator co_await(std::shared_ptr<T> operation) requires std::is_base_of_v<IAsyncOperation, T> {
    return WaitAsyncAwaiter(std::shared_ptr<const IAsyncOperation>(std::move(operation)));
}

// The set of running routines. Hosts are opaque keys here; the component layer owns the rules about
// which hosts may run routines and stops a host's routines when it goes away.
class RoutineScheduler {
public:
    static RoutineHandle Start(const void* host, Routine routine);
    static void Stop(const RoutineHandle& routine);
    static void StopHost(const void* host);
    // Once per frame: resumes every routine whose wait is over, in the order they were started.
    static void ResumeAll();
    static size_t RunningCount();
    // Ends every routine.
    static void Reset();

private:
    friend class RoutineHandle;
    static bool IsRunning(const RoutineHandle& routine);
};

}  // namespace engine
