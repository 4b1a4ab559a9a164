#pragma once
// The worker-job magic cube: every child cube's step runs in one transform job per frame, scheduled in the
// per-frame call and completed late in the same frame; the scripts switch parameter sets, collapse and
// return, and a set may turn slices of the cube about X, Y and Z.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "actor/gacha/GachaTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/jobs/TransformJob.h"
#include "engine/maths/Curve.h"
#include "engine/routine/Routine.h"
#include "foundation/pools/VJobAction.h"

namespace YarvGame::Gacha {

class GachaCubeJobState {
public:
    int32_t childLayerNum = 3;
    engine::AnimationCurve awaitAnimatorCurve;
    float awaitAnimatorTime = 1.0f;
    glm::vec3 originalCube{3.5f, 3.5f, 3.5f};
    float awaitTriggerTime = 1.0f;
    float awaitAnimatorFloatTime = 0.0f;
    float awaitfirstLayerTime = 0.0f;
    float awaitsecondLayerTime = 0.0f;
    float awaitthirdLayerTime = 0.0f;
    float awaitToCorrectionTiming = 1.0f;
    bool isCollapse = false;
    float collapseSpeed = 0.0f;
    glm::vec2 firstLayerTimeInterval{0.0f};
    glm::vec2 secondLayerTimeInterval{0.0f};
    glm::vec2 thirdLayerTimeInterval{0.0f};
    glm::vec2 triggerTimeInterval{0.0f};
    float collapseLessenSpeed = 0.0f;
    float recoverCollapseTime = 0.0f;
    float triggerCorrectionTiming = 0.0f;
    float recoverCollapseSpeed = 0.0f;
    float recoverCollapseOverTime = 0.0f;
    float recoverCollapseCubeScaleSpeed = 0.0f;
    float collapseCubeScaleSpeed = 0.0f;
    // None: no turning and no wait (and the axes report their slice lists missing).
    std::shared_ptr<GachaRotateSetting> rotateSetting = std::make_shared<GachaRotateSetting>();
};

enum class CubeStateMethod : int32_t {
    AWAIT = 1,
    LOOPANIM = 2,
    AWAITCOLLAPSE = 3,
    COLLAPSE = 4,
    COLLAPSEOVER = 5,
    RECOVERCOLLAPSE = 6,
    AWAITROTATEROUND = 7,
    AWAITROTATEX = 8,
    ROTATEAROUNDX = 9,
    AWAITROTATEY = 10,
    ROTATEAROUNDY = 11,
    AWAITROTATEZ = 12,
    ROTATEAROUNDZ = 13,
    STOPROTATE = 14,
};

constexpr int32_t kCubeSlots = 512;
constexpr int32_t kSlices = 8;

// Per-slot data, one block allocated zero-filled per build. Axis-indexed arrays run X, Y, Z.
struct GachaCubeSlots {
    template <class T>
    using Slots = std::array<T, kCubeSlots>;
    Slots<float> currentFrameIndex, jobTimer, jobTiming, loopWaitTime, jobAwaitTiming;
    Slots<glm::vec3> cubeCoord, cubeRecoverCollapseCoords, cubeTargetCoords, cubeTags;
    Slots<CubeStateMethod> cubeState, cubeNextState;
    Slots<int32_t> cubeLayerNums;
    std::array<Slots<float>, 3> layerDelay, layerPause, layerAngle, layerSpeed, layerLoop;
    std::array<Slots<glm::vec3>, 3> layerRotateDirection, layerPos;
    Slots<float> jobAxisDelay, jobDelay, jobAngle, jobPause, jobTotalAngle;
    std::array<float, 3> axisDelay;
    std::array<std::array<float, kSlices>, 3> rotateState;
};

// One frame's step of every child cube; the floats are this frame's copies, the arrays the component's.
struct AwaitTransformJob {
    float deltaTime = 0.0f;
    float animatorTime = 1.0f;
    float awaitAnimatorFloatTime = 0.0f;
    float collapseSpeed = 0.0f;
    float collapseLessenSpeed = 0.0f;
    float recoverCollapseTime = 0.0f;
    float awaitToCorrectionTiming = 0.0f;
    float recoverCollapseOverTime = 0.0f;
    float recoverCollapseSpeed = 0.0f;
    float recoverCollapseCubeScaleSpeed = 0.0f;
    float collapseCubeScaleSpeed = 0.0f;
    float rotateDelay = 0.0f;
    GachaCubeSlots* slots = nullptr;
    const std::array<std::vector<float>, 3>* layers = nullptr;
    VJobAction<std::function<float(int32_t, float)>> actionCubeCurves;

