/*
 * Moves a map camera by moving the target that its virtual camera follows and looks at. Begin
 * subscribes to the drag controller; pan events then compute `NewPos`, while MoveCameraOffset sets
 * up timed moves. Update lets FollowStep or AnimatedStep bring the target to `NewPos` plus the
 * current offset, and StateUpdate afterwards picks the state for the next frame. Update needs a
 * target and `initOk`. Pans are ignored while the state is Anim, so a drag cannot disturb a timed
 * move.
 */
#include "scene/camera/map/MapCameraDriver.h"

#include "engine/script/LuaClass.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/maths/Motion.h"
#include "engine/physics/Physics.h"
#include "engine/render/CameraRig.h"
#include "engine/time/Time.h"
#include "foundation/util/UtilityHelp.h"

namespace YarvGame {

namespace {

// This is the smallest value above zero, so a comparison against it is in effect a test for "not
// zero".
constexpr float kSmallestFloat = std::numeric_limits<float>::denorm_min();

// Pitch and roll are dropped so that a drag rotated by this stays level. Without a transform the
// result is no rotation.
glm::quat YawOnly(const engine::Transform* t) {
    return engine::Transform::EulerToQuat({0.0f, t ? t->eulerAngles().y : 0.0f, 0.0f});
}

// A text field's number; a text that is not one keeps the value and says so.
void ParseInto(const std::string& text, float& value, const char* what) {
    float parsed = 0.0f;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && *first == ' ') ++first;
    // std::from_chars accepts neither leading spaces nor a plus sign, so both are skipped by hand:
    // " +2.5" reads as 2.5.
    if (first < last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, parsed);
    // The whole text must be used up. "1.5x" and "2 " stop before the end and are refused, as is
    // an empty text.
    if (ec != std::errc() || end != last || first == last) {
        engine::Log::Warning(std::string("[VirtualCamMapSceneCtrl] ") + what + ": \"" + text + "\" is not a number");
        return;
    }
    value = parsed;
}

// Taken by value, so the changes stay in the copy that is returned.
engine::GuiStyle OverlayStyle(engine::GuiStyle style) {
    style.fontSize = 30;
    style.fontStyle = engine::GuiFontStyle::Normal;
    style.wordWrap = false;
    style.clipping = engine::GuiTextClipping::Clip;
    style.margin = {10, 10, 10, 10};
    return style;
}

}  // namespace

// Gives the signed distance by which `curPos + delta` lies outside the bounds on x and z; y is
// left out. With bounds of -10 and 10, a value of 13 gives 3, -12 gives -2 and 4 gives 0, so
// subtracting the result puts the point back on the edge. Elastic and Clamped are treated alike
// here; OnGesturePan makes the difference.
glm::vec3 MapCameraDriver::InternalCalculateOffset(MovementType movementType, const glm::vec3& curPos,
                                                   const glm::vec3& minPos, const glm::vec3& maxPos,
                                                   const glm::vec3& delta) {
    if (movementType == MovementType::Unrestricted) return glm::vec3(0.0f);
    const glm::vec3 p = curPos + delta;
    // An overshoot no larger than `kEdgeMargin` counts as inside, so rounding at the edge does not
    // register as a stretch.
    auto axis = [](float v, float lo, float hi) {
        if (v - lo < -kEdgeMargin) return v - lo;
        if (v - hi > kEdgeMargin) return v - hi;
        return 0.0f;
    };
    return {axis(p.x, minPos.x, maxPos.x), 0.0f, axis(p.z, minPos.z, maxPos.z)};
}

// Turns an overshoot into a smaller one that approaches `viewSize` but does not reach it, for a
// positive `viewSize`. When the overshoot times `kRubberFactor` equals `viewSize` the result is
// half of `viewSize`; at three times that it is three quarters. The sign follows the overshoot.
float MapCameraDriver::RubberDelta(float overStretching, float viewSize) {
    // Without a band there is nothing to stretch (the formula would be 0 / 0).
    if (viewSize == 0.0f) return 0.0f;
    const float s = overStretching >= 0.0f ? 1.0f : -1.0f;
    return s * viewSize * (1.0f - 1.0f / (std::abs(overStretching) * kRubberFactor / viewSize + 1.0f));
}

