#pragma once
// Keyboard events as the platform delivers them to a focused text field: key presses with their
// character and modifiers, and the editing commands ("SelectAll", "Copy", ...), queued oldest first; and
// the pending composition string of the input method. Nothing is read from a device: the platform layer,
// tests and tools push them. Main thread only.

#include <cstdint>
#include <string>

#include "engine/input/Input.h"

namespace engine {

enum class EventModifiers : int32_t {
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};
inline EventModifiers operator|(EventModifiers a, EventModifiers b) { return EventModifiers(int32_t(a) | int32_t(b)); }
inline bool HasModifier(EventModifiers set, EventModifiers m) { return (int32_t(set) & int32_t(m)) != 0; }

struct KeyEvent {
    enum class Type : int32_t { KeyDown = 0, KeyUp = 1, ValidateCommand = 13, ExecuteCommand = 14 };
    Type type = Type::KeyDown;
    KeyCode keyCode = KeyCode::None;
    char32_t character = 0;
    EventModifiers modifiers = EventModifiers::None;
    std::string commandName;

    bool shift() const { return HasModifier(modifiers, EventModifiers::Shift); }
    bool control() const { return HasModifier(modifiers, EventModifiers::Control); }
    bool alt() const { return HasModifier(modifiers, EventModifiers::Alt); }
    bool command() const { return HasModifier(modifiers, EventModifiers::Command); }

    static KeyEvent Key(KeyCode key, EventModifiers modifiers = EventModifiers::None, char32_t character = 0) {
        return {Type::KeyDown, key, character, modifiers, {}};
    }
    static KeyEvent Char(char32_t character) { return {Type::KeyDown, KeyCode::None, character, {}, {}}; }
    static KeyEvent Command(Type type, std::string name) { return {type, KeyCode::None, 0, {}, std::move(name)}; }
};

class KeyEvents {
public:
    static void Push(KeyEvent event);
    // The oldest pending event, removed; false when none is pending.
    static bool PopEvent(KeyEvent& out);
    static size_t Pending();

    // The input method's text being composed, not yet committed ("" when none).
    static const std::string& compositionString();
    static void SetCompositionString(std::string text);

    // Whether the player's command modifier is the Command key (macOS players and editors) rather than
    // Control.
    static bool commandIsCommandKey();
    static void SetCommandIsCommandKey(bool value);

    // Nothing pending, no composition, Control as the command modifier.
    static void Reset();
};

}  // namespace engine
