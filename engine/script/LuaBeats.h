#pragma once
// The scripts' per-frame beats and their waits on frames and times.
//
// Install() gives a state:
//   UpdateBeat, LateUpdateBeat, FixedUpdateBeat    events: beat:Add(fn[, self]), beat:Remove(fn[, self]);
//                                                  called as fn([self,] ...) with (deltaTime, unscaledDeltaTime),
//                                                  () and (fixedDeltaTime) respectively
//   coroutine.start(fn, ...) -> co                 runs fn as a coroutine at once, up to its first wait
//   coroutine.wait(seconds[, co])                  resumes after that much scaled frame time
//   coroutine.step([frames[, co]])                 resumes that many frames later (default 1)
//   coroutine.stop(co)                             drops a waiting coroutine
// A LuaBeats driver raises them; the looper component calls it from the frame loop. An error in one
// handler or coroutine is logged as an exception with its traceback; the others still run.

#include "engine/script/LuaState.h"

namespace engine {

class LuaBeats {
public:
    // Defines the beats and the waits in the state (once per state).
    static void Install(LuaState& state);

    LuaBeats() = default;
    // Binds to a state Install() was run on; an empty driver when it was not.
    explicit LuaBeats(const LuaState& state);

    bool IsBound() const { return update_.IsValid(); }

    // Each raises its beat; after the UpdateBeat, waiting coroutines whose time or frames ran out resume.
    void Update(float deltaTime, float unscaledDeltaTime) const;
    void LateUpdate() const;
    void FixedUpdate(float fixedDeltaTime) const;

private:
    LuaFunction update_;
    LuaFunction lateUpdate_;
    LuaFunction fixedUpdate_;
};

}  // namespace engine