glm::vec3 MapCameraDriver::CalculateOffset(const glm::vec3& delta) {
    const engine::Transform* t = Target();
    return InternalCalculateOffset(movementType, t ? t->position() : glm::vec3(0.0f), minPoint, maxPoint, delta);
}

glm::vec3 MapCameraDriver::CurrentOffset() const {
    const MapCameraOffsetComponent* c = offsetComponent.Get();
    return c ? c->Offset() : glm::vec3(0.0f);
}

// Can be run again, as ChangeMapConfig does: components already there are reused. Follow and
// look-at are set before the config check, so a camera without a config still tracks the target.
void MapCameraDriver::InitVirtualCamera() {
    engine::VirtualCamera* vcam = VirtualCamera.Get();
    if (!vcam) return;
    engine::Transform* target = Target();
    vcam->m_Follow = engine::Handle<engine::Transform>(target);
    vcam->m_LookAt = engine::Handle<engine::Transform>(target);
    const VirtualCamMapConfig* config = config_.Get();
    if (!config) return;
    auto* offset = vcam->sceneObject()->GetComponent<engine::CameraOffsetExtension>();
    if (!offset) {
        offset = vcam->sceneObject()->AddComponent<engine::CameraOffsetExtension>();
        // Only components added here go on the list, because OnDestroy destroys what is on it and
        // must leave authored ones alone.
        dynamicComponentList.emplace_back(offset);
    }
    cameraOffset = engine::Handle<engine::CameraOffsetExtension>(offset);
    if (offset) offset->m_Offset = config->OffsetFromCenter;
    ApplyLens();
    auto* body = vcam->GetBody<engine::Transposer>();
    if (!body) {
        body = vcam->sceneObject()->AddComponent<engine::Transposer>();
        dynamicComponentList.emplace_back(body);
    }
    transposer = engine::Handle<engine::Transposer>(body);
    if (body) body->m_FollowOffset = {0.0f, 0.0f, config->Distance};
    // Pitch and yaw are written to the target, not to the virtual camera.
    if (target) target->SetRotation(engine::Transform::EulerToQuat({config->PitchAngle, config->YawAngle, 0.0f}));
    _dragRot = YawOnly(vcam->transform());
}

void MapCameraDriver::ChangeMapConfig(VirtualCamMapConfig* config) {
    if (!config) return;
    config_ = engine::Handle<VirtualCamMapConfig>(config);
    // The whole setup runs again, so the target's rotation goes back to the angles of the new
    // config.
    InitVirtualCamera();
}

// Found or added on first use, and again if the handle has become empty.
Input::DragController* MapCameraDriver::DragController() {
    if (!mDragController)
        mDragController =
            engine::Handle<Input::DragController>(UtilityHelp::GetOrAddComponent<Input::DragController>(sceneObject()));
    return mDragController.Get();
}

void MapCameraDriver::Begin() {
    // Without this guard a second Begin would subscribe the handlers again.
    if (isBegin) return;
    Input::DragController* drag = DragController();
    if (!drag) return;
    // Raw `this`: End (at the latest from OnDestroy) takes both handlers out again.
    drag->OnDragEvent.Add(this, [this](Input::PanRecognizer& pan) { OnGesturePan(pan); });
    drag->OnDragCompleteEvent.Add(this, [this](Input::PanRecognizer& pan) { OnGesturePanComplete(pan); });
    isBegin = true;
}

void MapCameraDriver::End() {
    if (!isBegin) return;
    // Uses the stored handle rather than DragController(), which could add a new component while
    // this one is being torn down.
    if (Input::DragController* drag = mDragController.Get()) {
        drag->OnDragEvent.Remove(this);
        drag->OnDragCompleteEvent.Remove(this);
    }
    isBegin = false;
}

glm::vec3 MapCameraDriver::GetVirtualCameraPosition() {
    const engine::VirtualCamera* vcam = VirtualCamera.Get();
    return vcam ? vcam->transform()->position() : glm::vec3(0.0f);
}

