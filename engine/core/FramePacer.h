#pragma once
// The clock of paced frames. A paced frame stands for the moment it was due, not the moment the thread woke
// for it: waking is late by a little, and by a different little each frame, so deltas read off the wake-ups
// sum to slightly less than the time the frames cover about half the time, and a timed wait of N frames' worth
// then ends one frame late. A frame that starts a whole period or more after it was due has really fallen
// behind: it goes by the real time, and the pace starts again from it.

#include <chrono>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // `fps` 0 or less: unpaced, every frame as soon as the last one ended, deltas as measured.
    explicit FramePacer(double fps);

    bool paced() const { return paced_; }
    // The first frame starts at `now` and lasts one period (nothing before it to measure); unpaced, 0 s.
    // Returns the frame's delta in seconds.
    double BeginFrame(Clock::time_point now);
    // After a frame that ended at `now`: when the next one is due (unpaced: `now`).
    Clock::time_point NextDeadline(Clock::time_point now);

private:
    bool paced_;
    double periodSeconds_ = 0;
    Clock::duration period_{};
    bool first_ = true;
    Clock::time_point deadline_{};   // when the frame about to start is due
    Clock::time_point lastStamp_{};  // the moment the previous frame stood for
};

}  // namespace engine
