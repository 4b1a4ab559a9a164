/*
 * Serves two separate sets of times: a frame clock that BeginFrame and AdvanceFixedTime
 * accumulate, and readings forwarded to a replaceable clock source. The frame clock is one plain
 * static struct without locking, so it belongs to the frame loop's thread. The source is read
 * through an atomic pointer from any thread, and SetSource swaps it under a mutex.
 */
#include "engine/time/Time.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace engine {
namespace {

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The totals are doubles although the getters return float: adding small deltas to a large float
// would lose them to rounding, while converting only on reading keeps the sum accurate.
struct FrameClock {
    float delta = 0;
    float unscaledDelta = 0;
    double time = 0;
    double unscaledTime = 0;
    int64_t frames = 0;
    float scale = 1;
    double fixedTime = 0;
};

FrameClock& frame() {
    static FrameClock f;
    return f;
}

// owner keeps the source alive and current mirrors its raw pointer, so readers need neither the
// mutex nor a reference count.
struct SourceHolder {
    std::mutex mutex;
    std::shared_ptr<IClockSource> owner = std::make_shared<SystemClockSource>();
    std::atomic<IClockSource*> current{nullptr};
    // Replaced sources stay alive: a reader on another thread may still hold the old pointer.
    std::vector<std::shared_ptr<IClockSource>> retired;
    SourceHolder() { current.store(owner.get()); }
};

// Built on first use, so the default system source counts its seconds from the first call that
// gets here.
SourceHolder& holder() {
    static SourceHolder h;
    return h;
}

}  // namespace

SystemClockSource::SystemClockSource() : startNs_(steadyNs()) {}

double SystemClockSource::RealtimeSinceStartup() const { return double(steadyNs() - startNs_) / 1e9; }

int64_t SystemClockSource::UtcMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t SystemClockSource::MonotonicNanoseconds() const { return steadyNs(); }

// Held through a shared pointer, so copies of a manual source share one clock and advancing one
// moves them all.
struct ManualClockSource::State {
    std::atomic<int64_t> elapsedNs{0};
    std::atomic<int64_t> utcMs{0};
};

ManualClockSource::ManualClockSource(int64_t utcStartMs) : state_(std::make_shared<State>()) {
    state_->utcMs = utcStartMs;
}

double ManualClockSource::RealtimeSinceStartup() const { return double(state_->elapsedNs.load()) / 1e9; }
int64_t ManualClockSource::UtcMilliseconds() const { return state_->utcMs.load(); }
int64_t ManualClockSource::MonotonicNanoseconds() const { return state_->elapsedNs.load(); }

void ManualClockSource::Advance(double seconds) {
    // The half rounds to the nearest nanosecond in either direction, as the cast alone would cut
    // toward zero. Advance(0.25) adds 250000000 ns here and 250 ms to the wall clock.
    auto ns = static_cast<int64_t>(seconds * 1e9 + (seconds >= 0 ? 0.5 : -0.5));
    state_->elapsedNs += ns;
    state_->utcMs += ns / 1000000;
}

void ManualClockSource::SetUtcMilliseconds(int64_t utcMs) { state_->utcMs = utcMs; }

float Time::deltaTime() { return frame().delta; }
float Time::unscaledDeltaTime() { return frame().unscaledDelta; }
float Time::time() { return static_cast<float>(frame().time); }
float Time::unscaledTime() { return static_cast<float>(frame().unscaledTime); }
int64_t Time::frameCount() { return frame().frames; }
float Time::timeScale() { return frame().scale; }
void Time::SetTimeScale(float scale) { frame().scale = scale < 0 ? 0 : scale; }

double Time::realtimeSinceStartup() { return holder().current.load()->RealtimeSinceStartup(); }
int64_t Time::UtcNowMilliseconds() { return holder().current.load()->UtcMilliseconds(); }
int64_t Time::MonotonicNanoseconds() { return holder().current.load()->MonotonicNanoseconds(); }

// The scale is applied once, here: a step of 0.02 at scale 0.5 gives a delta of 0.01. A later
// SetTimeScale leaves the current frame's delta as it is and counts from the next BeginFrame.
void Time::BeginFrame(float unscaledDelta) {
    auto& f = frame();
    f.unscaledDelta = unscaledDelta;
    f.delta = unscaledDelta * f.scale;
    f.unscaledTime += unscaledDelta;
    f.time += f.delta;
    ++f.frames;
}

void Time::SetSource(std::shared_ptr<IClockSource> source) {
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    if (!source) source = std::make_shared<SystemClockSource>();
    // The old owner is retired before it is replaced, and the new pointer is stored last, so a
    // reader sees a living source at every moment.
    h.retired.push_back(h.owner);
    h.owner = std::move(source);
    h.current.store(h.owner.get());
}

const IClockSource& Time::Source() { return *holder().current.load(); }

float Time::fixedTime() { return static_cast<float>(frame().fixedTime); }

void Time::AdvanceFixedTime(float step) { frame().fixedTime += step; }

void Time::Reset() { frame() = FrameClock{}; }

}  // namespace engine
