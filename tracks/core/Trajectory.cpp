/*
 * Spawns an effect when a clip is entered, places it on the line between two actors and, for
 * flying modes, moves it every update until the clip is left. OnEnterClip does the setup in a
 * fixed order: pick a path, find the start, generate the effect, find the end, then fit rotation,
 * beam length and path to that line. OnMixerUpdate turns clip time into a distance and hands it to
 * LinearMotion or PathMotion. The end points and the effect live in the clip's data, while the
 * path pick, path scale and owner's force live on the mixer, which OnLeaveClip partly resets.
 */
#include "tracks/core/Trajectory.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/maths/Motion.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/PlayEffectController.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/TimelineMonoBase.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "timeline/player/YarvTmlPool.h"
#include "tracks/core/TrackHelpers.h"

namespace YarvTimeline {

namespace {

using Mode = TrajectoryMode;

// Falls back from the requested node to the actor's own object, and to the world origin when there
// is neither. The actor itself must not be null.
glm::vec3 NodePosition(IActor* actor, int32_t node) {
    engine::SceneObject* at = actor->GetRoot(node);
    if (!at) at = actor->sceneObject();
    return at ? at->transform()->position() : glm::vec3(0.0f);
}

IActor* ActorOf(const TargetSelect& select, YarvTimelineCtrl* ctrl) {
    engine::SceneObject* picked = ctrl ? YarvTimelineUtils::GetTarget(select, ctrl) : nullptr;
    return picked ? ctrl->GetActor(picked) : nullptr;
}

// Vectors no longer than 0.00001 become zero, which avoids dividing by a length near zero.
glm::vec3 NormalizedOrZero(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 0.00001f ? v / length : glm::vec3(0.0f);
}

// The effect can be released or destroyed while the clip still holds its resource, so code that
// touches the object on later frames asks here first.
engine::SceneObject* Instance(const YarvTrajectoryData& data) {
    if (!data.res || data.res->isReleased()) return nullptr;
    engine::SceneObject* instance = data.res->SceneObject();
    return instance && !instance->IsDestroyed() ? instance : nullptr;
}

}  // namespace

// The two modes left out are the beams, which InitRes stretches once and OnMixerUpdate then skips.
bool YarvTrajectoryData::isFlying() const {
    return Mode == Mode::FLY_TO_TARGET || Mode == Mode::FLY_TO_TARGET_FORMATION_CENTER ||
           Mode == Mode::FLY_FORMATION_CENTER_TO_TARGET ||
           Mode == Mode::FLY_FORMATION_CENTER_TO_TARGET_FORMATION_CENTER;
}

engine::Playable YarvTrajectoryClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const {
    engine::Playable playable = YarvClipBase::CreatePlayable(graph, owner);
    // The clip stores only names. They are passed to the playable's data here because resolving
    // the path parent needs the graph.
    if (auto* data = playable.GetBehaviourAs<YarvTrajectoryData>()) {
        data->EffectTemplate = GetRealPrefab();
        data->PathParent = engine::Handle<engine::SceneObject>(ResolveReference(graph, pathParent));
    }
    return playable;
}

// ---- mixer ----

std::mt19937& YarvTrajectoryMixer::Random() {
    // Seeded once, on first use; later calls continue the same sequence.
    static std::mt19937 random{std::random_device{}()};
    return random;
}

// Offsets are authored for force 1, and force 0 is treated alike. For another force x and z change
// sign, a half turn about the vertical axis: (1, 2, 3) becomes (-1, 2, -3).
glm::vec3 YarvTrajectoryMixer::FixedOffset(const glm::vec3& offset, int32_t forceId) {
    const float s = forceId == 0 || forceId == 1 ? 1.0f : -1.0f;
    return {s * offset.x, offset.y, s * offset.z};
}

// Reads ownerForceId, so the caller must set that first. Beams start at the flyer's node just as
// the modes flying from the actor do; without a formation a centre counts as the origin.
glm::vec3 YarvTrajectoryMixer::GetStartPosition(const YarvTrajectoryData& data, IActor* flyer) const {
    glm::vec3 base(0.0f);
    IFormation* formation = YarvTimelineCtrl::formation();
    if (data.Mode == Mode::FLY_FORMATION_CENTER_TO_TARGET ||
        data.Mode == Mode::FLY_FORMATION_CENTER_TO_TARGET_FORMATION_CENTER)
        base = formation ? formation->GetFormationCenterPos(ownerForceId) : glm::vec3(0.0f);
    else
        base = NodePosition(flyer, data.SelfNode);
    return base + FixedOffset(data.startOffset, ownerForceId);
}

glm::vec3 YarvTrajectoryMixer::GetEndPosition(const YarvTrajectoryData& data, IActor* target) const {
    glm::vec3 base(0.0f);
    IFormation* formation = YarvTimelineCtrl::formation();
    switch (data.Mode) {
        case Mode::FLY_TO_TARGET:
        case Mode::POINT_TO_POINT:
        case Mode::FLY_FORMATION_CENTER_TO_TARGET: base = NodePosition(target, data.TargetNode); break;
        case Mode::FLY_TO_TARGET_FORMATION_CENTER:
        case Mode::POINT_TO_TARGET_FORMATION_CENTER:
        case Mode::FLY_FORMATION_CENTER_TO_TARGET_FORMATION_CENTER:
            // The centre is that of the target's force, yet the end offset below is mirrored by
            // the owner's force, so one authored offset keeps its sense relative to the attacking
            // side.
            base = formation ? formation->GetFormationCenterPos(target->forceId()) : glm::vec3(0.0f);
            break;
        default: return glm::vec3(0.0f);
    }
    return base + FixedOffset(data.endOffset, ownerForceId);
}

void YarvTrajectoryMixer::InitRes(YarvTrajectoryData& data) {
    engine::SceneObject* instance = Instance(data);
    // FLY_TO_TARGET keeps the rotation OnEnterClip gave it when aiming at the target's node.
    if (!instance || data.Mode == Mode::FLY_TO_TARGET) return;
    engine::Transform* t = instance->transform();
    const glm::vec3 line = data.EndPos - data.StartPos;
    t->SetRotation(engine::Motion::LookRotation(line));
    if (data.Mode == Mode::POINT_TO_POINT || data.Mode == Mode::POINT_TO_TARGET_FORMATION_CENTER) {
        // The beam is authored 10 units long along its local z at scale one.
        const glm::vec3 s = t->localScale();
        t->SetLocalScale({s.x, s.y, glm::length(line) / 10.0f});
    }
}

void YarvTrajectoryMixer::InitPath(YarvTrajectoryData& data) {
    TrajectoryPath* path = PickedPath(data);
    if (!path || path->m_Waypoints.empty()) return;
    engine::Transform* t = path->transform();
    // Rotation and scale left from an earlier flight would distort the measurement, so both are
    // reset before the waypoints are taken to world space. The position was already set by
    // OnEnterClip.
    t->SetRotation(glm::quat(1, 0, 0, 0));
    t->SetLocalScale(glm::vec3(1.0f));
    const glm::vec3 a = t->TransformPoint(path->m_Waypoints.front().position);
    const glm::vec3 b = t->TransformPoint(path->m_Waypoints.back().position);
    const float chord = glm::length(a - b);
    if (chord <= 0.00001f) {
        // A path that ends where it starts has no chord to fit; it is flown at its own size.
        TMLDebug::LogError(timelineCtrl, "YarvTrajectoryClip: the path's first and last waypoints coincide");
        pathScale = 1;
    } else {
        // Ratio of the real distance to the authored one: actors 30 apart and a chord of 12 give
        // 2.5. PathMotion applies it to positions; the path object itself stays at scale one.
        pathScale = glm::length(data.StartPos - data.EndPos) / chord;
    }
    // The transform has just been reset, so distances cached before that are dropped.
    path->InvalidateDistanceCache();
    const glm::vec3 u = NormalizedOrZero(b - a);
    const glm::vec3 v = NormalizedOrZero(data.EndPos - data.StartPos);
    // Read from right to left: the inverse turns the authored chord direction onto the forward
    // axis, then the other rotation turns that axis toward the end point. This holds because the
    // path's rotation was reset to identity above.
    t->SetRotation(engine::Motion::LookRotation(v) * glm::inverse(engine::Motion::LookRotation(u)));
}

TrajectoryPath* YarvTrajectoryMixer::PickedPath(const YarvTrajectoryData& data) const {
    // With no paths collected every index is out of range, so the result is null and the flight
    // goes straight. A path destroyed since it was collected also gives null.
    if (randomPathIdx < 0 || size_t(randomPathIdx) >= data.Path.size()) return nullptr;
    return data.Path[size_t(randomPathIdx)].Get();
}

void YarvTrajectoryMixer::LinearMotion(float distance, YarvTrajectoryData& data) {
    engine::SceneObject* instance = Instance(data);
    if (!instance) return;
    engine::Transform* t = instance->transform();
    // Follows the effect's own forward axis, so the rotation set at entry decides the course.
    // Working from StartPos each time, rather than adding steps, keeps the result independent of
    // frame rate.
    t->SetPosition(data.StartPos + t->forward() * distance);
}

void YarvTrajectoryMixer::PathMotion(float distance, YarvTrajectoryData& data) {
    engine::SceneObject* instance = Instance(data);
    TrajectoryPath* path = PickedPath(data);
    if (!instance || !path) return;
    // The distance is measured along the path at its authored size, matching the PathLength used
    // by OnMixerUpdate.
    const float n = path->ToNativePathUnits(distance, YarvPathBase::PositionUnits::Distance);
    const glm::vec3 p = path->EvaluatePosition(n);
    // Scales about the start point: with pathScale 2.5, a path point 4 units away from StartPos
    // puts the effect 10 units away.
    instance->transform()->SetPosition(data.StartPos + (p - data.StartPos) * pathScale);
    instance->transform()->SetRotation(path->EvaluateOrientation(n));
}

void YarvTrajectoryMixer::SetParticleTimeScale(bool unscaled) {
    engine::SceneObject* instance = effSceneobject.Get();
    // Returning before isUnScaleTime is stored means OnMixerUpdate tries again on later frames
    // until an effect exists.
    if (!instance) return;
    auto& particles = YarvTmlPool::Particles;
    instance->GetComponentsInChildren(particles);
    for (engine::ParticleSystem* system : particles) system->main.useUnscaledTime = unscaled;
    // The list is shared through the pool, so it is emptied after use rather than left holding
    // pointers to this effect's systems.
    particles.clear();
    isUnScaleTime = unscaled;
}

// Reports a missing path parent once for each clip concerned, which lets OnEnterClip give up on
// such a clip silently.
void YarvTrajectoryMixer::OnInit() {
    if (const auto* all = allPlayables())
        for (const engine::Playable& p : *all)
            if (auto* data = p.GetBehaviourAs<YarvTrajectoryData>(); data && data->UsePath && !data->PathParent)
                TMLDebug::LogError(timelineCtrl, "YarvTrajectoryClip面板中'路径配置父物体'未赋值！");
}

void YarvTrajectoryMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvTrajectoryData>();
    if (!data || !timelineCtrl) return;
    IActor* flyer = ActorOf(data->self, timelineCtrl);
    IActor* target = ActorOf(data->target, timelineCtrl);
    if (data->UsePath) {
        engine::SceneObject* parent = data->PathParent.Get();
        if (!parent) return;  // said at the first frame
        // The data may be entered more than once, so paths from the previous entry are dropped
        // before up to PathNum are collected anew.
        data->Path.clear();
        for (TrajectoryPath* path : parent->GetComponentsInChildren<TrajectoryPath>()) {
            if (int32_t(data->Path.size()) >= data->PathNum) break;
            data->Path.emplace_back(path);
        }
        // Fewer paths than asked for: the pick is among those found; none leaves the flight straight.
        if (!data->Path.empty())
            randomPathIdx = std::uniform_int_distribution<int32_t>(0, int32_t(data->Path.size()) - 1)(Random());
    }
    if (!flyer || !target) return;
    // Must come before the start and end positions, which mirror their offsets by this force.
    ownerForceId = flyer->forceId();
    data->StartPos = GetStartPosition(*data, flyer);
    if (data->UsePath) {
        // Paths are placed at the start point without its offset. For a start at (5, 0, 0) and an
        // unmirrored offset of (1, 0, 0), they go to (4, 0, 0).
        const glm::vec3 base = data->StartPos - FixedOffset(data->startOffset, ownerForceId);
        for (const auto& path : data->Path)
            if (TrajectoryPath* p = path.Get()) p->transform()->SetPosition(base);
    }
    IResLoader* loader = timelineCtrl->resLoader();
    data->res = loader ? loader->Generate(data->EffectTemplate, data->StartPos, glm::quat(1, 0, 0, 0)) : nullptr;
    engine::SceneObject* instance = data->res ? data->res->SceneObject() : nullptr;
    effSceneobject = engine::Handle<engine::SceneObject>(instance);
    if (!instance) {
        TMLDebug::LogError(timelineCtrl, "YarvTrajectoryClip: no effect named " + data->EffectTemplate);
        return;
    }
    engine::SceneObject* owner = timelineCtrl->ownerActor.Get();
    instance->transform()->SetLocalScale(data->IsScale && owner ? owner->transform()->localScale() : glm::vec3(1.0f));
    const glm::vec3 aim = NodePosition(target, data->TargetNode) - data->StartPos;
    // Compares the squared length, so a target within about 0.00001 units leaves the effect at its
    // spawn rotation instead of deriving one from a direction that is nearly zero.
    if (glm::dot(aim, aim) >= 1e-10f) instance->transform()->SetRotation(engine::Motion::LookRotation(aim));
    TimelineMonoBaseCtrl::OnTimelinePlay(instance, true);
    PlayEffectController::SetParticleTimeScale(instance, timelineCtrl->IsUnScaleTime);
    // Passes the clip's current time, which need not be zero at entry.
    PlayEffectController::Play(instance, true, float(clip.GetTime()));
    // InitRes and InitPath both read EndPos, so it has to be stored before either runs.
    data->EndPos = GetEndPosition(*data, target);
    InitRes(*data);
    if (data->UsePath) InitPath(*data);
}

void YarvTrajectoryMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (timelineCtrl && timelineCtrl->IsUnScaleTime != isUnScaleTime) SetParticleTimeScale(timelineCtrl->IsUnScaleTime);
    for (const engine::Playable& clip : currentPlayables) {
        auto* data = clip.GetBehaviourAs<YarvTrajectoryData>();
        if (!data || !data->isFlying()) continue;
        const float t = float(clip.GetTime());
        const float d = float(clip.GetDuration());
        TrajectoryPath* path = data->UsePath ? PickedPath(*data) : nullptr;
        // A path flight covers the path's authored length, not the scaled one, since PathMotion
        // scales only the resulting position.
        const float length = path ? path->PathLength() : glm::length(data->StartPos - data->EndPos);
        // DelayReleaseTime is cut from the end of the clip: a duration of 2 with a delay of 0.5
        // leaves 1.5 for the flight. Over a length of 30 without a curve, the effect has covered
        // 20 at time 1 and rests at 30 from 1.5 onward.
        const float flight = std::max(d - data->DelayReleaseTime, 0.0f);
        float distance = length;
        // When the delay uses up the whole clip there is nothing to divide by, and the effect
        // stands at the end at once. The straight case is capped at the length; a curve's value is
        // not, so one above 1 carries the effect past the end.
        if (flight > 0)
            distance =
                data->UseCurve ? length * data->Curve.Evaluate(t / flight) : std::min(length / flight * t, length);
        if (path)
            PathMotion(distance, *data);
        else
            LinearMotion(distance, *data);
    }
}

