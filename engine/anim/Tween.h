#pragma once
// The tween package's runner as the game reaches it: running tweens are known to it and can all be
// stopped at once. Tweens themselves (what they move and how) belong to the code that makes them.

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class ITween {
public:
    virtual ~ITween() = default;
    virtual bool IsPlaying() const = 0;
    // Stops the tween; with `complete` it first jumps to its end values.
    virtual void Kill(bool complete) = 0;
};

class TweenRunner {
public:
    static void Add(std::shared_ptr<ITween> tween);
    // Stops every running tween; returns how many were stopped.
    static size_t KillAll(bool complete);
    static size_t PlayingCount();
    static void Reset();
};

}  // namespace engine
