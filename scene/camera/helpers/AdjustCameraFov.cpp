/*
 * Keeps the field of view of the brain's current virtual camera adapted to the screen shape. An
 * activation from the brain adapts the incoming camera and records the result, and the outgoing
 * camera gets its recorded value written back when the blend ends. A marker on each camera holds
 * the authored angle and an "already adapted" flag. A resolution change works in two stages: the
 * markers clear their flags on the first event, then the controller recomputes on the "after"
 * event, so the flags must be cleared first. An object without a brain has its plain camera
 * adapted instead.
 */
#include "scene/camera/helpers/AdjustCameraFov.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"
#include "ui/root/ScalerAdjust.h"

namespace YarvGame {

namespace {
// Runs during static initialisation, so the event's listeners are dropped on a world reset without
// anyone calling in here.
const bool registered = [] {
    engine::World::RegisterReset("YarvGame.AdjustCameraFovCtrl", [] { AdjustCameraFovCtrl::ResetListeners(); });
    return true;
}();
}  // namespace

void AdjustCamFovCfg::Awake() {
    // The callback holds a handle instead of a bare pointer, so it does nothing once the component
    // is gone.
    listener_ = ScalerAdjust::OnResolutionChanged().AddListener([h = engine::Handle<AdjustCamFovCfg>(this)] {
        if (h) h->m_IsAdjust = false;
    });
}

void AdjustCamFovCfg::OnDestroy() {
    ScalerAdjust::OnResolutionChanged().RemoveListener(listener_);
    listener_ = 0;
}

// Carries the authored angle together with the flag, so a copy of an adapted camera is not widened
// a second time. The listener id stays behind, since the copy subscribes for itself in Awake.
std::unique_ptr<engine::Component> AdjustCamFovCfg::Clone() const {
    auto copy = std::make_unique<AdjustCamFovCfg>();
    copy->m_IsAdjust = m_IsAdjust;
    copy->m_initialFov = m_initialFov;
    return copy;
}

AdjustCameraFovCtrl::FovUpdateEvent& AdjustCameraFovCtrl::OnFOVUpdate() {
    static FovUpdateEvent event;
    return event;
}

void AdjustCameraFovCtrl::ResetListeners() {
    OnFOVUpdate().RemoveAllListeners();
    scriptOnFOVUpdate = nullptr;
}

float AdjustCameraFovCtrl::CalculateAdaptiveFov(float f) {
    const glm::vec2 size = engine::DeviceFacts::relTimeResolution();
    float rate = 1.0f;
    // A resolution not known yet (0 on either side) adapts nothing rather than dividing by zero.
    if (size.x > 0.0f && size.y > 0.0f) {
        float a = size.x / size.y;
        // Portrait sizes are judged by their long side: 750 x 1000 gives 1.333, as 1000 x 750
        // does.
        if (a < 1.0f) a = 1.0f / a;
        const float r = AdjustCamFovCfg::DefaultWidth / AdjustCamFovCfg::DefaultHeight;
        rate = r > a ? r / a : 1.0f;
    }
    return 2.0f * std::atan(std::tan(f * 0.5f * 0.017453292f) * rate) * 57.29578f;
}

void AdjustCameraFovCtrl::Awake() {
    cameraBrain = engine::Handle<engine::CameraBrain>(sceneObject()->GetComponent<engine::CameraBrain>());
    if (auto* brain = cameraBrain.Get())
        brain->AddActivated(this, [h = engine::Handle<AdjustCameraFovCtrl>(this)](engine::VirtualCameraBase* in,
                                                                                  engine::VirtualCameraBase* out) {
            if (h) h->OnCameraActivated(in, out);
        });
}

void AdjustCameraFovCtrl::OnEnable() {
    resolutionListener_ =
        ScalerAdjust::OnResolutionChangedAfter().AddListener([h = engine::Handle<AdjustCameraFovCtrl>(this)] {
            if (h) h->UpdateCurrentCameraFov();
        });
}

void AdjustCameraFovCtrl::OnDisable() {
    ScalerAdjust::OnResolutionChangedAfter().RemoveListener(resolutionListener_);
    resolutionListener_ = 0;
}

void AdjustCameraFovCtrl::OnCameraActivated(engine::VirtualCameraBase* incoming, engine::VirtualCameraBase* outgoing) {
    // A change still pending means the previous blend was cut short. The older camera must be
    // restored before its handle is overwritten below.
    if (isChange) ResetOldCameraFov();
    oldVirtualCamera = engine::Handle<engine::VirtualCamera>(dynamic_cast<engine::VirtualCamera*>(outgoing));
    currentVirtualCamera = engine::Handle<engine::VirtualCamera>(dynamic_cast<engine::VirtualCamera*>(incoming));
    CameraChange(currentVirtualCamera.Get());
    // The adapted lens must show in this frame, not after the brain's next placement.
    if (incoming) {
        const glm::vec3 up = cameraBrain ? cameraBrain->m_DefaultWorldUp : glm::vec3(0, 1, 0);
        incoming->UpdateCameraState(up, engine::Time::deltaTime());
    }
    isChange = true;
}

void AdjustCameraFovCtrl::CameraChange(engine::VirtualCamera* v) {
    if (!v) {
        engine::Log::Info("_kCamera == null");
        return;
    }
    // Moved aside before the new result is stored; on an activation this is the value that
    // ResetOldCameraFov later writes to the outgoing camera.
    lastVCMFov = currentVCMFov;
    auto* cfg = v->sceneObject()->GetComponent<AdjustCamFovCfg>();
    if (!cfg) cfg = v->sceneObject()->AddComponent<AdjustCamFovCfg>();
    // Stays the result when the marker says the lens is already adapted.
    float result = v->m_Lens.FieldOfView;
    if (cfg && !cfg->m_IsAdjust) {
        // A negative angle means nothing is recorded yet. It has to be taken before the lens is
        // overwritten, because later adaptations start from it: 60 widened to 81.8 returns to 60
        // on a 2:1 screen.
        if (cfg->m_initialFov < 0.0f) cfg->m_initialFov = v->m_Lens.FieldOfView;
        v->m_Lens.FieldOfView = CalculateAdaptiveFov(cfg->m_initialFov);
        cfg->m_IsAdjust = true;
        result = v->m_Lens.FieldOfView;
    }
    currentVCMFov = result;
}

void AdjustCameraFovCtrl::LateUpdate() {
    // Waits for the blend to finish, then restores the outgoing camera once and clears the flag.
    if (cameraBrain && isChange && !cameraBrain->IsBlending()) {
        ResetOldCameraFov();
        isChange = false;
    }
}

void AdjustCameraFovCtrl::ResetOldCameraFov() {
    if (auto* old = oldVirtualCamera.Get()) old->m_Lens.FieldOfView = lastVCMFov;
}

void AdjustCameraFovCtrl::UpdateCurrentCameraFov() {
    if (!cameraBrain)
        OnCameraVisible(sceneObject());
    else
        CameraChange(currentVirtualCamera.Get());
    // Native listeners run before the script handler. Both receive a null virtual camera when none
    // is current, as on an object without a brain.
    OnFOVUpdate().Invoke(currentVirtualCamera.Get(), sceneObject());
    if (scriptOnFOVUpdate) scriptOnFOVUpdate(currentVirtualCamera.Get(), sceneObject());
}

void AdjustCameraFovCtrl::OnCameraVisible(engine::SceneObject* o) {
    auto* camera = o ? o->GetComponent<engine::Camera>() : nullptr;
    if (!camera) {
        engine::Log::Error("_kCamera == null");
        return;
    }
    auto* cfg = o->GetComponent<AdjustCamFovCfg>();
    if (!cfg) cfg = o->AddComponent<AdjustCamFovCfg>();
    // The flag stops a second adaptation until a resolution change clears it.
    if (!cfg || cfg->m_IsAdjust) return;
    if (cfg->m_initialFov < 0.0f) cfg->m_initialFov = camera->fieldOfView;
    camera->fieldOfView = CalculateAdaptiveFov(cfg->m_initialFov);
    cfg->m_IsAdjust = true;
}

void AdjustCameraFovCtrl::OnDestroy() {
    // Unhooked first, so no activation can reach this component while it is being torn down.
    if (auto* brain = cameraBrain.Get()) brain->RemoveActivated(this);
    if (auto* current = currentVirtualCamera.Get()) {
        ResetOldCameraFov();
        // Leaves the current camera at its last recorded angle, not the authored one.
        current->m_Lens.FieldOfView = currentVCMFov;
        currentVirtualCamera = {};
    }
}

std::unique_ptr<engine::Component> AdjustCameraFovCtrl::Clone() const {
    // The copy starts blank: it finds its own brain in Awake and takes over no camera or recorded
    // angle.
    return std::make_unique<AdjustCameraFovCtrl>();
}

YARV_LUA_PUBLISH(AdjustCameraFovCtrl) {
    engine::LuaClass<AdjustCamFovCfg>("AdjustCamFovCfg")
        .Constant("DefaultWidth", AdjustCamFovCfg::DefaultWidth)
        .Constant("DefaultHeight", AdjustCamFovCfg::DefaultHeight)
        .Property("IsAdjust", &AdjustCamFovCfg::IsAdjust, &AdjustCamFovCfg::SetIsAdjust)
        .Property("InitialFov", &AdjustCamFovCfg::InitialFov, &AdjustCamFovCfg::SetInitialFov);
    // For scripts OnFOVUpdate is the single assignable handler, so assigning it replaces the
    // previous script handler and leaves native listeners alone.
    engine::LuaClass<AdjustCameraFovCtrl>("AdjustCameraFovCtrl")
        .Static("CalculateAdaptiveFov", &AdjustCameraFovCtrl::CalculateAdaptiveFov)
        .Method("CameraChange", &AdjustCameraFovCtrl::CameraChange)
        .Method("OnCameraVisible", &AdjustCameraFovCtrl::OnCameraVisible)
        .Method("UpdateCurrentCameraFov", &AdjustCameraFovCtrl::UpdateCurrentCameraFov)
        .StaticProperty("OnFOVUpdate", &AdjustCameraFovCtrl::scriptOnFOVUpdate);
}

}  // namespace YarvGame