void YarvTrajectoryMixer::OnLeaveClip(engine::Playable clip) {
    // Zero makes FixedOffset leave offsets unmirrored until the next entry sets a force.
    ownerForceId = 0;
    auto* data = clip.GetBehaviourAs<YarvTrajectoryData>();
    if (!data || !data->res) return;
    // An effect released elsewhere is only forgotten here. Otherwise its components are told and
    // playback is stopped first, while the object still belongs to this clip.
    if (!data->res->isReleased()) {
        engine::SceneObject* instance = data->res->SceneObject();
        TimelineMonoBaseCtrl::OnTimelineRelease(instance);
        PlayEffectController::Play(instance, false, 0);
        data->res->Release();
    }
    data->res.reset();
    effSceneobject = {};
}

void YarvTrajectoryMixer::OnPause(bool isPause) {
    // Clips whose effect is gone or was not spawned are passed over.
    for (const engine::Playable& clip : currentPlayables)
        if (auto* data = clip.GetBehaviourAs<YarvTrajectoryData>())
            if (engine::SceneObject* instance = Instance(*data)) PlayEffectController::Pause(instance, isPause);
}

engine::Playable YarvTrajectoryTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                       int inputCount) const {
    return CreateMixer<YarvTrajectoryMixer>(graph, inputCount, [](YarvTrajectoryMixer&) {});
}

