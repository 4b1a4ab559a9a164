#pragma once
// The one interface root: the UI canvas object from the built-in resources, its canvas and scaler,
// the GUI root that panels go under, its safe-area node, the orthographic UI camera and the event
// system. Built on first use by GetInst and registered as the game manager's "UIManager" module; its
// per-frame hooks are the module base's empty ones.

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "host/frame/GameModule.h"

namespace YarvGame {

class UIManager : public LuaFramework::GameModule, public std::enable_shared_from_this<UIManager> {
public:
    UIManager() = default;

    // The singleton, built on first use; nullptr when the canvas template is missing.
    static UIManager* GetInst();
    // The singleton as the game manager holds it.
    static std::shared_ptr<UIManager> Shared();
    static void Reset();
    static void ResetUICameraOrthographicSize();
    static void SetUICameraOrthographicSize(float size);

    static engine::CanvasScaler* CanvasScaler() { return m_CanvasScaler.Get(); }
    static engine::SceneObject* UICanvasObj() { return m_UICanvasObj.Get(); }
    static engine::Camera* UICamera() { return m_UICam.Get(); }
    static float ScreenWidthScale() { return m_fScreenWidthScale; }
    static float ScreenHeightScale() { return m_fScreenHeightScale; }
    static engine::EventSystem* UIEventSystem() { return m_EventSystem.Get(); }
    static engine::Transform* Root();
    static engine::RectTransform* SafeRectTransform() { return m_safeRectTransform.Get(); }
    static engine::Canvas* UICanvas() { return m_UICanvas.Get(); }

    void OnStart() override;
    void Close() override;
    void Dispose();

    // Where the canvas template is found among the built-in resources.
    static constexpr const char* kCanvasPath = "GameBase/UICanvas";

private:
    static inline std::shared_ptr<UIManager> m_Instance;
    static inline engine::Handle<engine::Canvas> m_UICanvas;
    static inline engine::Handle<engine::CanvasScaler> m_CanvasScaler;
    static inline engine::Handle<engine::SceneObject> m_UICanvasObj;
    static inline engine::Handle<engine::Camera> m_UICam;
    static inline float m_fScreenWidthScale = 0.0f;
    static inline float m_fScreenHeightScale = 0.0f;
    static inline engine::Handle<engine::EventSystem> m_EventSystem;
    static inline engine::Handle<engine::SceneObject> GUIRoot;
    static inline engine::Handle<engine::RectTransform> m_safeRectTransform;

    static void ClearStatics();
};

}  // namespace YarvGame
