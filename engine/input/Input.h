#pragma once
// The frame's input as the platform would report it. Nothing is read from a device: the platform layer, tests
// and tools script it. Main thread only.
// - Key presses are frame events: a press delivered between frames counts as "down" for the whole of the next
//   frame. World::Reset clears them.
// - Touches and the mouse are the current frame's state.

#include <cstdint>
#include <set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    A = 97,
    C = 99,
    P = 112,
    V = 118,
    X = 120,
    Delete = 127,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Home = 278,
    End = 279,
};

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    // Where the finger first touched the screen.
    glm::vec2 rawPosition{0.0f};
    glm::vec2 deltaPosition{0.0f};
    float deltaTime = 0.0f;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static void PressKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);

    // Whether the device has a touch screen; without one the mouse stands in for the pointer.
    static bool touchSupported();
    static void SetTouchSupported(bool supported);
    // The touches of the current frame, in index order.
    static const std::vector<Touch>& touches();
    static int touchCount() { return static_cast<int>(touches().size()); }
    static void SetTouches(std::vector<Touch> touches);
    static glm::vec2 mousePosition();
    static void SetMousePosition(glm::vec2 position);
    // Whether a mouse button (0 left, 1 right, 2 middle) is held this frame; other numbers read false.
    static bool GetMouseButton(int button);
    static void SetMouseButton(int button, bool held);
    // True during the frame after the one in which the button went from released to held.
    static bool GetMouseButtonDown(int button);
    // True during the frame after the one in which the button went from held to released.
    static bool GetMouseButtonUp(int button);
    // The accelerometer's last reading, in units of gravity.
    static glm::vec3 acceleration();
    static void SetAcceleration(glm::vec3 acceleration);
    // Touch support on, no touches, the mouse at the origin with no button held, the device lying flat.
    static void Reset();

private:
    static void Step();
};

}  // namespace engine