void RegisterTrajectoryTrack(engine::TimelineTypeRegistry& types) {
    using namespace trackfields;
    using D = YarvTrajectoryData;
    using B = engine::PlayableBehaviour;
    types.AddTrack<YarvTrajectoryTrack>("YarvTrajectoryTrack");
    types.AddClip<YarvTrajectoryClip>("YarvTrajectoryClip")
        .Field("realPrefab", &YarvTrajectoryClip::realPrefab)
        .Field("editorPrefab", &YarvTrajectoryClip::editorPrefab)
        .Field("pathParent", &YarvTrajectoryClip::pathParent);
    // Only authored fields are listed. The resource, end points, collected paths, effect name and
    // path parent are filled in by CreatePlayable and OnEnterClip.
    types.AddBehaviour<D>("YarvTrajectoryData")
        .Field("Mode", &D::Mode)
        .Field("self", Nested<B>(&D::self, TargetSelectMembers()))
        .Field("SelfNode", &D::SelfNode)
        .Field("target", Nested<B>(&D::target, TargetSelectMembers()))
        .Field("TargetNode", &D::TargetNode)
        .Field("DelayReleaseTime", &D::DelayReleaseTime)
        .Field("IsScale", &D::IsScale)
        .Field("PathNum", &D::PathNum)
        .Field("UsePath", &D::UsePath)
        .Field("startOffset", &D::startOffset)
        .Field("endOffset", &D::endOffset)
        .Field("UseCurve", &D::UseCurve)
        .Field("Curve", Curve<B>(&D::Curve));
}

}  // namespace YarvTimeline
