/*
 * Owns the camera rig that outlives scene loads and decides which of its cameras carries
 * post-processing, antialiasing and shadows. The constructor instantiates the rig, finds its parts
 * and applies the initial settings; later changes to the stack or the flags go through
 * UpdateCameraStack, which reapplies the rules and tells the listeners. Cameras outside the stack
 * are kept by tag and get their settings from UpdateExtraCamera. The parts are held by handle and
 * tested before use, so a missing rig leaves a module whose calls do little or nothing. Scripts
 * reach the same methods through the bindings at the end.
 */
#include "scene/camera/CameraModule.h"

#include <algorithm>

#include "assets/resource/LocalResources.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/VirtualCameras.h"
#include "engine/script/LuaClass.h"
#include "scene/services/SceneServices.h"

namespace YarvGame {

namespace {

constexpr const char* kRigPath = "GameBase/CameraRig";

// The hook is optional: when it is unset, the call is noted with SceneServices and otherwise has
// no effect. This module passes 1 while the black screen is shown and 0 otherwise.
void SetRenderTime(int32_t value) {
    if (SceneServices::renderTime)
        SceneServices::renderTime(value);
    else
        SceneServices::NoteEmpty(SceneServices::renderTime);
}

}  // namespace

// Creates the module on first use. The pointer does not own it, so it must not be kept across
// Close or ResetInstance; use Shared for that.
CameraModule* CameraModule::Instance() { return Shared().get(); }

std::shared_ptr<CameraModule> CameraModule::Shared() {
    // instance is assigned only after the constructor returns, so nothing the constructor runs may
    // ask for the instance, or a second module would be started.
    if (!instance) instance = std::shared_ptr<CameraModule>(new CameraModule());
    return instance;
}

void CameraModule::ResetInstance() {
    instance.reset();
    // The script handler is static and would otherwise outlive the module; Close leaves it in
    // place.
    scriptOnChangeCameraStack = nullptr;
}

CameraModule::CameraModule() {
    auto* rig = LocalResources::Load<engine::SceneObject>(kRigPath);
    engine::SceneObject* go = rig ? engine::Instantiate(rig) : nullptr;
    if (!go) {
        engine::Log::Error("[CameraModule]:缺少项目基础资源 CameraRig");
        // The failure has just been logged, so this keeps NeedRealCamera from reporting it a
        // second time.
        missingNoted_ = true;
        return;
    }
    std::string name = go->name();
    // Instantiating appends this suffix to the name. Its 7 characters are cut out until none is
    // left, so the rig is found under its plain name.
    for (size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
    go->SetName(name);
    engine::DontDestroyOnLoad(go);
    // Has to be set before FindWidgets, which uses the handle without a test, and Init in turn
    // needs the cameras found there.
    moduleGo_ = engine::Handle<engine::SceneObject>(go);
    FindWidgets();
    Init();
}

void CameraModule::FindWidgets() {
    engine::SceneObject* go = moduleGo_.Get();
    auto brains = go->GetComponentsInChildren<engine::CameraBrain>();
    if (!brains.empty()) brain_ = engine::Handle<engine::CameraBrain>(brains.front());
    auto vcams = go->GetComponentsInChildren<engine::VirtualCamera>();
    if (!vcams.empty()) constantVcam_ = engine::Handle<engine::VirtualCamera>(vcams.front());
    // Inactive lights are included, because EnableCharacterLight must be able to switch on one
    // that starts out off.
    auto lights = go->GetComponentsInChildren<engine::Light>(true);
    if (!lights.empty()) light_ = engine::Handle<engine::Light>(lights.front());
    for (engine::Camera* camera : go->GetComponentsInChildren<engine::Camera>()) {
        engine::CameraRenderSettings* settings = SettingsOf(camera);
        if (!settings) continue;
        // A base camera becomes the real camera, the last one found if there are several. An
        // overlay counts as the UI camera only with the GuiCamera tag, and cameras without render
        // settings are passed over.
        if (settings->renderType == engine::CameraRenderType::Base)
            realCamera_ = engine::Handle<engine::Camera>(camera);
        else if (camera->sceneObject()->CompareTag("GuiCamera"))
            uiCamera_ = engine::Handle<engine::Camera>(camera);
    }
    if (engine::Camera* real = realCamera_.Get()) {
        if (auto* settings = real->sceneObject()->GetComponentInChildren<engine::CameraRenderSettings>(true))
            cameraData_ = engine::Handle<engine::CameraRenderSettings>(settings);
        // The rig's UI camera always draws over the real camera; a template that left it out of the stack
        // gets it at the end.
        if (cameraData_ && uiCamera_) {
            auto& stack = cameraData_->cameraStack;
            if (std::find(stack.begin(), stack.end(), uiCamera_.Get()) == stack.end()) stack.push_back(uiCamera_);
        }
    }
}

void CameraModule::Init() {
    if (auto* s = SettingsOf(realCamera_.Get())) s->rendererIndex = static_cast<int32_t>(RendererData::SceneRenderer);
    if (auto* s = SettingsOf(uiCamera_.Get())) s->rendererIndex = static_cast<int32_t>(RendererData::UIRenderer);
    UpdateCameraStack();
    SetRenderTime(0);
}

// Null for a null camera, one without an object or one without render settings, so callers can
// pass an empty handle's result straight in.
engine::CameraRenderSettings* CameraModule::SettingsOf(engine::Camera* camera) {
    if (!camera || !camera->sceneObject()) return nullptr;
    return camera->sceneObject()->GetComponent<engine::CameraRenderSettings>();
}

// Guards the methods that need both the real camera and its settings. The error is logged once per
// module, so later calls fail silently.
bool CameraModule::NeedRealCamera(const char* what) {
    if (realCamera_ && cameraData_) return true;
    if (!missingNoted_) {
        engine::Log::Error(std::string("[CameraModule] the rig has no real camera; ") + what + " does nothing");
        missingNoted_ = true;
    }
    return false;
}

// Applies the module's two flags and the given antialiasing to one camera; null settings are
// ignored.
void CameraModule::SetCameraEffect(engine::CameraRenderSettings* settings, engine::AntialiasingMode mode) {
    if (!settings) return;
    settings->renderPostProcessing = m_IsPostProcessOn;
    settings->antialiasing = mode;
    settings->renderShadows = m_IsShadowOn;
}

// Settles depths and effects for the whole stack. The topmost camera other than the UI camera
// carries the effects, or the real camera if there is none. With a stack of A, UI, B the depths
// are 0, 1 and 2, post-processing goes off on the real camera and A, and B gets the module's
// flags.
void CameraModule::UpdateCameraStack() {
    if (!NeedRealCamera("UpdateCameraStack")) return;
    auto& stack = cameraData_->cameraStack;
    // Destroyed cameras go first, since the next line uses the entries without testing them.
    std::erase_if(stack, [](const engine::Handle<engine::Camera>& c) { return !c; });
    for (size_t i = 0; i < stack.size(); ++i) stack[i]->depth = static_cast<float>(i);
    std::vector<engine::Camera*> others;
    for (auto& c : stack)
        if (c.Get() != uiCamera_.Get()) others.push_back(c.Get());
    engine::CameraRenderSettings* target = cameraData_.Get();
    if (!others.empty()) {
        cameraData_->renderPostProcessing = false;
        for (engine::Camera* c : others) {
            if (auto* s = SettingsOf(c)) {
                s->renderPostProcessing = false;
                s->renderShadows = false;
            }
        }
        // If that camera has no render settings this is null, and no camera receives the effects.
        target = SettingsOf(others.back());
    }
    SetCameraEffect(target, engine::AntialiasingMode::Temporal);
    if (!OnChangeCameraStack.empty() || scriptOnChangeCameraStack) {
        std::vector<engine::Camera*> current;
        for (auto& c : stack) current.push_back(c.Get());
        // Copied, so a handler may change the list while it is being called. A handler that
        // changes the stack comes back into this method and notifies again, so it must not do so
        // unconditionally.
        auto handlers = OnChangeCameraStack;
        if (auto script = scriptOnChangeCameraStack) handlers.push_back(std::move(script));
        for (auto& h : handlers)
            if (h) h(realCamera_.Get(), current);
    }
}

void CameraModule::UpdateExtraCamera() {
    for (auto& [tag, camera] : extraCameraDic) {
        if (!camera) continue;
        // Cameras tagged RTCamera get temporal antialiasing, other extra cameras none; both follow
        // the module's post-processing and shadow flags.
        bool rt = camera->sceneObject()->CompareTag("RTCamera");
        SetCameraEffect(SettingsOf(camera.Get()),
                        rt ? engine::AntialiasingMode::Temporal : engine::AntialiasingMode::None);
    }
}

void CameraModule::InsertCameraStack(engine::Camera* camera, int32_t index) {
    if (!camera || !NeedRealCamera("InsertCameraStack")) return;
    auto& stack = cameraData_->cameraStack;
    // Out-of-range positions are pulled to the nearest end: in a stack of 2, -1 becomes 0 and 9
    // becomes 2. Index 0 is the bottom of the stack and gets the lowest depth. A camera already
    // listed is inserted again, not moved.
    size_t at = static_cast<size_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(stack.size())));
    stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(at), engine::Handle<engine::Camera>(camera));
    UpdateCameraStack();
}

