#pragma once
// Key presses as frame events: a press delivered between frames (by the platform, or a test) counts as
// "down" for the whole of the next frame. Main thread only; World::Reset clears it.

#include <cstdint>
#include <set>

namespace engine {

enum class KeyCode : int32_t { Escape = 27 };

class Input {
public:
    static void PressKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);

private:
    static void Step();
};

}  // namespace engine
