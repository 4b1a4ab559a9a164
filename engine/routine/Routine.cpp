#include "engine/routine/Routine.h"

#include <exception>
#include <vector>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Frame times are float sums; a wait of exactly N frames must not slip to N+1 on rounding.
constexpr double kTimeSlack = 1e-6;

using CoHandle = std::coroutine_handle<Routine::promise_type>;

struct Entry {
    CoHandle coroutine;
    const void* host = nullptr;
    uint32_t generation = 1;
    int64_t suspendFrame = 0;
    bool live = false;
    bool busy = false;  // its body (or its wait's Ready) is on the stack
    bool stop = false;  // stop once it is off the stack
};

struct Order {
    uint32_t index;
    uint32_t generation;
};

struct State {
    std::vector<Entry> entries = std::vector<Entry>(1);  // entry 0 is never used
    std::vector<uint32_t> freeEntries;
    std::vector<Order> order;  // start order; entries that ended are dropped after each pass
    size_t running = 0;
    bool ended = false;  // some routine ended since the order was last compacted
};

// Never destroyed: hosts held by other statics (a loader of an installed module, say) stop their routines
// from their destructors at exit, which may run after this function's statics are gone.
State& state() {
    static State* s = new State;
    return *s;
}

bool valid(uint32_t index, uint32_t generation) {
    auto& s = state();
    return index != 0 && index < s.entries.size() && s.entries[index].live && s.entries[index].generation == generation;
}

void finish(uint32_t index) {
    auto& s = state();
    Entry& e = s.entries[index];
    CoHandle h = e.coroutine;
    e.coroutine = {};
    e.live = false;
    e.busy = false;
    e.stop = false;
    e.host = nullptr;
    if (++e.generation == 0) e.generation = 1;
    s.freeEntries.push_back(index);
    --s.running;
    s.ended = true;
    // Last: the frame's destructors may run any code, including starting or stopping routines.
    if (h) h.destroy();
}

// Whether `wait` waits for a routine that has already ended. Only a routine's end readies such a wait, so it
// can be asked at any moment without changing what the wait would answer in its frame.
bool WaitsForEndedRoutine(RoutineWait* wait) {
    if (!wait) return false;
    if (dynamic_cast<ChildRoutineAwaiter*>(wait) || dynamic_cast<WaitRoutineAwaiter*>(wait)) return wait->Ready();
    return false;
}

void resume(uint32_t index, int64_t frame);

// A routine waiting for another goes on in the pass in which the other ends, wherever the two stand in start
// order: a chain of nested routines unwinds within one frame rather than one frame per level.
void resumeWaiters(int64_t frame) {
    auto& s = state();
    for (uint32_t i = 1; i < s.entries.size(); ++i) {
        Entry& e = s.entries[i];
        if (!e.live || e.busy || e.stop || !e.coroutine) continue;
        RoutineWait* wait = e.coroutine.promise().wait;
        if (!WaitsForEndedRoutine(wait)) continue;
        e.coroutine.promise().wait = nullptr;
        resume(i, frame);
    }
}

void resume(uint32_t index, int64_t frame) {
    auto& s = state();
    for (;;) {
        CoHandle h = s.entries[index].coroutine;
        s.entries[index].busy = true;
        h.resume();
        // The body may have started routines and grown the table: look the entry up again.
        Entry& e = s.entries[index];
        e.busy = false;
        if (h.done() || e.stop) {
            const bool returned = h.done();
            finish(index);
            if (returned) resumeWaiters(frame);
            return;
        }
        e.suspendFrame = frame;
        // A nested routine that ran to its end without waiting lets its caller go straight on.
        if (!WaitsForEndedRoutine(h.promise().wait)) return;
        h.promise().wait = nullptr;
    }
}

void compactOrder() {
    auto& s = state();
    if (!s.ended) return;
    s.ended = false;
    size_t kept = 0;
    for (size_t i = 0; i < s.order.size(); ++i) {
        if (valid(s.order[i].index, s.order[i].generation)) s.order[kept++] = s.order[i];
    }
    s.order.resize(kept);
}

}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& ex) {
        Log::Exception(fmt::format("routine ended by an exception: {}", DescribeException(ex)));
    } catch (...) {
        Log::Exception("routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool RoutineHandle::IsRunning() const { return RoutineScheduler::IsRunning(*this); }
void RoutineHandle::Stop() const { RoutineScheduler::Stop(*this); }

bool WaitSeconds::Ready() {
    elapsed_ += Time::deltaTime();
    return elapsed_ + kTimeSlack >= seconds_;
}

bool WaitRealSeconds::Ready() {
    elapsed_ += Time::unscaledDeltaTime();
    return elapsed_ + kTimeSlack >= seconds_;
}

void ChildRoutineAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    h.promise().wait = this;
    started_ = RoutineScheduler::Start(h.promise().host, std::move(child_));
}

RoutineHandle RoutineScheduler::Start(const void* host, Routine routine) {
    CoHandle h = routine.Release();
    if (!h) return {};
    auto& s = state();
    uint32_t index;
    if (!s.freeEntries.empty()) {
        index = s.freeEntries.back();
        s.freeEntries.pop_back();
    } else {
        index = static_cast<uint32_t>(s.entries.size());
        s.entries.push_back(Entry{});
    }
    Entry& e = s.entries[index];
    e.coroutine = h;
    e.host = host;
    e.live = true;
    e.busy = false;
    e.stop = false;
    h.promise().host = host;
    h.promise().wait = nullptr;
    const uint32_t generation = e.generation;
    s.order.push_back(Order{index, generation});
    ++s.running;
    resume(index, Time::frameCount());
    return RoutineHandle(index, generation);
}

bool RoutineScheduler::IsRunning(const RoutineHandle& routine) {
    return valid(routine.index_, routine.generation_) && !state().entries[routine.index_].stop;
}

void RoutineScheduler::Stop(const RoutineHandle& routine) {
    if (!valid(routine.index_, routine.generation_)) return;
    Entry& e = state().entries[routine.index_];
    if (e.busy)
        e.stop = true;
    else
        finish(routine.index_);
}

void RoutineScheduler::StopHost(const void* host) {
    auto& s = state();
    for (uint32_t i = 1; i < s.entries.size(); ++i) {
        Entry& e = s.entries[i];
        if (!e.live || e.host != host) continue;
        if (e.busy)
            e.stop = true;
        else
            finish(i);
    }
}

void RoutineScheduler::ResumeAll() {
    auto& s = state();
    const int64_t frame = Time::frameCount();
    const size_t count = s.order.size();
    for (size_t i = 0; i < count; ++i) {
        const Order o = s.order[i];
        if (!valid(o.index, o.generation)) continue;
        Entry& e = s.entries[o.index];
        if (e.busy || e.stop || e.suspendFrame >= frame) continue;
        RoutineWait* wait = e.coroutine.promise().wait;
        bool ready = true;
        if (wait) {
            e.busy = true;
            ready = wait->Ready();
            Entry& after = s.entries[o.index];
            after.busy = false;
            if (after.stop) {
                finish(o.index);
                continue;
            }
        }
        if (!ready) continue;
        s.entries[o.index].coroutine.promise().wait = nullptr;
        resume(o.index, frame);
    }
    compactOrder();
}

size_t RoutineScheduler::RunningCount() { return state().running; }

void RoutineScheduler::Reset() {
    auto& s = state();
    for (uint32_t i = 1; i < s.entries.size(); ++i) {
        Entry& e = s.entries[i];
        if (!e.live) continue;
        if (e.busy)
            e.stop = true;
        else
            finish(i);
    }
    compactOrder();
}

}  // namespace engine
