/*
 * Builds the interface root the first time it is asked for and keeps handles to its parts in
 * static members, so callers share one canvas, camera and event system. GetInst instantiates the
 * template, then looks up the canvas, scaler, GUI root, camera and event system; a part that isn't
 * found is logged and left empty while the rest goes on. The camera functions call GetInst first,
 * so they work in any order. Dispose destroys the canvas and empties the handles, after which the
 * next GetInst builds everything again.
 */
#include "ui/root/UIManager.h"

#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"
#include "ui/root/ScalerAdjust.h"

namespace YarvGame {

namespace {

// Half the reference height in world units: a 750-high reference at 100 pixels per unit gives
// 3.75. A missing scaler or zero pixels per unit gives 0, which avoids the division by zero.
float ReferenceOrthographicSize(const engine::CanvasScaler* scaler) {
    if (!scaler || scaler->referencePixelsPerUnit == 0.0f) return 0.0f;
    return scaler->referenceResolution.y * 0.5f / scaler->referencePixelsPerUnit;
}

// Searches from the start after each erase, so repeated suffixes all go: "A(Clone)(Clone)" becomes
// "A".
std::string WithoutClone(std::string name) {
    static const std::string clone = "(Clone)";
    for (size_t at; (at = name.find(clone)) != std::string::npos;) name.erase(at, clone.size());
    return name;
}

}  // namespace

UIManager* UIManager::GetInst() {
    if (m_Instance) return m_Instance.get();
    // The static initialiser runs once per process, so building the singleton again after a
    // Dispose doesn't register the reset a second time.
    static bool resetRegistered = [] {
        engine::World::RegisterReset("YarvGame::UIManager", [] { ClearStatics(); });
        return true;
    }();
    (void)resetRegistered;

    engine::SceneObject* templ = LocalResources::Load<engine::SceneObject>(kCanvasPath);
    engine::SceneObject* canvasObj = engine::Instantiate(templ);
    m_UICanvasObj = canvasObj;
    // m_Instance is still empty here, so a failed load isn't remembered and the next GetInst tries
    // again.
    if (!canvasObj) {
        engine::Log::Error("[UIManager]:缺少项目基础资源UICanvas");
        return nullptr;
    }
    canvasObj->SetName(WithoutClone(canvasObj->name()));
    m_Instance = std::make_shared<UIManager>();

    ScalerAdjust* adjust = ScalerAdjust::Inst();
    m_UICanvas = adjust ? adjust->Canvas() : nullptr;
    m_CanvasScaler = adjust ? adjust->Scaler() : nullptr;

    GUIRoot = engine::SceneObject::FindWithTag("GUIRoot");
    if (!GUIRoot) {
        engine::Log::Error("Can't find GUIRoot!!!");
    } else {
        for (size_t i = 0; i < GUIRoot->transform()->childCount(); ++i) {
            engine::Transform* child = GUIRoot->transform()->GetChild(i);
            if (child->sceneObject()->name() == "SafeArea") {
                m_safeRectTransform = engine::RectTransform::Of(child);
                break;
            }
        }
    }
    if (!m_UICanvas) engine::Log::Error("UICanvas <Canvas> is not exist!!!");
    if (!m_CanvasScaler) engine::Log::Error("UICanvas <CanvasScaler> is not exist!!!");

    if (!m_UICam) {
        if (engine::SceneObject* camObj = engine::SceneObject::FindWithTag("GuiCamera")) {
            m_UICam = camObj->GetComponent<engine::Camera>();
            // Needs m_CanvasScaler, which is why the scaler is fetched before the camera; without
            // one the size becomes 0.
            if (m_UICam) m_UICam->orthographicSize = ReferenceOrthographicSize(m_CanvasScaler.Get());
            if (m_UICanvas) {
                m_UICanvas->worldCamera = m_UICam;
                m_UICanvas->PlaceOnScreen();
            }
        } else {
            engine::Log::Error("Can't find UICamera");
        }
    }

    m_EventSystem = canvasObj->GetComponentInChildren<engine::EventSystem>();
    // The drag threshold grows with pixel density in whole numbers, multiplying before dividing:
    // 420 dpi gives 10 pixels, 200 dpi gives 4, and under 42 dpi it is 0.
    if (m_EventSystem)
        m_EventSystem->pixelDragThreshold = static_cast<int>(engine::Screen::dpi()) * 5 / 210;
    else
        engine::Log::Error("Can't find EventSystem");

    // The static handles point into this object, so it has to outlive scene changes.
    engine::DontDestroyOnLoad(canvasObj);
    return m_Instance.get();
}

std::shared_ptr<UIManager> UIManager::Shared() {
    GetInst();
    return m_Instance;
}

engine::Transform* UIManager::Root() { return GUIRoot ? GUIRoot->transform() : nullptr; }

void UIManager::Reset() {
    GetInst();
    ResetUICameraOrthographicSize();
}

void UIManager::ResetUICameraOrthographicSize() {
    GetInst();
    engine::Camera* cam = m_UICam.Get();
    if (!cam) return;
    // The matrix below uses the size in force on entry, possibly one given to
    // SetUICameraOrthographicSize; the reference size is put back only at the end.
    const float h = cam->orthographicSize;
    const float d = std::abs(cam->transform()->position().z);
    // atan2 gives half the view angle in radians, and 114.59156 is 2 * 180 / pi, so this is the
    // full angle in degrees. At distance d the perspective view is then as high as the
    // orthographic one: h 3.75 and d 10 give about 41.1.
    const float fovDegrees = std::atan2(h, d) * 114.59156f;
    glm::mat4 persp = glm::perspective(glm::radians(fovDegrees), cam->aspect(), cam->nearClipPlane, cam->farClipPlane);
    engine::ShaderGlobals::SetGlobalMatrix("_PerspCamProj", engine::GpuProjectionMatrix(persp, false));
    // The fixed character light: forward turned by (-147.02, 13.7, 0) degrees, z then x then y.
    glm::vec3 light = engine::Transform::EulerToQuat({-147.02f, 13.7f, 0.0f}) * glm::vec3(0.0f, 0.0f, 1.0f);
    engine::ShaderGlobals::SetGlobalFloatArray("_GlobalCharLight", {light.x, light.y, light.z});
    cam->orthographicSize = ReferenceOrthographicSize(m_CanvasScaler.Get());
}

void UIManager::SetUICameraOrthographicSize(float size) {
    GetInst();
    if (engine::Camera* cam = m_UICam.Get()) cam->orthographicSize = size;
}

void UIManager::OnStart() { GameModule::OnStart(); }

void UIManager::Close() {
    GameModule::Close();
    Dispose();
}

void UIManager::Dispose() {
    auto keep = m_Instance;  // this module may be the last owner of itself
    // Has to come before ClearStatics, which empties the handle needed to find the canvas.
    if (engine::SceneObject* obj = m_UICanvasObj.Get()) engine::Destroy(obj);
    ClearStatics();
}

void UIManager::ClearStatics() {
    // Every reference goes, the event system, GUI root and safe area too: they belong to the
    // destroyed canvas, and a later GetInst finds them again.
    m_Instance.reset();
    m_UICanvas = nullptr;
    m_CanvasScaler = nullptr;
    m_UICanvasObj = nullptr;
    m_UICam = nullptr;
    m_EventSystem = nullptr;
    GUIRoot = nullptr;
    m_safeRectTransform = nullptr;
}

YARV_LUA_PUBLISH(UIManager) {
    engine::LuaClass<UIManager>("UIManager")
        .Constructor<>()
        .Static("GetInst", &UIManager::GetInst)
        .Static("Reset", &UIManager::Reset)
        .Static("ResetUICameraOrthographicSize", &UIManager::ResetUICameraOrthographicSize)
        .Static("SetUICameraOrthographicSize", &UIManager::SetUICameraOrthographicSize)
        .StaticProperty("CanvasScaler", &UIManager::CanvasScaler)
        .StaticProperty("UICanvasObj", &UIManager::UICanvasObj)
        .StaticProperty("UICamera", &UIManager::UICamera)
        .StaticProperty("ScreenWidthScale", &UIManager::ScreenWidthScale)
        .StaticProperty("ScreenHeightScale", &UIManager::ScreenHeightScale)
        .StaticProperty("UIEventSystem", &UIManager::UIEventSystem)
        .StaticProperty("Root", &UIManager::Root)
        .Method("OnStart", &UIManager::OnStart)
        .Method("Close", &UIManager::Close)
        .Method("Dispose", &UIManager::Dispose);
}

}  // namespace YarvGame
