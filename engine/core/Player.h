#pragma once
// The frame loop. One frame (Step) is, in order:
//   Time::BeginFrame(delta)         the frame clock moves
//   frame systems                   engine subsystems that advance once per frame (AddFrameSystem)
//   Start                           components enabled since the last frame
//   FixedUpdate x N                 fixed steps on scaled time (at most maximumDeltaTime per frame)
//   Update
//   routines                        every routine whose wait is over resumes
//   LateUpdate
//   render systems                  what draws the frame (the render pipeline), after the scene settled
//   end of frame                    deferred destroys take effect
// Step drives frames by hand (tests); Run paces them on the system clock (the executable).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class Player {
public:
    struct RunOptions {
        std::optional<int64_t> frames;  // stop after this many frames; none: until Quit
        double fps = 60;                // frame pacing; 0 = as fast as possible
    };

    // One frame of `unscaledDelta` seconds. Refused (with an error) from inside a frame.
    static void Step(float unscaledDelta);
    // Runs frames until `frames` have run or Quit was asked, then sends OnApplicationQuit.
    // Returns the number of frames run.
    static int64_t Run(const RunOptions& options);

    // Asks Run to stop after the current frame; a pacing wait under way ends at once. Safe to call from a
    // signal handler, on any thread.
    static void Quit();
    static bool quitRequested();
    // True on the process's main thread, the one that runs frames and owns every scene object.
    static bool IsMainThread();
    // True while frames are being run (from the first Step or Run until Run returns or a reset).
    static bool isPlaying();

    // Changes broadcast OnApplicationPause / OnApplicationFocus to every awake component.
    static void SetPaused(bool paused);
    static bool paused();
    static void SetFocused(bool focused);
    static bool focused();

    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);  // clamped to at least 0.0001 s
    // The most scaled time the fixed steps catch up in one frame (after a stall, say).
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);

    // An engine subsystem that advances once per frame, early in the frame (see the order above), in
    // the order added. Adding under a name already used replaces that entry. A world reset clears the
    // list, so subsystems add themselves when first used. An exception thrown by one is logged.
    static void AddFrameSystem(const std::string& name, std::function<void()> step);
    static void RemoveFrameSystem(const std::string& name);
    static bool HasFrameSystem(const std::string& name);
    // The same for the systems that draw the frame, after LateUpdate; cleared by a world reset too.
    static void AddRenderSystem(const std::string& name, std::function<void()> step);
    static void RemoveRenderSystem(const std::string& name);
    static bool HasRenderSystem(const std::string& name);

    // Back to the first state; World::Reset calls it.
    static void ResetState();
};

}  // namespace engine