void CameraModule::RemoveCameraStack(engine::Camera* camera) {
    if (!NeedRealCamera("RemoveCameraStack")) return;
    auto& stack = cameraData_->cameraStack;
    auto it = std::find(stack.begin(), stack.end(), camera);
    // Takes out one entry, so a camera inserted twice stays listed once. The update below runs,
    // and listeners are called, even when nothing was found.
    if (it != stack.end()) stack.erase(it);
    UpdateCameraStack();
}

void CameraModule::IsPostProcessOn(bool on) {
    m_IsPostProcessOn = on;
    // The flag takes effect only when it is written into the cameras' settings, so the stack and
    // the extra cameras are both refreshed.
    UpdateCameraStack();
    UpdateExtraCamera();
}

void CameraModule::IsShadowOn(bool on) {
    m_IsShadowOn = on;
    UpdateCameraStack();
    UpdateExtraCamera();
}

void CameraModule::ShowBlackCamera(bool show) {
    if (!NeedRealCamera("ShowBlackCamera")) return;
    engine::Transform* black = realCamera_->sceneObject()->transform()->Find("Screen_Black");
    if (!black) {
        engine::Log::Error("[CameraModule] the real camera has no Screen_Black");
        return;
    }
    black->sceneObject()->SetActive(show);
    // Drops the per-renderer overrides, so the plane shows its material's own values again. A
    // missing plane is tolerated.
    if (engine::Transform* plane = black->Find("Plane001"))
        if (auto* renderer = plane->sceneObject()->GetComponent<engine::MeshRenderer>()) renderer->ClearPropertyBlock();
    SetRenderTime(show ? 1 : 0);
}

