#pragma once
// The tween package's runner as the game reaches it: running tweens are known to it and can all be
// stopped at once. Tweens themselves (what they move and how) belong to the code that makes them.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"

namespace engine {

class ITween {
public:
    virtual ~ITween() = default;
    virtual bool IsPlaying() const = 0;
    // Stops the tween; with `complete` it first jumps to its end values.
    virtual void Kill(bool complete) = 0;
    // The id it was given (none by default).
    virtual std::string_view id() const { return {}; }
    // Holds it where it is until played again; tweens that cannot pause ignore it.
    virtual void Pause() {}
};

class TweenRunner {
public:
    static void Add(std::shared_ptr<ITween> tween);
    // Stops every running tween; returns how many were stopped.
    static size_t KillAll(bool complete);
    static size_t PlayingCount();
    // Pauses every playing tween with that id; returns how many were paused.
    static size_t Pause(std::string_view id);
    static void Reset();
};

class Component;
class Transform;

// The package's linear tweens. Each advances once per frame on scaled time (early in the frame, before the
// components' updates), ends at its end value and then calls its completion, and stops without a word once
// its target is destroyed. A tween started inside a completion begins moving on the next frame.
class Tweens {
public:
    // The transform's world position from where it is now to `to`.
    static std::shared_ptr<ITween> MoveWorld(Transform& target, glm::vec3 to, float duration,
                                             std::function<void()> onComplete = {});
    // A float member of a component, read through `get` when the tween starts and written through `set`.
    static std::shared_ptr<ITween> FloatTo(Component& target, std::function<float()> get,
                                           std::function<void(float)> set, float to, float duration,
                                           std::function<void()> onComplete = {});
    static size_t RunningCount();
};

}  // namespace engine
