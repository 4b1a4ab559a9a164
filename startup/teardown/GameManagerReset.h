#pragma once
// The teardown on logout: takes the client from a running game back to the state in which the start-up
// steps can run again. Clicks are refused while it runs; it waits until no bundle loads and nothing
// forbids unloading, lets the scripts clear themselves, closes the panels, waits for scene unloading,
// resets the script timers and the resource module, stops the tweens, closes the script state and clears
// the word filter and the login record. It reaches the classes of nearly every folder, so it is a library
// above them.

#include <functional>

#include "engine/routine/Routine.h"
#include "engine/wiring/Slot.h"

namespace LuaFramework {

class GameManager;

class GameManagerReset {
public:
    // What libraries still to come clear; an empty slot is skipped.
    static inline engine::Slot<void()> uiClickEffectDestroy{"GameManagerReset.uiClickEffectDestroy", "yarv_effects_ui"};
    static inline engine::Slot<void()> timelinePoolClear{"GameManagerReset.timelinePoolClear", "yarv_timeline_player"};

    // A wait that lasts longer than this says so in the log, again after each further period.
    static inline double warnAfterSeconds = 10.0;

    // The routine; `processCallback` runs once the panels are gone and no bundle load is pending, before
    // scenes unload and the state closes. Run it on the game manager (it starts the resource module's
    // reset there). Not re-entrant: the caller runs one at a time.
    static engine::Routine Reset(GameManager& gameManager, std::function<void()> processCallback);
};

}  // namespace LuaFramework
