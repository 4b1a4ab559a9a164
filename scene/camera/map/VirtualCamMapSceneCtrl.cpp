/*
 * Keeps the pan limits of a map camera, stored as world positions in minPoint and maxPoint, in
 * step with the field of view in use. Init takes camera and config, sets the camera up and then
 * computes the limits; later field-of-view events run the same AdaptBorders step. That step starts
 * from the local positions recorded when the bound objects were handed over, so repeated calls do
 * not add up. Enabling subscribes to the event and disabling unsubscribes.
 */
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"

#include "scene/camera/map/MapCameraPublish.h"

#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/physics/Primitives.h"
#include "scene/camera/helpers/AdjustCameraFov.h"

namespace YarvGame {

engine::Transform* VirtualCamMapSceneCtrl::Target() {
    if (!_target)
        _target = engine::Handle<engine::Transform>(engine::SceneObject::Create("VirtualTarget")->transform());
    return _target.Get();
}

void VirtualCamMapSceneCtrl::Init(engine::VirtualCamera* virtualCamera, VirtualCamMapConfig* config, bool IgnoreFov) {
    // A null camera keeps the one already held, while a null config falls back to the component on
    // this object.
    if (virtualCamera) VirtualCamera = engine::Handle<engine::VirtualCamera>(virtualCamera);
    ignoreFov = IgnoreFov;
    config_ = engine::Handle<VirtualCamMapConfig>(config ? config : sceneObject()->GetComponent<VirtualCamMapConfig>());
    InitVirtualCamera();
    InitBounds(true);
    // Raised last on purpose: with ignoreFov on, ApplyLens still writes the lens while this is
    // false, and leaves it alone afterwards.
    initOk = true;
}

void VirtualCamMapSceneCtrl::ApplyLens() {
    engine::VirtualCamera* vcam = VirtualCamera.Get();
    const VirtualCamMapConfig* config = config_.Get();
    if (!vcam || !config || (ignoreFov && initOk)) return;
    vcam->m_Lens.FieldOfView = config->Fov;
    vcam->m_Lens.OrthographicSize = config->Fov;
}

void VirtualCamMapSceneCtrl::SetBounds(engine::SceneObject* left, engine::SceneObject* right) {
    if (!left || !right) return;
    // The local positions held at this moment become the rest positions. They must be stored
    // before the call below, because AdaptBorders measures its shift from them.
    boundLB = engine::Handle<engine::Transform>(left->transform());
    boundRT = engine::Handle<engine::Transform>(right->transform());
    boundLBOriginLocalPos = left->transform()->localPosition();
    boundRTOriginLocalPos = right->transform()->localPosition();
    SetBounds(boundLB->position(), boundRT->position(), true);
}

// Callers must have checked config_ and both bounds. The shift is the growth of the half view
// height at the configured distance: from 60 to 90 degrees at distance 10, (1 - 0.577) * 10 gives
// about 4.23, added to the left bound's z and taken from the right one's.
bool VirtualCamMapSceneCtrl::AdaptBorders() {
    const VirtualCamMapConfig* config = config_.Get();
    const float f = config->Fov;
    const float a = AdjustCameraFovCtrl::CalculateAdaptiveFov(f);
    // Without the force switch only a wider angle counts. With it, a narrower angle gives a
    // negative d, which moves both bounds the opposite way.
    if (!(a > f) && !ForceAdapterBorderZ) return false;
    const float d = (std::tan(a * 0.5f * kDegToRad) - std::tan(f * 0.5f * kDegToRad)) * std::abs(config->Distance);
    boundLB->SetLocalPosition(boundLBOriginLocalPos + glm::vec3(0.0f, 0.0f, d));
    boundRT->SetLocalPosition(boundRTOriginLocalPos - glm::vec3(0.0f, 0.0f, d));
    return true;
}

void VirtualCamMapSceneCtrl::SetBounds(const glm::vec3& leftBelow, const glm::vec3& rightTop, bool checkBorder) {
    glm::vec3 lb = leftBelow;
    glm::vec3 rt = rightTop;
    // Once AdaptBorders has moved the transforms, their positions replace the points passed in;
    // otherwise the arguments are stored unchanged.
    if (checkBorder && AutoCheckFOV && config_ && boundLB && boundRT && AdaptBorders()) {
        lb = boundLB->position();
        rt = boundRT->position();
    }
    minPoint = lb;
    maxPoint = rt;
}

void VirtualCamMapSceneCtrl::InitBounds(bool check_border) {
    if (boundLB && boundRT) SetBounds(boundLB->position(), boundRT->position(), check_border);
}

void VirtualCamMapSceneCtrl::OnFOVUpdate(engine::VirtualCamera* camera, engine::SceneObject*) {
    // The event is raised for whichever camera was adapted, so calls for other cameras are dropped
    // here.
    if (!camera || !VirtualCamera || VirtualCamera.Get() != camera || !boundLB || !boundRT || !AutoCheckFOV || !config_)
        return;
    // An earlier call may have shifted the bounds, so they go back to their rest positions when no
    // widening applies.
    if (!AdaptBorders()) {
        boundLB->SetLocalPosition(boundLBOriginLocalPos);
        boundRT->SetLocalPosition(boundRTOriginLocalPos);
    }
    minPoint = boundLB->position();
    maxPoint = boundRT->position();
    const glm::vec3 o = CalculateOffset(glm::vec3(0.0f));
    // The threshold is the smallest positive float, so this is in effect a test for a non-zero
    // offset. During a drag the target is left alone.
    if (!isDragging && glm::length(o) > std::numeric_limits<float>::denorm_min()) {
        NewPos -= o;
        Target()->SetPosition(NewPos + CurrentOffset());
    }
}

void VirtualCamMapSceneCtrl::SetDebugMode(bool isDebug, int32_t scale) {
    DebugMode = isDebug;
    if (!isDebug) {
        if (DebugBorderLeft) engine::Destroy(DebugBorderLeft.Get());
        if (DebugBorderRight) engine::Destroy(DebugBorderRight.Get());
        DebugBorderLeft = {};
        DebugBorderRight = {};
        return;
    }
    auto mark = [scale](engine::Transform* bound, engine::Handle<engine::SceneObject>& marker) {
        // An existing marker is kept with its old size, so a new scale takes effect only after
        // debug mode has been switched off and on again.
        if (!bound || marker) return;
        engine::SceneObject* cube = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
        // As a child at local zero, the cube follows its bound whenever AdaptBorders moves it.
        cube->transform()->SetParent(bound, false);
        cube->transform()->SetLocalPosition(glm::vec3(0.0f));
        cube->transform()->SetLocalScale(glm::vec3(float(scale)));
        marker = engine::Handle<engine::SceneObject>(cube);
    };
    mark(boundLB.Get(), DebugBorderLeft);
    mark(boundRT.Get(), DebugBorderRight);
}

void VirtualCamMapSceneCtrl::OnEnable() {
    MapCameraDriver::OnEnable();
    // The lambda holds a handle and tests it before use, not a bare this. The returned id is what
    // OnDisable needs to unsubscribe.
    fovListener_ = AdjustCameraFovCtrl::OnFOVUpdate().AddListener(
        [h = engine::Handle<VirtualCamMapSceneCtrl>(this)](engine::VirtualCamera* camera, engine::SceneObject* obj) {
            if (h) h->OnFOVUpdate(camera, obj);
        });
}

void VirtualCamMapSceneCtrl::OnDisable() {
    AdjustCameraFovCtrl::OnFOVUpdate().RemoveListener(fovListener_);
    fovListener_ = 0;
    MapCameraDriver::OnDisable();
}

void VirtualCamMapSceneCtrl::OnDestroy() {
    MapCameraDriver::OnDestroy();
    if (DebugBorderLeft) engine::Destroy(DebugBorderLeft.Get());
    if (DebugBorderRight) engine::Destroy(DebugBorderRight.Get());
}

YARV_LUA_PUBLISH(VirtualCamMapSceneCtrl) {
    auto map = engine::LuaClass<VirtualCamMapSceneCtrl>("VirtualCamMapSceneCtrl");
    PublishDriver(map);
    // SetBounds is published twice under one name, with lambdas to pick the C++ overload: two
    // scene objects, or two points and a flag.
    map.Method("SetDebugMode", &VirtualCamMapSceneCtrl::SetDebugMode)
        .Method("Init", &VirtualCamMapSceneCtrl::Init)
        .Method("SetBounds", [](VirtualCamMapSceneCtrl& s, engine::SceneObject* left,
                                engine::SceneObject* right) { s.SetBounds(left, right); })
        .Method("SetBounds", [](VirtualCamMapSceneCtrl& s, glm::vec3 leftBelow, glm::vec3 rightTop,
                                bool checkBorder) { s.SetBounds(leftBelow, rightTop, checkBorder); })
        .Field("AutoCheckFOV", &VirtualCamMapSceneCtrl::AutoCheckFOV)
        .Field("ForceAdapterBorderZ", &VirtualCamMapSceneCtrl::ForceAdapterBorderZ);
}

}  // namespace YarvGame
