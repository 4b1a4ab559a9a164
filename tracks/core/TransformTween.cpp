/*
 * Eases an object between two others by summing weighted clip poses and writing the result
 * straight to its transform. The track picks the moved object when it builds the mixer, and the
 * clip resolves its start and end objects when it builds its playable. PrepareFrame refreshes the
 * start pose from the start object, if there is one; otherwise the mixer's first update records
 * the moved object's own pose. OnUpdate then turns clip time into a share of the way through the
 * chosen curve, and leaves any unclaimed weight to the pose the object has at that moment.
 */
#include "tracks/core/TransformTween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/maths/Motion.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackHelpers.h"

namespace YarvTimeline {

namespace {

bool RoughlyEqual(float a, float b) {
    // The tolerance is relative, so 1.0000005 equals 1 but 0.0000001 does not equal 0. The tiny
    // floor is needed for two zeros: their relative tolerance is 0, and the strict comparison
    // would otherwise fail.
    const float tolerance =
        std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::abs(a - b) < tolerance;
}

engine::Handle<engine::Transform> Pick(const TargetSelect& select, YarvTimelineCtrl* ctrl) {
    engine::SceneObject* picked = ctrl ? YarvTimelineUtils::GetTarget(select, ctrl) : nullptr;
    return engine::Handle<engine::Transform>(picked ? picked->transform() : nullptr);
}

}  // namespace

YarvTransformTweenData::YarvTransformTweenData() {
    m_LinearCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    // Leaves the first key with a slope of about 1.57 and reaches the last with a slope of 0, so
    // the motion starts fast and settles gently.
    m_DecelerationCurve = engine::AnimationCurve({{0, 0, -k_RightAngleInRads, k_RightAngleInRads}, {1, 1, 0, 0}});
    m_HarmonicCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
}

bool YarvTransformTweenData::IsCustomCurveNormalised() const {
    const auto& keys = customCurve.keys();
    // Must come first, since front and back are undefined on an empty key list.
    if (keys.empty()) return false;
    // Just the first and last keys are checked. Values in between may leave the range 0 to 1,
    // which the mixer clamps.
    return RoughlyEqual(keys.front().time, 0) && RoughlyEqual(keys.front().value, 0) &&
           RoughlyEqual(keys.back().time, 1) && RoughlyEqual(keys.back().value, 1);
}

float YarvTransformTweenData::EvaluateCurrentCurve(float time) const {
    switch (tweenType) {
        case TweenType::Custom:
            if (IsCustomCurveNormalised()) return customCurve.Evaluate(time);
            engine::Log::Error("Custom Curve is not normalised.  Curve must start at 0,0 and end at 1,1.");
            // A share of 0 holds the clip at its starting pose; the error is logged again at each
            // evaluation.
            return 0;
        case TweenType::Harmonic: return m_HarmonicCurve.Evaluate(time);
        case TweenType::Deceleration: return m_DecelerationCurve.Evaluate(time);
        case TweenType::Linear: break;
    }
    return m_LinearCurve.Evaluate(time);
}

void YarvTransformTweenData::PrepareFrame(engine::Playable, const engine::FrameData&) {
    // Reading the start object on each call lets the tween follow it while it moves. Without one,
    // the pose recorded by the mixer stays untouched.
    if (engine::Transform* start = startLocation.Get()) {
        startingPosition = start->position();
        startingRotation = start->rotation();
    }
}

engine::Playable YarvTransformTweenClip::CreatePlayable(engine::PlayableGraph& graph,
                                                        engine::SceneObject* owner) const {
    engine::Playable playable = YarvClipBase::CreatePlayable(graph, owner);
    if (auto* data = playable.GetBehaviourAs<YarvTransformTweenData>()) {
        YarvTimelineCtrl* ctrl = PlayerOfGraph(graph);
        // Assigned just on a successful pick, so a failed one does not overwrite a location the
        // behaviour already has.
        if (auto start = Pick(startSelect, ctrl)) data->startLocation = start;
        if (auto end = Pick(endSelect, ctrl)) data->endLocation = end;
    }
    return playable;
}

void YarvTransformTweenMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    engine::Transform* moved = target.Get();
    if (!moved) return;
    // Taken before anything is written, as this pose serves both as the starting pose of clips
    // without a start object and as the share no clip claims.
    const glm::vec3 d = moved->position();
    const glm::quat q = moved->rotation();
    glm::vec3 blended(0.0f);
    glm::vec3 weights(0.0f);
    glm::quat rotation(0, 0, 0, 0);
    float rotationWeight = 0;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        engine::Playable input = MixerPlayable.GetInput(i);
        auto* data = input.GetBehaviourAs<YarvTransformTweenData>();
        const engine::Transform* end = data ? data->endLocation.Get() : nullptr;
        // A clip without an end object adds neither pose nor weight, so its share stays with the
        // current pose.
        if (!end) continue;
        const float w = MixerPlayable.GetInputWeight(i);
        // Happens once for all inputs that have an end object, including clips that begin later.
        // Those start from the pose seen at the first update, not from the pose at their own
        // entry.
        if (!m_FirstFrameHappened && !data->startLocation) {
            data->startingPosition = d;
            data->startingRotation = q;
        }
        const double duration = input.GetDuration();
        // One second into a four-second clip gives 0.25. A clip of zero duration counts as
        // finished, which avoids the division.
        const float n = duration > 0 ? float(input.GetTime() / duration) : 1.0f;
        const float k = data->EvaluateCurrentCurve(n);
        // Keeps a curve that overshoots from carrying the object past either end.
        const float kc = std::clamp(k, 0.0f, 1.0f);
        const bool constrained[3] = {data->constraintPosX, data->constraintPosY, data->constraintPosZ};
        if (!(constrained[0] && constrained[1] && constrained[2])) {
            const glm::vec3 to = end->position();
            for (int a = 0; a < 3; ++a) {
                // A constrained axis drops what earlier clips gathered on it.
                if (constrained[a]) {
                    weights[a] = 0;
                    continue;
                }
                // Weights are counted per axis because a clip may be constrained on some axes and
                // not on others.
                weights[a] += w;
                blended[a] += w * (data->startingPosition[a] + kc * (to[a] - data->startingPosition[a]));
            }
        }
        if (data->tweenRotation) {
            glm::quat r = NormalizeQuaternion(engine::Motion::Nlerp(data->startingRotation, end->rotation(), kc));
            // For the first contributing clip the sum is still zero, so the dot product is 0 and
            // its rotation is taken as it is. Later ones are flipped to the side of the sum.
            if (glm::dot(rotation, r) < 0) r = -r;
            rotation = AddQuaternions(rotation, ScaleQuaternion(r, w));
            // Counted apart from the position weights, since clips with tweenRotation off still
            // move the object.
            rotationWeight += w;
        }
    }
    // With a current x of 4 and one clip from 0 to 10, halfway along at weight 0.5, this gives 2.5
    // + 4 * 0.5 = 4.5. An axis no clip has touched has weight 0 and keeps its current value.
    moved->SetPosition(blended + d * (glm::vec3(1.0f) - weights));
    // The pose kept for the unweighted share joins on the same side as the blend, so q and -q cannot cancel.
    const glm::quat kept = glm::dot(rotation, q) < 0 ? -q : q;
    const glm::quat sum = AddQuaternions(rotation, ScaleQuaternion(kept, 1.0f - rotationWeight));
    // When the parts nearly cancel there is no meaningful direction left, so the rotation stays as
    // it was.
    if (QuaternionMagnitude(sum) > 1e-6f) moved->SetRotation(sum);
    // Set after the loop so that the first update can record a starting pose for more than one
    // clip.
    m_FirstFrameHappened = true;
}

