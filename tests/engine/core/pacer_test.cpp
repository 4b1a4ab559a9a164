// The clock of paced frames: deltas from when each frame was due, so that timed waits end on the frame at
// which their time has passed, whatever the wake-ups' jitter; real time once the frames fall behind.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/FramePacer.h"

using engine::FramePacer;
using namespace std::chrono_literals;

namespace {

using TimePoint = FramePacer::Clock::time_point;

struct FrameRun {
    std::chrono::microseconds work;  // how long the frame takes
    std::chrono::microseconds late;  // how long after its deadline the next one wakes
};

// Runs the frames given from `start`; returns their deltas.
std::vector<double> Deltas(FramePacer& pacer, TimePoint start, const std::vector<FrameRun>& frames) {
    std::vector<double> deltas;
    TimePoint now = start;
    for (const FrameRun& f : frames) {
        deltas.push_back(pacer.BeginFrame(now));
        const TimePoint end = now + f.work;
        now = std::max(pacer.NextDeadline(end), end) + f.late;
    }
    return deltas;
}

TEST(FramePacer, FramesOnScheduleLastExactlyOnePeriodWhateverTheirWakeUpJitter) {
    FramePacer pacer(60);
    EXPECT_TRUE(pacer.paced());
    std::vector<FrameRun> frames;
    for (int i = 0; i < 31; ++i) frames.push_back({2ms, std::chrono::microseconds((i * 37) % 400)});
    const std::vector<double> deltas = Deltas(pacer, TimePoint{} + 1s, frames);
    double sum = 0;
    for (size_t i = 1; i < deltas.size(); ++i) {
        EXPECT_EQ(float(deltas[i]), float(1.0 / 60)) << i;
        sum += float(deltas[i]);
    }
    // The 30 frames after the first cover half a second in full: a 0.5 s wait started on the first ends
    // on the 30th frame after it, not on the 31st.
    EXPECT_GE(sum, 0.5 - 1e-6);
}

TEST(FramePacer, FramesThatFallBehindGoByRealTimeThenTheirPaceStartsAgain) {
    struct Case {
        const char* what;
        FrameRun first;
        double delta;  // of the frame after the first
    };
    for (const Case& c : {
             // Woke more than a period late: the frame really started that much later.
             Case{"woke late", {1ms, 20ms}, 1.0 / 60 + 0.020},
             // Worked longer than two periods: the next frame starts as soon as it ends.
             Case{"long frame", {50ms, 0ms}, 0.050},
         }) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(60);
        const std::vector<double> deltas =
            Deltas(pacer, TimePoint{} + 1s, {c.first, {1ms, 0ms}, {1ms, 100us}, {1ms, 0ms}});
        EXPECT_EQ(float(deltas[0]), float(1.0 / 60));
        EXPECT_NEAR(deltas[1], c.delta, 1e-6);
        // On time again from there, never a frame of no time.
        EXPECT_EQ(float(deltas[2]), float(1.0 / 60));
        EXPECT_EQ(float(deltas[3]), float(1.0 / 60));
    }
}

TEST(FramePacer, UnpacedFramesMeasureTheirRealDelta) {
    FramePacer pacer(0);
    EXPECT_FALSE(pacer.paced());
    const TimePoint start = TimePoint{} + 1s;
    EXPECT_EQ(pacer.BeginFrame(start), 0.0);
    EXPECT_EQ(pacer.NextDeadline(start + 3ms), start + 3ms);
    EXPECT_NEAR(pacer.BeginFrame(start + 3ms), 0.003, 1e-9);
}

}  // namespace
