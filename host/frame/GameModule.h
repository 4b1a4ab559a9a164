#pragma once
// Base of the per-frame modules the game manager drives. Every hook is empty here, so a module
// overrides only what it needs; the game manager calls them in registration order.

#include <cstdint>

namespace LuaFramework {

class GameModule {
public:
    GameModule() = default;
    virtual ~GameModule() = default;
    GameModule(const GameModule&) = delete;
    GameModule& operator=(const GameModule&) = delete;

    // Once, when the game manager starts.
    virtual void OnStart() {}
    // Once per frame, after the frame's fixed steps.
    virtual void OnUpdate() {}
    // Once per fixed step on scaled time; `frame` is the step number, 1 for the first step.
    virtual void OnScaledFixedUpdate(uint64_t frame) {}
    // Once per fixed step on unscaled time.
    virtual void OnUnscaledFixedUpdate(uint64_t frame) {}
    // Once per frame, late.
    virtual void OnLateUpdate() {}
    // Once, when the application quits.
    virtual void Close() {}
};

}  // namespace LuaFramework
