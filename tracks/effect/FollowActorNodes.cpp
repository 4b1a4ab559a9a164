/*
 * Spawns one object from a template when a clip starts and keeps it joined to two actor nodes
 * until the clip ends. CreatePlayable hands the template name to the clip's data, and OnEnterClip
 * finds both nodes, spawns the object and may publish it as a dynamic actor. OnMixerUpdate then
 * reads the node positions anew on each call and either stretches the object between them or moves
 * the ends of its line. The mixer holds one spawned object at a time, and OnLeaveClip releases it
 * and empties the state for the next clip.
 */
#include "tracks/effect/FollowActorNodes.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/Motion.h"
#include "engine/render/LineRenderer.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"
#include "tracks/effect/DynamicActors.h"

namespace YarvTimeline {

engine::Playable FollowActorNodesClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    // The template name is stored on the clip, while the mixer sees only the behaviour data, so it
    // is copied across here. Without the copy OnEnterClip would find the data's own Prefab value
    // and could spawn nothing from the clip's.
    engine::Playable playable = CreateDataPlayable<FollowActorNodesData>(graph, *this);
    playable.GetBehaviourAs<FollowActorNodesData>()->Prefab = Prefab;
    return playable;
}

engine::SceneObject* FollowActorNodesMixer::spawned() const { return _res ? _res->SceneObject() : nullptr; }

namespace {

// Gives null both when the selection finds no actor and when the actor has no such node, so the
// caller needs one check per end.
engine::Transform* NodeOf(const TargetSelect& select, int32_t node, YarvTimelineCtrl* ctrl) {
    IActor* actor = YarvTimelineUtils::GetActor(select, ctrl);
    engine::SceneObject* root = actor ? actor->GetRoot(node) : nullptr;
    return root ? root->transform() : nullptr;
}

}  // namespace

void FollowActorNodesMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<FollowActorNodesData>();
    YarvTimelineCtrl* ctrl = timelineCtrl;
    if (!data || !ctrl) return;
    // Set before the checks below, so _data alone does not mean that something was spawned.
    // OnMixerUpdate tests the object and both nodes as well.
    _data = data;
    engine::Transform* head = NodeOf(data->HeadActor, data->HeadNode, ctrl);
    engine::Transform* tail = NodeOf(data->TailActor, data->TailNode, ctrl);
    IResLoader* loader = ctrl->resLoader();
    if (!head || !tail || !loader || data->Prefab.empty()) return;
    _head = engine::Handle<engine::Transform>(head);
    _tail = engine::Handle<engine::Transform>(tail);
    _res = loader->Generate(data->Prefab, head->position(), glm::quat(1, 0, 0, 0));
    engine::SceneObject* object = spawned();
    if (!object) return;
    // The object spawns at the head but is then put at the world origin without rotation. Scale
    // mode places it again at the next update, while line mode leaves it here and moves only the
    // line's points.
    object->transform()->SetPosition(glm::vec3(0.0f));
    object->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    _lineRenderer = engine::Handle<engine::LineRenderer>(object->GetComponent<engine::LineRenderer>());
    // An index of 0 or below, such as the default -1, publishes nothing. The result is kept so
    // that OnLeaveClip withdraws only an index that this object really took.
    _published =
        data->DynamicActorIdx > 0 && PublishDynamicActor(ctrl, data->DynamicActorIdx, object, "FollowActorNodes");
}

void FollowActorNodesMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    engine::SceneObject* object = spawned();
    // The nodes are held as handles and fetched on each call. If one goes away during the clip,
    // the object stays as it was last placed.
    engine::Transform* head = _head.Get();
    engine::Transform* tail = _tail.Get();
    if (!object || !head || !tail || !_data) return;
    const glm::vec3 from = head->position();
    const glm::vec3 to = tail->position();
    if (_data->CtrlMode == FollowActorNodesData::Mode::Scale) {
        const float length = glm::length(to - from);
        // A non-positive size or coincident nodes have no stretch or facing: the last ones stay.
        if (_data->StandSize <= 0 || length <= 0) return;
        // The object is centred between the nodes with its z axis along the connection, and only z
        // is scaled. StandSize is the object's length at scale 1: with nodes 6 apart and a
        // StandSize of 2, it sits 3 from each and gets a z scale of 3, while x and y keep their
        // values.
        engine::Transform* t = object->transform();
        t->SetPosition((from + to) * 0.5f);
        t->SetRotation(engine::Motion::LookRotation(to - from));
        glm::vec3 scale = t->localScale();
        scale.z = length / _data->StandSize;
        t->SetLocalScale(scale);
    } else if (engine::LineRenderer* line = _lineRenderer.Get(); line && line->positionCount() > 0) {
        // Only the first and last points are written, so points between them keep their positions.
        // A line with a single point ends up at the tail, since both calls then write index 0.
        line->SetPosition(0, from);
        line->SetPosition(line->positionCount() - 1, to);
    }
}

void FollowActorNodesMixer::OnLeaveClip(engine::Playable clip) {
    // Fetched before the release because spawned() reads _res, which is null afterwards, and the
    // unpublish call needs the object. _data must likewise stay set until its index has been used.
    engine::SceneObject* object = spawned();
    if (_res) _res->Release();
    _res = nullptr;
    if (_published && _data && timelineCtrl) UnpublishDynamicActor(timelineCtrl, _data->DynamicActorIdx, object);
    _published = false;
    _data = nullptr;
    _lineRenderer = {};
    _head = {};
    _tail = {};
}

engine::Playable FollowActorNodesTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                         int inputCount) const {
    return CreateMixer<FollowActorNodesMixer>(graph, inputCount, [](FollowActorNodesMixer&) {});
}

void RegisterFollowTracks(engine::TimelineTypeRegistry& types) {
    using D = engine::PlayableBehaviour;
    using F = FollowActorNodesData;
    types.AddTrack<FollowActorNodesTrack>("FollowActorNodesTrack");
    types.AddClip<FollowActorNodesClip>("FollowActorNodesClip")
        .Field("Prefab", &FollowActorNodesClip::Prefab)
        .Field("EditorPrefab", &FollowActorNodesClip::EditorPrefab);
    // Prefab is not registered here although the data has such a field, because CreatePlayable
    // fills it from the clip.
    types.AddBehaviour<F>("FollowActorNodesData")
        .Field("HeadActor", RecordOf<D>(&F::HeadActor, TargetSelectMembers()))
        .Field("HeadNode", &F::HeadNode)
        .Field("TailActor", RecordOf<D>(&F::TailActor, TargetSelectMembers()))
        .Field("TailNode", &F::TailNode)
        .Field("CtrlMode", &F::CtrlMode)
        .Field("StandSize", &F::StandSize)
        .Field("DynamicActorIdx", &F::DynamicActorIdx);
}

}  // namespace YarvTimeline
