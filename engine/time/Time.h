#pragma once
// The clock set. Frame times are advanced by the frame loop; real time, the wall clock and the
// monotonic stopwatch come from a clock source that tests replace with a manual one.

#include <cstdint>
#include <memory>

namespace engine {

class IClockSource {
public:
    virtual ~IClockSource() = default;
    // Seconds since the source was made (the process start for the system clock).
    virtual double RealtimeSinceStartup() const = 0;
    // Milliseconds since 1970-01-01 UTC; the device clock, which may jump.
    virtual int64_t UtcMilliseconds() const = 0;
    // A monotonic stopwatch in nanoseconds.
    virtual int64_t MonotonicNanoseconds() const = 0;
};

class SystemClockSource final : public IClockSource {
public:
    SystemClockSource();
    double RealtimeSinceStartup() const override;
    int64_t UtcMilliseconds() const override;
    int64_t MonotonicNanoseconds() const override;

private:
    int64_t startNs_;
};

// Moves only when told; every reading is safe from any thread.
class ManualClockSource final : public IClockSource {
public:
    explicit ManualClockSource(int64_t utcStartMs = 1767225600000 /* 2026-01-01 00:00:00 UTC */);
    double RealtimeSinceStartup() const override;
    int64_t UtcMilliseconds() const override;
    int64_t MonotonicNanoseconds() const override;

    // Advances real time, the wall clock and the stopwatch together.
    void Advance(double seconds);
    // Moves only the wall clock, as a user changing the device time would.
    void SetUtcMilliseconds(int64_t utcMs);

private:
    struct State;
    std::shared_ptr<State> state_;
};

class Time {
public:
    // Frame clock, advanced once per frame by the frame loop.
    static float deltaTime();          // scaled seconds of the current frame
    static float unscaledDeltaTime();  // real seconds of the current frame
    static float time();               // scaled seconds since start
    static float unscaledTime();       // unscaled seconds since start
    // Scaled seconds the fixed steps have covered: it stands still while the time scale is 0.
    static float fixedTime();
    // Called by the frame loop before each fixed step with the step's length.
    static void AdvanceFixedTime(float step);
    static int64_t frameCount();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are taken as 0

    static double realtimeSinceStartup();
    static int64_t UtcNowMilliseconds();
    static int64_t MonotonicNanoseconds();

    // Called by the frame loop at the start of each frame with the frame's unscaled length.
    static void BeginFrame(float unscaledDelta);

    // The source must outlive its use; SetSource keeps it alive until replaced.
    static void SetSource(std::shared_ptr<IClockSource> source);
    static const IClockSource& Source();

    // Frame clock to zero, time scale to 1; the source is kept.
    static void Reset();
};

}  // namespace engine