glm::quat MapCameraDriver::GetVirtualCameraRotation() {
    const engine::VirtualCamera* vcam = VirtualCamera.Get();
    return vcam ? vcam->transform()->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void MapCameraDriver::Awake() {
    // While this handle is empty, CurrentOffset is zero and StateUpdate does not force the Anim
    // state.
    offsetComponent = engine::Handle<MapCameraOffsetComponent>(sceneObject()->GetComponent<MapCameraOffsetComponent>());
}

void MapCameraDriver::OnEnable() {
    if (BeginOnEnable) Begin();
    isDragging = false;
    _cameraState = MapCameraState::None;
    // Start and goal are set to where the target stands, so a goal left from before the object was
    // disabled is not chased.
    if (const engine::Transform* t = Target()) oldPos = NewPos = t->position();
    engine::Gui::AddDrawer(this);
}

void MapCameraDriver::OnDisable() {
    engine::Gui::RemoveDrawer(this);
    // Undoes only what OnEnable began. With BeginOnEnable off, a subscription made by calling
    // Begin outlasts a disable and ends in OnDestroy.
    if (BeginOnEnable) End();
}

void MapCameraDriver::OnDestroy() {
    End();
    engine::Gui::RemoveDrawer(this);
    for (auto& c : dynamicComponentList)
        if (c) engine::Destroy(c.Get());
    dynamicComponentList.clear();
}

// Copies the authored tuning and references only. Drag and move state, the pending callback, the
// subscription flag and the list of added components are left out, so a copy does not take over
// the original's components. A new authored member has to be added here too.
void MapCameraDriver::CopyAuthored(const MapCameraDriver& from) {
    AutoUseCameraOffset = from.AutoUseCameraOffset;
    VirtualCamera = from.VirtualCamera;
    BeginOnEnable = from.BeginOnEnable;
    MinDragDistance = from.MinDragDistance;
    DragSpeed = from.DragSpeed;
    AutoSpeed = from.AutoSpeed;
    FollowSpeed = from.FollowSpeed;
    boundLB = from.boundLB;
    boundRT = from.boundRT;
    AnimCurve = from.AnimCurve;
    movementType = from.movementType;
    Elasticity = from.Elasticity;
    viewSize = from.viewSize;
    DebugMode = from.DebugMode;
    _target = from._target;
}

void MapCameraDriver::RemapReferences(const engine::ObjectRemap& remap) {
    VirtualCamera = remap(VirtualCamera);
    boundLB = remap(boundLB);
    boundRT = remap(boundRT);
    _target = remap(_target);
    mDragController = remap(mDragController);
    config_ = remap(config_);
    offsetComponent = remap(offsetComponent);
    assistCamera = remap(assistCamera);
    tempCamera = remap(tempCamera);
    transposer = remap(transposer);
    cameraOffset = remap(cameraOffset);
}

void MapCameraDriver::OnGesturePan(Input::PanRecognizer& pan) {
    if (pan.isOnUI || _cameraState == MapCameraState::Anim || !VirtualCamera) return;
    engine::Transform* target = Target();
    if (!target) return;
    if (!isDragging) {
        isDragging = true;
        _cameraState = MapCameraState::Drag;
        // The current offset is taken out because FollowStep adds it again; left in, it would
        // count twice.
        targetStartPos = target->position() - CurrentOffset();
        totalOffset = glm::vec3(0.0f);
        if (AutoSpeed) {
            engine::Camera* cam = GetAssistCamera();
            SyncCamera(cam);
            // The point under the finger when the drag began, seen through a camera that has just
            // been given the virtual camera's lens and pose.
            beginHitPos = GetHitPoint(pan.startTouchLocation(), cam);
        }
    }
    _dragRot = YawOnly(VirtualCamera->transform());
    float dx = 0.0f;
    float dz = 0.0f;
    // GetHitPoint returns zero when it hits nothing, so a start point at (or within about 0.00001
    // of) the origin is taken as a miss and the drag falls back to DragSpeed.
    if (AutoSpeed && glm::dot(beginHitPos, beginHitPos) >= 9.9999994e-11f) {
        tempCamera = engine::Handle<engine::Camera>(GetAssistCamera());
        hitPoint = GetHitPoint(pan.touchLocation(), tempCamera.Get());
        dx = hitPoint.x - beginHitPos.x;
        dz = hitPoint.z - beginHitPos.z;
    } else {
        // Screen x becomes x and screen y becomes z: a delta of 10 at a DragSpeed of 0.05 moves by
        // 0.5.
        dx = pan.deltaTranslation.x * DragSpeed;
        dz = pan.deltaTranslation.y * DragSpeed;
    }
    const glm::vec3 v = _dragRot * glm::vec3(dx, 0.0f, dz);
    totalOffset += v;
    // The target moves against the drag, so that the map seems to go with the finger: from x = 5,
    // a total of 2 leads to 3.
    const glm::vec3 raw = targetStartPos - totalOffset;
    // CalculateOffset adds the target's position back, so this tests `raw` itself against the
    // bounds.
    const glm::vec3 o = CalculateOffset(raw - target->position());
    // With an upper x bound of 10 and a raw x of 14, `o.x` is 4 and the goal is 10. Clamped stops
    // there; Elastic adds the softened part of the 4 below.
    NewPos = raw - o;
    if (movementType == MovementType::Elastic) {
        if (o.x != 0.0f) NewPos.x += RubberDelta(o.x, viewSize);
        if (o.z != 0.0f) NewPos.z += RubberDelta(o.z, viewSize);
    }
    // The assist camera is shifted by the same step, so the next hit point differs from
    // `beginHitPos` only by new finger movement. Without this, distance already in `totalOffset`
    // would be added again at each event.
    if (AutoSpeed)
        if (engine::Camera* assist = assistCamera.Get())
            assist->transform()->SetPosition(assist->transform()->position() - v);
}

void MapCameraDriver::OnGesturePanComplete(Input::PanRecognizer&) {
    // A pan this controller never took (over the interface, during a move) has nothing to release;
    // settling it would stop a running move and lose its callback.
    if (!isDragging) return;
    // A delta of zero measures the target where it stands now. If it has reached a goal of 12 with
    // the edge at 10, the goal becomes 10.
    NewPos -= CalculateOffset(glm::vec3(0.0f));
    isDragging = false;
    _cameraState = MapCameraState::None;
}

// The step runs before StateUpdate, so a state chosen there takes effect in the next frame. In
// state None nothing moves the target.
void MapCameraDriver::Update() {
    if (!initOk) return;
    engine::Transform* target = Target();
    if (!target) return;
    if (_cameraState == MapCameraState::Drag)
        FollowStep(target);
    else if (_cameraState == MapCameraState::Anim)
        AnimatedStep(target);
    StateUpdate(target);
}

void MapCameraDriver::FollowStep(engine::Transform* target) {
    const glm::vec3 o = CalculateOffset(glm::vec3(0.0f));
    float smoothTime = 0.0f;
    if (!isDragging && movementType == MovementType::Elastic && glm::length(o) > kSmallestFloat) {
        smoothTime = Elasticity;
    } else {
        // An infinite smoothing time: the target stays where it is.
        if (FollowSpeed == 0.0f) return;
        // A higher speed means a shorter smoothing time: 5 gives 0.2 seconds.
        smoothTime = 1.0f / FollowSpeed;
    }
    // `dampVelocity` carries the speed from one frame to the next, so it has to stay a member.
    target->SetPosition(engine::Motion::SmoothDamp(target->position(), NewPos + CurrentOffset(), dampVelocity,
                                                   smoothTime, engine::Motion::kInfinity, engine::Time::deltaTime()));
}

// The order is a ranking: an incomplete offset component beats a drag, and a drag beats arrival.
// If none of the three applies, the state stays as it was, which keeps a timed move in Anim until
// the target is exactly on its goal.
void MapCameraDriver::StateUpdate(engine::Transform* target) {
    if (const MapCameraOffsetComponent* c = offsetComponent.Get(); c && !c->Complete())
        _cameraState = MapCameraState::Anim;
    else if (isDragging)
        _cameraState = MapCameraState::Drag;
    else if (glm::distance(target->position(), NewPos + CurrentOffset()) == 0.0f)
        _cameraState = MapCameraState::None;
}

void MapCameraDriver::AnimatedStep(engine::Transform* target) {
    MapCameraOffsetComponent* c = AutoUseCameraOffset ? offsetComponent.Get() : nullptr;
    if (duration != 0.0f) {
        curTime += engine::Time::deltaTime();
        // Clamped so that a curve running past 1 cannot carry the target beyond the goal. With a
        // duration of 2, half a second gives 0.25, a quarter of the way on a straight curve.
        const float t = engine::Motion::Clamp01(AnimCurve.Evaluate(curTime / duration));
        // The goal is worked out anew each frame because the offset may change during the move.
        target->SetPosition(oldPos + (NewPos + CurrentOffset() - oldPos) * t);
    } else {
        // Also reached after a timed move whose last step missed the goal by a rounding error: the
        // state is still Anim and the duration is 0, so this sets the exact position and
        // StateUpdate can go to None.
        target->SetPosition(NewPos + CurrentOffset());
        if (c) c->OffsetOver = true;
    }
    if (duration <= curTime) FinishMove();
}

void MapCameraDriver::FinishMove() {
    if (MapCameraOffsetComponent* c = AutoUseCameraOffset ? offsetComponent.Get() : nullptr) c->OffsetOver = true;
    duration = curTime = 0.0f;
    // Taken out first: the callback may start the next move.
    auto done = std::move(onFinish);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly. This must
    // come before the call, or it would erase the callback of a move started there.
    onFinish = nullptr;
    if (done) done();
}

// With a time, this only stores the move for Update to carry out; with zero it moves the target
// and calls `finish` before returning. Without a target it returns and `finish` is not called.
void MapCameraDriver::MoveCameraOffset(const glm::vec3& offset, float time, bool needClamp,
                                       std::function<void()> finish) {
    engine::Transform* target = Target();
    if (!target) return;
    glm::vec3 goal = target->position() + offset;
    // Clamping applies to the goal, not to the offset, so a target already outside the bounds is
    // brought back in.
    if (needClamp) goal = UtilityHelp::Clamp(goal, minPoint, maxPoint);
    if (time != 0.0f) {
        if (MapCameraOffsetComponent* c = AutoUseCameraOffset ? offsetComponent.Get() : nullptr) c->OffsetOver = false;
        _cameraState = MapCameraState::Anim;
        duration = time;
        curTime = 0.0f;
        NewPos = goal;
        oldPos = target->position();
        // Starting a move during another replaces it, and the earlier callback is dropped without
        // being called.
        onFinish = std::move(finish);
    } else {
        target->SetPosition(goal);
        if (finish) finish();
    }
}

void MapCameraDriver::MoveCameraToTarget(const glm::vec3& position, float time, bool needClamp,
                                         std::function<void()> finish) {
    const engine::Transform* target = Target();
    if (!target) return;
    // Turns a place into an offset, which MoveCameraOffset adds to the same position again: from 3
    // to 10 the offset is 7.
    MoveCameraOffset(position - target->position(), time, needClamp, std::move(finish));
}

float MapCameraDriver::Progress() {
    const engine::Transform* target = Target();
    return target ? UtilityHelp::InverseLerp(oldPos, NewPos, target->position()) : 0.0f;
}

// Created once and reused. It is disabled and has an empty culling mask, since it is needed only
// to turn touch points into rays for GetHitPoint.
engine::Camera* MapCameraDriver::GetAssistCamera() {
    if (engine::Camera* cam = assistCamera.Get()) return cam;
    auto* go = engine::SceneObject::Create("AssistCamera", transform());
    auto* cam = go->AddComponent<engine::Camera>();
    cam->SetEnabled(false);
    cam->cullingMask = 0;
    cam->depth = -100.0f;
    go->AddComponent<engine::CameraRenderSettings>()->renderType = engine::CameraRenderType::Overlay;
    assistCamera = engine::Handle<engine::Camera>(cam);
    return cam;
}

// Lens and pose must both match the virtual camera, or a ray through a touch point would hit
// something other than what is seen there.
void MapCameraDriver::SyncCamera(engine::Camera* cam) {
    const engine::VirtualCamera* vcam = VirtualCamera.Get();
    if (!vcam || !cam) return;
    cam->fieldOfView = vcam->m_Lens.FieldOfView;
    cam->farClipPlane = vcam->m_Lens.FarClipPlane;
    cam->nearClipPlane = vcam->m_Lens.NearClipPlane;
    cam->transform()->SetPosition(GetVirtualCameraPosition());
    cam->transform()->SetRotation(GetVirtualCameraRotation());
}

glm::vec3 MapCameraDriver::GetHitPoint(glm::vec2 touchPos, engine::Camera* cam) {
    if (!cam) return glm::vec3(0.0f);
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(cam->ScreenPointToRay(touchPos), hit)) return hit.point;
    engine::Log::Warning("[VirtualCamMapSceneCtrl] 未检测到碰撞点");
    // Zero stands for "no hit"; OnGesturePan relies on it for the start point.
    return glm::vec3(0.0f);
}