glm::quat YarvTransformTweenMixer::AddQuaternions(const glm::quat& a, const glm::quat& b) {
    // The glm constructor takes w first, then x, y and z; another order would scramble the
    // rotation.
    return glm::quat(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
}
glm::quat YarvTransformTweenMixer::ScaleQuaternion(const glm::quat& q, float m) {
    return glm::quat(q.w * m, q.x * m, q.y * m, q.z * m);
}
float YarvTransformTweenMixer::QuaternionMagnitude(const glm::quat& q) {
    return std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
}
glm::quat YarvTransformTweenMixer::NormalizeQuaternion(const glm::quat& q) {
    const float m = QuaternionMagnitude(q);
    // Guards the division below, which would fill the quaternion with invalid numbers.
    if (m == 0) {
        engine::Log::Warning("Cannot normalize a quaternion with zero magnitude.");
        return glm::quat(1, 0, 0, 0);
    }
    return ScaleQuaternion(q, 1.0f / m);
}

engine::Playable YarvTransformTweenTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                           int inputCount) const {
    // The moved object is picked once, when the mixer is built. If that finds nothing, OnUpdate
    // returns without doing anything.
    return CreateMixer<YarvTransformTweenMixer>(
        graph, inputCount, [&](YarvTransformTweenMixer& m) { m.target = Pick(targetSelect, PlayerOfGraph(graph)); });
}

void RegisterTransformTweenTrack(engine::TimelineTypeRegistry& types) {
    using namespace trackfields;
    using D = YarvTransformTweenData;
    types.AddTrack<YarvTransformTweenTrack>("YarvTransformTweenTrack")
        .Field("targetSelect",
               Nested<engine::TrackAsset>(&YarvTransformTweenTrack::targetSelect, TargetSelectMembers()));
    types.AddClip<YarvTransformTweenClip>("YarvTransformTweenClip")
        .Field("startSelect", Nested<engine::ClipAsset>(&YarvTransformTweenClip::startSelect, TargetSelectMembers()))
        .Field("endSelect", Nested<engine::ClipAsset>(&YarvTransformTweenClip::endSelect, TargetSelectMembers()));
    // The locations, starting pose and built-in curves are not registered, because the clip, the
    // mixer and the constructor fill them at run time.
    types.AddBehaviour<D>("YarvTransformTweenData")
        .Field("constraintPosX", &D::constraintPosX)
        .Field("constraintPosY", &D::constraintPosY)
        .Field("constraintPosZ", &D::constraintPosZ)
        .Field("tweenRotation", &D::tweenRotation)
        .Field("tweenType", &D::tweenType)
        .Field("customCurve", Curve<engine::PlayableBehaviour>(&D::customCurve));
}

}  // namespace YarvTimeline
