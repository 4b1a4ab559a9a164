#include "engine/core/FramePacer.h"

#include <algorithm>

namespace engine {
namespace {

// A period past the length of any run: slower paces would overflow the clock's arithmetic.
constexpr double kLongestPeriodSeconds = 1e9;

}  // namespace

FramePacer::FramePacer(double fps) : paced_(fps > 0) {
    if (!paced_) return;
    periodSeconds_ = std::min(1.0 / fps, kLongestPeriodSeconds);
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(periodSeconds_));
}

double FramePacer::BeginFrame(Clock::time_point now) {
    if (first_) {
        first_ = false;
        deadline_ = now;
        lastStamp_ = now;
        return periodSeconds_;
    }
    const bool onTime = paced_ && now - deadline_ < period_;
    // A frame a whole period late starts the pace again from itself, so that the frames after it are on
    // time again and no stamp ever goes back.
    if (!onTime) deadline_ = now;
    const Clock::time_point stamp = deadline_;
    // One period after the frame before, as the pace was asked for: the clock's whole nanoseconds would make
    // it a hair short, and N such frames would fall short of N periods' worth of time.
    const double delta = onTime && stamp - lastStamp_ == period_
                             ? periodSeconds_
                             : std::chrono::duration<double>(stamp - lastStamp_).count();
    lastStamp_ = stamp;
    return std::max(delta, 0.0);
}

FramePacer::Clock::time_point FramePacer::NextDeadline(Clock::time_point now) {
    if (!paced_) return now;
    deadline_ += period_;
    // After a long stall, pace from now rather than racing to catch up.
    if (deadline_ + period_ < now) deadline_ = now;
    return deadline_;
}

}  // namespace engine
