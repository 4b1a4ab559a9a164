/*
 * Stores input that callers feed in and answers queries about it. Held buttons, touches, pointer
 * position and acceleration change at once. Key presses and mouse button edges wait as pending
 * until Step, run by the Player as the frame system "input", publishes them until its next run.
 * The setters that record an edge add that system when it is absent.
 */
#include "engine/input/Input.h"

#include <utility>

#include "engine/core/Player.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct KeyState {
    std::set<KeyCode> pending;
    std::set<KeyCode> down;
    // Mouse presses are seen by the frame after the one they were made in, as keys are.
    bool mousePending[3] = {false, false, false};
    bool mouseDown[3] = {false, false, false};
    bool mouseUpPending[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
};

// Allocated once and never freed, so the pointer held by the registered reset stays valid for the
// life of the process.
KeyState& Keys() {
    static KeyState* state = [] {
        auto* s = new KeyState();
        World::RegisterReset("Input", [s] { *s = KeyState(); });
        return s;
    }();
    return *state;
}

struct PointerState {
    bool touchSupported = true;
    std::vector<Touch> touches;
    glm::vec2 mouse{0.0f};
    bool mouseButtons[3] = {false, false, false};
    glm::vec3 acceleration{0.0f, 0.0f, -1.0f};
};

PointerState& Pointers() {
    static PointerState s;
    return s;
}

}  // namespace

void Input::PressKey(KeyCode key) {
    Keys().pending.insert(key);
    // Checked on each press rather than once, because World::Reset also drops the Player's frame
    // systems.
    if (!Player::HasFrameSystem("input")) Player::AddFrameSystem("input", &Input::Step);
}

bool Input::GetKeyDown(KeyCode key) { return Keys().down.count(key) != 0; }

void Input::Step() {
    KeyState& s = Keys();
    // Replaces the old set, so a key reads as down for one step unless it is pressed again. The
    // moved-from set has no guaranteed content, hence the clear.
    s.down = std::move(s.pending);
    s.pending.clear();
    for (int b = 0; b < 3; ++b) {
        s.mouseDown[b] = s.mousePending[b];
        s.mousePending[b] = false;
        s.mouseUp[b] = s.mouseUpPending[b];
        s.mouseUpPending[b] = false;
    }
}

bool Input::touchSupported() { return Pointers().touchSupported; }
void Input::SetTouchSupported(bool supported) { Pointers().touchSupported = supported; }
// Returns a reference to the stored list, whose contents the next SetTouches or Reset replaces.
const std::vector<Touch>& Input::touches() { return Pointers().touches; }
void Input::SetTouches(std::vector<Touch> touches) { Pointers().touches = std::move(touches); }
glm::vec2 Input::mousePosition() { return Pointers().mouse; }
void Input::SetMousePosition(glm::vec2 position) { Pointers().mouse = position; }
bool Input::GetMouseButton(int button) { return button >= 0 && button < 3 && Pointers().mouseButtons[button]; }
// Only a change of state records an edge, so repeating held = true gives no second press. A press
// and release between two steps are both kept, and the next frame sees down and up together.
// Buttons outside 0 to 2 are ignored.
void Input::SetMouseButton(int button, bool held) {
    if (button < 0 || button >= 3) return;
    if (held && !Pointers().mouseButtons[button]) {
        Keys().mousePending[button] = true;
        if (!Player::HasFrameSystem("input")) Player::AddFrameSystem("input", &Input::Step);
    } else if (!held && Pointers().mouseButtons[button]) {
        Keys().mouseUpPending[button] = true;
        if (!Player::HasFrameSystem("input")) Player::AddFrameSystem("input", &Input::Step);
    }
    // Stored last, since the tests above compare the new state with the previous one.
    Pointers().mouseButtons[button] = held;
}
bool Input::GetMouseButtonDown(int button) { return button >= 0 && button < 3 && Keys().mouseDown[button]; }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < 3 && Keys().mouseUp[button]; }

glm::vec3 Input::acceleration() { return Pointers().acceleration; }
void Input::SetAcceleration(glm::vec3 acceleration) { Pointers().acceleration = acceleration; }

void Input::Reset() {
    Pointers() = PointerState{};
    for (int b = 0; b < 3; ++b)
        Keys().mousePending[b] = Keys().mouseDown[b] = Keys().mouseUpPending[b] = Keys().mouseUp[b] = false;
}

}  // namespace engine
