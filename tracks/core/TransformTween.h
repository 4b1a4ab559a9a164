#pragma once
// Moves and turns one object from a start object toward an end object along an easing curve while its
// clips play; clips blend by weight, may keep position axes untouched and may leave the rotation alone.
// Nothing is recorded or restored.

#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/maths/Curve.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class YarvTransformTweenData : public engine::CopyableBehaviour<YarvTransformTweenData, YarvDataBase> {
public:
    enum class TweenType : int32_t { Linear = 0, Deceleration = 1, Harmonic = 2, Custom = 3 };
    static constexpr float k_RightAngleInRads = 1.5707964f;

    YarvTransformTweenData();

    engine::Handle<engine::Transform> startLocation;
    engine::Handle<engine::Transform> endLocation;
    bool constraintPosX = false;
    bool constraintPosY = false;
    bool constraintPosZ = false;
    bool tweenRotation = true;
    TweenType tweenType = TweenType::Linear;
    engine::AnimationCurve customCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    glm::vec3 startingPosition{0.0f};
    glm::quat startingRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::AnimationCurve m_LinearCurve;
    engine::AnimationCurve m_DecelerationCurve;
    engine::AnimationCurve m_HarmonicCurve;

    // The share of the way covered at t (0..1 of the clip).
    float EvaluateCurrentCurve(float time) const;
    bool IsCustomCurveNormalised() const;
    void PrepareFrame(engine::Playable playable, const engine::FrameData& info) override;
};

class YarvTransformTweenClip : public YarvClipBase {
public:
    TargetSelect startSelect;
    TargetSelect endSelect;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvTransformTweenMixer : public YarvMixerBase {
public:
    engine::Handle<engine::Transform> target;
    bool m_FirstFrameHappened = false;

    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnDestroy() override { m_FirstFrameHappened = false; }

    static glm::quat AddQuaternions(const glm::quat& a, const glm::quat& b);
    static glm::quat ScaleQuaternion(const glm::quat& q, float m);
    static float QuaternionMagnitude(const glm::quat& q);
    // Identity, with a warning, for a zero quaternion.
    static glm::quat NormalizeQuaternion(const glm::quat& q);
};

class YarvTransformTweenTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterTransformTweenTrack(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
