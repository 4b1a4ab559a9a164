#pragma once
// Frames for the per-frame downloaders: the manual clock (network clock) and the frame clock advance
// together, the web requests step, and a little real time passes for the loopback peers to answer.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/time/Time.h"
#include "engine/web/WebRequest.h"
#include "tests/support/ManualClock.h"

namespace httptest {

class FrameLoop {
public:
    // One frame of `dt` seconds; `realMs` of real time pass before the requests step.
    void Frame(float dt = 0.1f, int realMs = 1) {
        clock_->Advance(dt);
        engine::Time::BeginFrame(dt);
        if (realMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        engine::WebRequest::StepAll();
        elapsed_ += dt;
    }
    // Runs frames until `update` returns true; false when `maxFrames` ran out. `each` runs after every frame.
    bool RunUntil(const std::function<bool()>& update, int maxFrames, float dt = 0.1f, int realMs = 1,
                  const std::function<void()>& each = {}) {
        for (int i = 0; i < maxFrames; ++i) {
            Frame(dt, realMs);
            bool done = update();
            if (each) each();
            if (done) return true;
        }
        return false;
    }
    // Frame seconds since this loop was made.
    double elapsed() const { return elapsed_; }
    engine::ManualClockSource& clock() { return *clock_; }

private:
    testsupport::ScopedManualClock clock_;
    double elapsed_ = 0;
};

}  // namespace httptest
