#include "engine/input/Input.h"

#include "engine/core/Player.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct KeyState {
    std::set<KeyCode> pending;
    std::set<KeyCode> down;
};

KeyState& State() {
    static KeyState* state = [] {
        auto* s = new KeyState();
        World::RegisterReset("Input", [s] { *s = KeyState(); });
        return s;
    }();
    return *state;
}

}  // namespace

void Input::PressKey(KeyCode key) {
    State().pending.insert(key);
    if (!Player::HasFrameSystem("input")) Player::AddFrameSystem("input", &Input::Step);
}

bool Input::GetKeyDown(KeyCode key) { return State().down.count(key) != 0; }

void Input::Step() {
    KeyState& s = State();
    s.down = std::move(s.pending);
    s.pending.clear();
}

}  // namespace engine
