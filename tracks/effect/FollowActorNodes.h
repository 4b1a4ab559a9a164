#pragma once
// The follow-actor-nodes track: for the time of a clip one object (a beam, a chain) connects two actor nodes,
// as a line through their positions or stretched between them, optionally published as a dynamic actor of
// the play so that later tracks can select it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvTimeline {

class IRes;

class FollowActorNodesData : public YarvDataBase {
public:
    enum class Mode : int32_t { LineRenderer = 0, Scale = 1 };

    FollowActorNodesData() = default;
    FollowActorNodesData(const FollowActorNodesData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<FollowActorNodesData>(*this);
    }

    std::string Prefab;
    TargetSelect HeadActor;
    int32_t HeadNode = 0;
    TargetSelect TailActor;
    int32_t TailNode = 0;
    Mode CtrlMode = Mode::LineRenderer;
    float StandSize = 1.0f;
    int32_t DynamicActorIdx = -1;
};

class FollowActorNodesClip : public YarvClipBase {
public:
    std::string Prefab;
    std::string EditorPrefab;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    std::string GetPrefabName() const override { return Prefab; }
};

class FollowActorNodesMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

    engine::SceneObject* spawned() const;

private:
    std::shared_ptr<IRes> _res;
    engine::Handle<engine::LineRenderer> _lineRenderer;
    engine::Handle<engine::Transform> _head;
    engine::Handle<engine::Transform> _tail;
    FollowActorNodesData* _data = nullptr;
    // Whether this clip's object holds its dynamic-actor index (a taken index publishes nothing).
    bool _published = false;
};

class FollowActorNodesTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterFollowTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
