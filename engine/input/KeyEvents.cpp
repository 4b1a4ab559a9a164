/*
 * Queues keyboard events first in, first out, beside the input method's composition text and the
 * command-key flag. All of it sits in one function-local state reached through S(), without a
 * lock, and the first call there also registers KeyEvents::Reset with World.
 */
#include "engine/input/KeyEvents.h"

#include <deque>

#include "engine/core/World.h"

namespace engine {

namespace {

struct State {
    std::deque<KeyEvent> pending;
    std::string composition;
    bool commandKey = false;
};

State& S() {
    static State state;
    // Initialised once, on the first call. RegisterReset must not run the handler at once: Reset
    // would re-enter S() during this initialisation.
    static bool registered = [] {
        World::RegisterReset("engine::KeyEvents", [] { KeyEvents::Reset(); });
        return true;
    }();
    (void)registered;
    return state;
}

}  // namespace

void KeyEvents::Push(KeyEvent event) { S().pending.push_back(std::move(event)); }

bool KeyEvents::PopEvent(KeyEvent& out) {
    auto& q = S().pending;
    // `out` keeps its old contents when nothing is pending.
    if (q.empty()) return false;
    out = std::move(q.front());
    q.pop_front();
    return true;
}

size_t KeyEvents::Pending() { return S().pending.size(); }
const std::string& KeyEvents::compositionString() { return S().composition; }
void KeyEvents::SetCompositionString(std::string text) { S().composition = std::move(text); }
bool KeyEvents::commandIsCommandKey() { return S().commandKey; }
void KeyEvents::SetCommandIsCommandKey(bool value) { S().commandKey = value; }

void KeyEvents::Reset() {
    S().pending.clear();
    S().composition.clear();
    S().commandKey = false;
}

}  // namespace engine