void CameraModule::SetRealCameraActive(bool active) {
    if (realCamera_) realCamera_->sceneObject()->SetActive(active);
}

void CameraModule::SetBrain(engine::CameraBrain* brain) {
    if (brain) {
        brain_ = engine::Handle<engine::CameraBrain>(brain);
        return;
    }
    // Null means going back to the first brain in the rig. The old one is forgotten first, so
    // without a rig no brain remains.
    brain_ = {};
    if (moduleGo_) {
        auto brains = moduleGo_->GetComponentsInChildren<engine::CameraBrain>();
        if (!brains.empty()) brain_ = engine::Handle<engine::CameraBrain>(brains.front());
    }
}

// Despite its name this leaves the camera object on and swaps the culling mask;
// SetRealCameraActive switches the object. Calls nest: after false, false, true, true the count
// runs 1, 2, 1, 0, and the old mask returns with the last one.
void CameraModule::ActiveRealCamera(bool active, int32_t mask) {
    if (!NeedRealCamera("ActiveRealCamera")) return;
    if (!active) {
        // Nested calls are only counted; their mask is ignored and the first one stays in force.
        if (++m_iMaskSetCount > 1) return;
        if (m_hasMaskCache) engine::Log::Error("[ActiveRealCamera]MaskCache not zero");
        m_iMaskCache = realCamera_->cullingMask;
        m_hasMaskCache = true;
        realCamera_->cullingMask = mask;
        cameraData_->renderPostProcessing = false;
        return;
    }
    if (m_iMaskSetCount >= 2) {
        --m_iMaskSetCount;
        return;
    }
    // Also reached by a true without an earlier false; nothing is cached then, so the mask stays
    // as it is.
    ResetRealCameraMask();
    m_iMaskSetCount = 0;
    // The stack rules say who carries post-processing; switching it on regardless would override a
    // stacked overlay and the module's own flag.
    UpdateCameraStack();
}

void CameraModule::ResetRealCameraMask() {
    // The separate flag is needed because 0 is a valid culling mask and cannot mark an empty
    // cache.
    if (!realCamera_ || !m_hasMaskCache) return;
    // Ends all nested requests at once, whatever the count was. Post-processing is not restored
    // here; ActiveRealCamera does that by updating the stack afterwards.
    m_iMaskSetCount = 0;
    realCamera_->cullingMask = m_iMaskCache;
    m_iMaskCache = 0;
    m_hasMaskCache = false;
}

