/*
 * Holds one shared input for each gesture type and forwards calls to it by type: receivers coming
 * and going, switching on and off, resetting. Awake fills the dictionary and has to run first,
 * since a call for a type that is not there throws. Components reach the manager through Find, and
 * scripts through the class published at the end.
 */
#include "scene/input/InputManager.h"

#include <string>

#include "engine/common/Exceptions.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"

namespace YarvGame::Input {

// Returns a reference or throws, so the forwarding methods below need no null test. It uses find
// because operator[] would insert an empty pointer for an unknown type; besides the null, that
// would make Awake take the dictionary as already filled.
InputBase& InputManager::Get(InputType type) {
    auto it = m_inputDict.find(type);
    if (it == m_inputDict.end())
        throw engine::ArgumentException("The given input type was not present: " +
                                        std::to_string(static_cast<int>(type)));
    return *it->second;
}

// The gesture controllers test the result for null, so that they can be enabled or disabled while
// no manager is registered.
InputManager* InputManager::Find() {
    return LuaFramework::AppFacade::Instance().GetManager<InputManager>(LuaFramework::ManagerName::UserInput);
}

void InputManager::Awake() {
    // The inputs live for the process: a second manager finds them made.
    if (!m_inputDict.empty()) return;
    m_inputDict[InputType::Tap] = std::make_shared<TapInput>();
    m_inputDict[InputType::Pan] = std::make_shared<PanInput>();
    m_inputDict[InputType::Pinch] = std::make_shared<PinchInput>();
    m_inputDict[InputType::AnyTouch] = std::make_shared<AnyTouchInput>();
    for (auto& [type, input] : m_inputDict) {
        // Reset comes before enabling, so that an input is switched on from its reset state.
        input->Reset();
        input->SetEnable(true);
    }
}

// The type is resolved first, so an unknown type throws whatever the receiver is. The receiver is
// passed on unchecked.
void InputManager::AddReceiver(InputType type, IInputReceiver* receiver) { Get(type).AddReceiver(receiver); }
void InputManager::RemoveReceiver(InputType type, IInputReceiver* receiver) { Get(type).RemoveReceiver(receiver); }
bool InputManager::HasReceiver(InputType type, IInputReceiver* receiver) { return Get(type).HasReceiver(receiver); }
void InputManager::EnableInput(InputType type, bool enable) { Get(type).SetEnable(enable); }
bool InputManager::IsInputEnable(InputType type) { return Get(type).m_enable; }
void InputManager::ResetInput(InputType type, const std::vector<float>& args) { Get(type).Reset(args); }

// Unlike the overload for one type, this does nothing when the dictionary is still empty.
void InputManager::ResetInput() {
    for (auto& [type, input] : m_inputDict) input->Reset();
}

}  // namespace YarvGame::Input

// ---- what the scripts see ----

#include "engine/core/Component.h"
#include "engine/script/LuaClass.h"

// These four are the types Awake creates an input for; a new one needs an entry there too, or Get
// throws for it.
YARV_LUA_PUBLISH_ENUM(YarvGame_Input_InputType) {
    using YarvGame::Input::InputType;
    engine::LuaEnum<InputType>("InputType")
        .Value("Tap", InputType::Tap)
        .Value("Pan", InputType::Pan)
        .Value("Pinch", InputType::Pinch)
        .Value("AnyTouch", InputType::AnyTouch);
}

// The cast goes sideways, from the component base to the receiver interface of the same object. A
// DragController has both and passes; a component without the interface gives a null pointer,
// which is what the input then receives.
YARV_LUA_PUBLISH(YarvGame_Input_InputManager) {
    using YarvGame::Input::IInputReceiver;
    using YarvGame::Input::InputManager;
    using YarvGame::Input::InputType;
    // Receivers reach the scripts as components; one that is no receiver is ignored, as natively.
    auto receiverOf = [](engine::Component* c) { return dynamic_cast<IInputReceiver*>(c); };
    // The three ResetInput forms differ by their arguments: a type with values resets one input
    // with them, a type alone resets it with an empty list, and no argument resets every input.
    engine::LuaClass<InputManager>("InputManager")
        .Method("AddReceiver",
                [receiverOf](InputManager& m, InputType t, engine::Component* c) { m.AddReceiver(t, receiverOf(c)); })
        .Method("RemoveReceiver", [receiverOf](InputManager& m, InputType t,
                                               engine::Component* c) { m.RemoveReceiver(t, receiverOf(c)); })
        .Method("HasReceiver", [receiverOf](InputManager& m, InputType t,
                                            engine::Component* c) { return m.HasReceiver(t, receiverOf(c)); })
        .Method("EnableInput", &InputManager::EnableInput)
        .Method("IsInputEnable", &InputManager::IsInputEnable)
        .Method("ResetInput", [](InputManager& m, InputType t, std::vector<float> args) { m.ResetInput(t, args); })
        .Method("ResetInput", [](InputManager& m, InputType t) { m.ResetInput(t, {}); })
        .Method("ResetInput", [](InputManager& m) { m.ResetInput(); });
}
