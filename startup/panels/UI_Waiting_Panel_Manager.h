#pragma once
// The full-screen waiting layer: normal waits and reconnect waits are counted apart, so that nested
// and overlapping waits of either kind show one overlay. Input is blocked at once; the visible
// background follows after a delay, so that short waits do not flash.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Masks.h"
#include "host/components/YarvBehaviour.h"

namespace YarvGame::StartUp {

enum class FloatType : int32_t { NETCONNECTING = 0, NORMALWAITTING = 1 };

class UI_Waiting_Panel_Manager {
public:
    enum class NetConnectingState : int32_t { NONE = 0, SHOW = 1, HIDE = 2, CLOSED = 3 };

    static constexpr const char* kPanelPath = "UI_NetConnecting_Panel";

    static UI_Waiting_Panel_Manager* GetInstance();
    // Drops the singleton without touching a panel (world reset).
    static void ResetInstance();

    void Preload(std::function<void()> callback = {});
    void ShowUI(FloatType type) { ShowUI(type, default_delay); }
    void ShowUI(FloatType type, float delay);
    void HideUI(FloatType type);
    void CheckAndHideFloatUI();
    void SetSilentMode(bool silent);
    void SetForceSilentMode(bool silent);
    void ShowImageBG();
    bool ClosedUI();
    bool IsShowing() const { return _netConnectingState == NetConnectingState::SHOW; }
    engine::Routine DelayShow(float delayTime, bool isHideText);

    engine::CanvasGroup* BGCanvasGroup() const;

    NetConnectingState _netConnectingState = NetConnectingState::NONE;
    engine::Handle<engine::SceneObject> UI_NetConnectingObject;
    engine::Handle<engine::SceneObject> UI_NetConnectingObjectBG;
    engine::Handle<engine::SceneObject> holdText;
    engine::Handle<engine::SceneObject> UI_NetConnectingObjectButtonCover;
    int32_t normal_count = 0;
    int32_t reconnect_count = 0;
    bool isLoadComplete = false;
    bool silent_mode = false;
    float default_delay = 1.5f;
    bool force_slient_mode = false;
    std::deque<float> delayQueue;

private:
    void ShowFloatUI(float delay, bool isHideText);
    void HideFloatUI();
    void OnSnapShotBegin();
    void OnSnapShotEnd();
    void OnPanelDisable(engine::SceneObject* object);
    void OnPanelDestroy(engine::SceneObject* object);
    static void SendVisible(bool visible);

    Components::OnSceneObjectDisable disableListener;
    Components::OnSceneObjectDestroy destroyListener;
};

// The scripts' handle of the overlay reads as gone once the singleton is dropped.
std::weak_ptr<UI_Waiting_Panel_Manager> ScriptLifeToken(const UI_Waiting_Panel_Manager* overlay);

}  // namespace YarvGame::StartUp