// The first live camera keeps its tag: a second one under the same tag is ignored until
// UnRegisterExtraCamera is called.
void CameraModule::RegisterExtraCamera(engine::Camera* camera, const std::string& tag) {
    auto it = extraCameraDic.find(tag);
    // A destroyed camera counts as absent, so its tag can be registered again.
    if (it != extraCameraDic.end() && it->second) return;
    if (it != extraCameraDic.end()) extraCameraDic.erase(it);
    extraCameraDic[tag] = engine::Handle<engine::Camera>(camera);
    UpdateExtraCamera();
}

// The camera keeps the settings it last received; they are just no longer refreshed.
void CameraModule::UnRegisterExtraCamera(const std::string& tag) { extraCameraDic.erase(tag); }

int32_t CameraModule::GetRealCameraVolumeMask() {
    if (!cameraData_) {
        engine::Log::Info("主相机未初始化");
        return 0;
    }
    return cameraData_->volumeLayerMask;
}

void CameraModule::EnableCharacterLight(bool active) {
    if (light_) light_->sceneObject()->SetActive(active);
}

// Only switches the rig back on; the stack, the flags and a cached mask stay as they are.
void CameraModule::ResetModule() {
    if (moduleGo_) moduleGo_->SetActive(true);
}

void CameraModule::Close() {
    if (moduleGo_) engine::Destroy(moduleGo_.Get());
    moduleGo_ = {};
    // This may release the last reference and destroy the module, so nothing may follow it that
    // touches a member. The next Instance() builds a new rig.
    if (instance.get() == this) instance.reset();
}

YARV_LUA_PUBLISH(CameraBrain) {
    // Which camera the brain made active: the scripts' way to tell that a camera switch took.
    engine::LuaClass<engine::CameraBrain>("CameraBrain")
        .Property("ActiveVirtualCamera", [](const engine::CameraBrain& brain) {
            // An active camera of another kind fails the cast, so scripts see null for it.
            return dynamic_cast<engine::VirtualCamera*>(brain.ActiveVirtualCamera());
        });
}

// Scripts can insert a camera without an index, which puts it at the bottom of the stack. Their
// OnChangeCameraStack is the single static slot, separate from the native handler list, so
// assigning it replaces the previous script handler; it is called after the native ones.
YARV_LUA_PUBLISH(CameraModule) {
    engine::LuaClass<CameraModule>("CameraModule")
        .Base<LuaFramework::GameModule>()
        .StaticProperty("Instance", [] { return CameraModule::Instance(); })
        .Static("Generate", [] { return CameraModule::Generate(); })
        .Property("ModuleGo", &CameraModule::ModuleGo)
        .Property("UICamera", &CameraModule::UICamera)
        .Property("RealCamera", &CameraModule::RealCamera)
        .Property("Brain", &CameraModule::Brain)
        .Property("ConstantVirtualCamera", &CameraModule::ConstantVirtualCamera)
        .Method("InsertCameraStack", &CameraModule::InsertCameraStack)
        .Method("InsertCameraStack", [](CameraModule& m, engine::Camera* c) { m.InsertCameraStack(c, 0); })
        .Method("RemoveCameraStack", &CameraModule::RemoveCameraStack)
        .Property(
            "IsPostProcessOn", [](const CameraModule& m) { return m.IsPostProcessOn(); },
            [](CameraModule& m, bool on) { m.IsPostProcessOn(on); })
        .Property(
            "IsShadowOn", [](const CameraModule& m) { return m.IsShadowOn(); },
            [](CameraModule& m, bool on) { m.IsShadowOn(on); })
        .Method("ShowBlackCamera", &CameraModule::ShowBlackCamera)
        .Method("SetRealCameraActive", &CameraModule::SetRealCameraActive)
        .Method("SetBrain", &CameraModule::SetBrain)
        .Method("ActiveRealCamera", &CameraModule::ActiveRealCamera)
        .Method("ResetRealCameraMask", &CameraModule::ResetRealCameraMask)
        .Method("RegisterExtraCamera", &CameraModule::RegisterExtraCamera)
        .Method("UnRegisterExtraCamera", &CameraModule::UnRegisterExtraCamera)
        .Method("GetRealCameraVolumeMask", &CameraModule::GetRealCameraVolumeMask)
        .Method("EnableCharacterLight", &CameraModule::EnableCharacterLight)
        .Method("ResetModule", &CameraModule::ResetModule)
        .StaticProperty("OnChangeCameraStack", &CameraModule::scriptOnChangeCameraStack);
}

}  // namespace YarvGame
