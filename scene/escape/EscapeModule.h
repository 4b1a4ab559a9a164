#pragma once
// The back key: it goes to a local message box that is showing, else to the scripts' callback, else it
// quits through the platform SDK. EscItem marks interface elements the back key may press. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/wiring/Slot.h"

namespace YarvGame {

class EscapeModule : public engine::Component {
public:
    using Callback = std::function<void()>;

    // The local message box of start-up (showing, hand it the key, show an OK/Cancel box).
    static inline engine::Slot<bool()> messageBoxIsShowing{"EscapeModule.messageBoxIsShowing", "yarv_startup_panels"};
    static inline engine::Slot<void()> messageBoxEscape{"EscapeModule.messageBoxEscape", "yarv_startup_panels"};
    static inline engine::Slot<void(const std::string& title, const std::string& text, std::function<void()> onOk)>
        showQuitBox{"EscapeModule.showQuitBox", "yarv_startup_panels"};
    // The platform SDK's exit flow.
    static inline engine::Slot<void()> exitGame{"SDKManager.ExitGame", "yarv_platform_sdk"};

    static inline EscapeModule* instance = nullptr;

    static EscapeModule* GetInst();
    static void SetEscapeClickCB(Callback luaCB);
    static void SetEscapeClickCB(engine::LuaFunction luaCB);
    static void QuitGame();
    static void Quit();
    static void QuitGameOwn();

    // Answers false when the function is gone (its script state closed): the key then quits as without one.
    std::function<bool()> onEscapeClick;
    float lastClickTime = 0;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }
};

class EscItem : public engine::Component {
public:
    enum class State : int32_t { Hold = 0, Normal = 1, Disabled = 2 };

    State state = State::Normal;
    bool ignoreRaycastCheck = false;
    float offsetRange = 0;

    bool IsClickable();
    void SendPointerClickMessage();
    State GetState() const { return state; }
    void SetState(int32_t newState);
    static const std::vector<EscItem*>& GetEscItemsInChildren(engine::SceneObject* obj);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EscItem>(*this); }

    static inline engine::PointerEventData pointerData;
    static inline std::vector<EscItem*> tempEscItemList;
};

}  // namespace YarvGame
