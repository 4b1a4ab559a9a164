#pragma once
// What the map and dungeon cameras share: an invisible follow target moved over the ground by
// one-finger drags, kept inside a rectangular bound (hard clamp or rubber band), smoothed toward its
// goal every frame, moved by timed moves that call back, shifted by an animated offset, with ground
// hits through a hidden assist camera and a tuning overlay. The virtual camera follows and looks at
// the target; the controllers never move a camera themselves.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/maths/Curve.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/Camera.h"
#include "engine/ui/ImmediateGui.h"
#include "scene/camera/map/MapCameraOffset.h"
#include "scene/camera/map/MapCameraState.h"
#include "scene/input/GestureControllers.h"
#include "scene/input/Recognizers.h"

namespace YarvGame {

class VirtualCamMapConfig : public engine::Component {
public:
    float Fov = 0.0f;
    float PitchAngle = 0.0f;
    float YawAngle = 0.0f;
    float Distance = 0.0f;
    glm::vec3 OffsetFromCenter{0.0f};
    // Set in the scene; the client does not read it.
    engine::Handle<engine::Component> SceneCtrl;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<VirtualCamMapConfig>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { SceneCtrl = remap(SceneCtrl); }
};

class MapCameraDriver : public engine::Component, public engine::IGuiDrawer {
public:
    static constexpr float kDegToRad = 0.017453292f;
    static constexpr float kEdgeMargin = 0.001f;
    static constexpr float kRubberFactor = 0.55f;

    // Bounds arithmetic. The overshoot of curPos + delta beyond the bounds (x and z, margin 0.001,
    // the full distance once beyond it); zero when unrestricted.
    static glm::vec3 InternalCalculateOffset(MovementType movementType, const glm::vec3& curPos,
                                             const glm::vec3& minPos, const glm::vec3& maxPos, const glm::vec3& delta);
    // The rubber band's stretch for an overshoot, always under `viewSize`; 0 when `viewSize` is 0.
    static float RubberDelta(float overStretching, float viewSize);

    bool AutoUseCameraOffset = false;
    engine::Handle<engine::VirtualCamera> VirtualCamera;
    bool BeginOnEnable = true;
    float MinDragDistance = 0.3f;
    float DragSpeed = 0.0f;
    bool AutoSpeed = false;
    float FollowSpeed = 0.0f;
    engine::Handle<engine::Transform> boundLB;
    engine::Handle<engine::Transform> boundRT;
    engine::AnimationCurve AnimCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    MovementType movementType = MovementType::Elastic;
    float Elasticity = 0.0f;
    float viewSize = 0.0f;
    glm::vec3 maxPoint{std::numeric_limits<float>::infinity()};
    glm::vec3 minPoint{-std::numeric_limits<float>::infinity()};
    bool DebugMode = false;
    std::string debug_MinDragDistance, debug_DragSpeed, debug_AutoSpeedFactor, debug_FollowSpeed, debug_elasticity,
        debug_viewSize;

    // A copy takes the authored tuning, bounds, camera and target; what it builds at run time it builds anew.
    template <class T>
    static std::unique_ptr<T> CloneAuthored(const T& from) {
        auto copy = std::make_unique<T>();
        static_cast<MapCameraDriver&>(*copy).CopyAuthored(from);
        return copy;
    }

    // The follow target; see each controller for what happens when none is set.
    virtual engine::Transform* Target() = 0;
    virtual void SetTarget(engine::Transform* target) { _target = engine::Handle<engine::Transform>(target); }
    virtual bool CheckInit() { return initOk && Target() != nullptr; }
    virtual void InitVirtualCamera();
    virtual void Begin();
    virtual void End();
    virtual bool IsBegin() { return isBegin; }
    virtual glm::vec3 GetVirtualCameraPosition();
    virtual glm::quat GetVirtualCameraRotation();

    void ChangeMapConfig(VirtualCamMapConfig* config);
    void MoveCameraOffset(const glm::vec3& offset, float time, bool needClamp, std::function<void()> onFinish);
    void MoveCameraToTarget(const glm::vec3& position, float time, bool needClamp, std::function<void()> onFinish);
    float Progress();
    Input::DragController* DragController();
    MapCameraState CameraState() const { return _cameraState; }
    void SetCameraState(MapCameraState state) { _cameraState = state; }
    VirtualCamMapConfig* MapConfig() const { return config_.Get(); }
    void SetMapConfig(VirtualCamMapConfig* config) { config_ = engine::Handle<VirtualCamMapConfig>(config); }

    void OnGesturePan(Input::PanRecognizer& pan);
    void OnGesturePanComplete(Input::PanRecognizer& pan);
    glm::vec3 CalculateOffset(const glm::vec3& delta);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The per-frame step; controllers that add steps of their own call this first.
    void Update() override;
    void OnGUI() override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

    // State, for tests and subclasses.
    bool initOk = false;
    bool isDragging = false;
    glm::vec3 hitPoint{0.0f};
    glm::vec3 NewPos{0.0f};
    glm::vec3 oldPos{0.0f};
    float duration = 0.0f;
    float curTime = 0.0f;
    glm::vec3 dampVelocity{0.0f};
    glm::quat _dragRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 targetStartPos{0.0f};
    glm::vec3 beginHitPos{0.0f};
    glm::vec3 totalOffset{0.0f};
    engine::Handle<engine::Transposer> transposer;
    engine::Handle<engine::CameraOffsetExtension> cameraOffset;
    engine::Handle<MapCameraOffsetComponent> offsetComponent;
    engine::Handle<engine::Camera> assistCamera;
    engine::Handle<engine::Camera> tempCamera;

    engine::Camera* GetAssistCamera();
    void SyncCamera(engine::Camera* camera);
    glm::vec3 GetHitPoint(glm::vec2 touchPos, engine::Camera* camera);

protected:
    // The offset now, (0, 0, 0) without an offset component.
    glm::vec3 CurrentOffset() const;
    // The lens is the map camera's to set; the dungeon leaves it alone.
    virtual void ApplyLens() {}
    // The animated step (state Anim).
    virtual void AnimatedStep(engine::Transform* target);
    // The tuning overlay fills its fields on its own, and what "应用" does after storing the values.
    virtual bool OverlayAutoFills() const { return true; }
    virtual void OverlayApplied() {}
    void FinishMove();
    void CopyAuthored(const MapCameraDriver& from);
    void FillOverlayFields();
    void FollowStep(engine::Transform* target);
    void StateUpdate(engine::Transform* target);

    engine::Handle<engine::Transform> _target;
    engine::Handle<Input::DragController> mDragController;
    MapCameraState _cameraState = MapCameraState::None;
    engine::Handle<VirtualCamMapConfig> config_;
    std::vector<engine::Handle<engine::Component>> dynamicComponentList;
    std::function<void()> onFinish;
    bool isBegin = false;
};

}  // namespace YarvGame