// "{}" writes the shortest text that reads back as the same float, so applying untouched fields
// changes nothing.
void MapCameraDriver::FillOverlayFields() {
    debug_MinDragDistance = fmt::format("{}", MinDragDistance);
    debug_DragSpeed = fmt::format("{}", DragSpeed);
    debug_FollowSpeed = fmt::format("{}", FollowSpeed);
    debug_elasticity = fmt::format("{}", Elasticity);
    debug_viewSize = fmt::format("{}", viewSize);
}

void MapCameraDriver::OnGUI() {
    if (!DebugMode) return;
    const engine::GuiStyle label = OverlayStyle(engine::Gui::LabelStyle());
    const engine::GuiStyle field = OverlayStyle(engine::Gui::TextFieldStyle());
    const engine::GuiStyle button = OverlayStyle(engine::Gui::ButtonStyle());
    const engine::GuiStyle toggle = OverlayStyle(engine::Gui::ToggleStyle());
    // An empty first field is the sign that nothing has been loaded. Clearing that field by hand
    // therefore refills all five. DungeonCameraCtrl turns this off and relies on the read button.
    if (OverlayAutoFills() && debug_MinDragDistance.empty()) FillOverlayFields();
    auto row = [&](float y, const char* caption) { engine::Gui::Label({30, y, 100, 200}, caption, label); };
    auto text = [&](float y, const char* caption, std::string& value) {
        row(y, caption);
        value = engine::Gui::TextField({250, y, 100, 30}, value, field);
    };
    text(100, "最小拖拽距离:", debug_MinDragDistance);
    text(170, "拖动速度:", debug_DragSpeed);
    text(240, "缓动速度:", debug_FollowSpeed);
    row(310, "自适应速度:");
    // Takes effect at once, unlike the text fields, which only reach the tuning through the apply
    // button.
    AutoSpeed = engine::Gui::Toggle({250, 310, 100, 30}, AutoSpeed, "", toggle);
    text(380, "回弹时间:", debug_elasticity);
    text(450, "边界距离:", debug_viewSize);
    if (engine::Gui::RepeatButton({30, 520, 100, 30}, "读取", button)) FillOverlayFields();
    if (engine::Gui::RepeatButton({150, 520, 100, 30}, "应用", button)) {
        // Each field is parsed by itself, so one bad text keeps its old value while the others are
        // applied.
        ParseInto(debug_MinDragDistance, MinDragDistance, "MinDragDistance");
        ParseInto(debug_DragSpeed, DragSpeed, "DragSpeed");
        ParseInto(debug_FollowSpeed, FollowSpeed, "FollowSpeed");
        ParseInto(debug_elasticity, Elasticity, "Elasticity");
        ParseInto(debug_viewSize, viewSize, "viewSize");
        OverlayApplied();
    }
}

// Binds only the enums and the config. The driver's own members are published per concrete class,
// as DungeonCameraCtrl does through PublishDriver.
YARV_LUA_PUBLISH(MapCameraDriver) {
    engine::LuaEnum<MapCameraState>("MapCameraState")
        .Value("Anim", MapCameraState::Anim)
        .Value("Drag", MapCameraState::Drag)
        .Value("None", MapCameraState::None);
    engine::LuaEnum<MovementType>("MovementType")
        .Value("Unrestricted", MovementType::Unrestricted)
        .Value("Elastic", MovementType::Elastic)
        .Value("Clamped", MovementType::Clamped);
    engine::LuaClass<VirtualCamMapConfig>("VirtualCamMapConfig")
        .Field("Fov", &VirtualCamMapConfig::Fov)
        .Field("PitchAngle", &VirtualCamMapConfig::PitchAngle)
        .Field("YawAngle", &VirtualCamMapConfig::YawAngle)
        .Field("Distance", &VirtualCamMapConfig::Distance);
}

}  // namespace YarvGame
