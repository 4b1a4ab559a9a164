#include "engine/input/Input.h"

#include <utility>

namespace engine {

namespace {

struct State {
    bool touchSupported = true;
    std::vector<Touch> touches;
    glm::vec2 mouse{0.0f};
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool Input::touchSupported() { return state().touchSupported; }
void Input::SetTouchSupported(bool supported) { state().touchSupported = supported; }
const std::vector<Touch>& Input::touches() { return state().touches; }
void Input::SetTouches(std::vector<Touch> touches) { state().touches = std::move(touches); }
glm::vec2 Input::mousePosition() { return state().mouse; }
void Input::SetMousePosition(glm::vec2 position) { state().mouse = position; }

void Input::Reset() {
    state().touchSupported = true;
    state().touches.clear();
    state().mouse = glm::vec2(0.0f);
}

}  // namespace engine
