#pragma once
// The facade manager "UserInput": the four shared inputs, created once for the process, to which
// native components and the scripts add receivers.

#include <map>
#include <memory>
#include <vector>

#include "host/frame/Base.h"
#include "scene/input/InputReceivers.h"

namespace YarvGame::Input {

class InputManager : public LuaFramework::Manager {
public:
    static inline std::map<InputType, std::shared_ptr<InputBase>> m_inputDict;

    void AddReceiver(InputType type, IInputReceiver* receiver);
    void RemoveReceiver(InputType type, IInputReceiver* receiver);
    bool HasReceiver(InputType type, IInputReceiver* receiver);
    void EnableInput(InputType type, bool enable);
    bool IsInputEnable(InputType type);
    void ResetInput(InputType type, const std::vector<float>& args);
    // Every input back to its default recognizer; enable flags and receivers kept.
    void ResetInput();

    // The input of a type; an ArgumentException for a type it does not hold.
    static InputBase& Get(InputType type);
    // The manager registered as "UserInput", or nullptr.
    static InputManager* Find();

    void Awake() override;

    // Forgets the inputs (tests; the game keeps them for the process).
    static void ResetForTests() { m_inputDict.clear(); }
};

}  // namespace YarvGame::Input