    void Execute(int32_t index, engine::Transform& transform);

private:
    void CubeScaleChange(int32_t i, engine::Transform& t);
    void CubePositionChange(int32_t i, engine::Transform& t);
    void CubeRecoverCollapsePositionChange(int32_t i, engine::Transform& t);
    void RotateStep(int32_t axis, int32_t i, engine::Transform& t);
    void SingleRotateAroundAxis(int32_t axis, int32_t i, engine::Transform& t);
    void SetRotateState(int32_t axis, int32_t slice, bool on);
    bool IsRotate() const;
};

class GachaCubeJob : public engine::Component {
public:
    std::vector<std::shared_ptr<GachaCubeJobState>> gachaCubeJobStateList;
    std::shared_ptr<GachaCubeJobState> curGachaCubeJobState;
    float lerp_time = 1.0f;

    void ChangeCubeState(int32_t state);
    static engine::Routine DelayToInvoke(std::function<void()> action, float delaySeconds);

    int32_t curState() const { return curState_; }
    bool isChanging() const { return is_changing; }
    int32_t cubeIndex() const { return cubeIndex_; }
    int32_t originalIndex() const { return originalIndex_; }
    // Read between frames only (the job owns them while it runs).
    const GachaCubeSlots* slots() const { return slots_.get(); }
    engine::Transform* cubeTransform(int32_t slot) const { return cubeTransforms_[static_cast<size_t>(slot)]; }
    size_t cubeCurveCount() const { return cubeCurves_.size(); }

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The authored parameter sets, each the copy's own; the slots and the job are built when the copy starts.
    std::unique_ptr<engine::Component> Clone() const override;

    // The slice numbers a child's name gives ("3-0-7"); (-1, -1, -1) for other names. False for a name of
    // three parts that are not all numbers.
    static bool GetCubeTag(const std::string& name, glm::vec3& tag);

private:
    bool UpdateState();
    void InitRotateParam();
    bool InitChildCube();
    bool SetChildCubeArray(engine::Transform* child, int32_t layer);
    engine::Transform* GetRotateAxis(engine::Transform* child, float tag, int32_t axis) const;
    void CalculateStartupTime();
    void LerpCurve(float dt);
    void AwaitUseJob();
    void StartCollapse();
    glm::vec3 CollapseGetTarget(const glm::vec3& home, float t, int32_t layer);
    void StartRecoverCollapse();
    void CompleteJob();
    void DisableList();

    bool is_init = false;
    std::unordered_map<const engine::Transform*, glm::vec3> CubeOriPos;
    int32_t curState_ = 0;
    bool needUpdateState = false;
    bool is_changing = false;
    engine::AnimationCurve state1_curve;
    engine::AnimationCurve state2_curve;
    float timer = 0.0f;
    std::array<engine::Transform*, kCubeSlots> cubeTransforms_{};
    int32_t cubeIndex_ = 0;
    std::unique_ptr<GachaCubeSlots> slots_;
    std::array<std::vector<float>, 3> layers_;
    AwaitTransformJob awaitJob;
    engine::JobHandle awaitJobHandle;
    bool jobScheduled_ = false;
    engine::TransformAccessArray transformsAccessArray;
    // The curve the job evaluates: its own copy, refreshed when the job is scheduled, so that the scripts may
    // write the set's curve at any time. Every slot's entry reads it.
    engine::AnimationCurve jobCurve_;
    std::vector<const engine::AnimationCurve*> cubeCurves_;
    int32_t originalIndex_ = -1;
    bool _isCollapse = false;
    bool isSetCollapseParam = false;
    bool isRecoverCollapse = false;
    bool isRotate = false;
    bool built_ = false;
    bool curvesTaken_ = false;
};

}  // namespace YarvGame::Gacha
