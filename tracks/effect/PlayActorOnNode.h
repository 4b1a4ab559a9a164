#pragma once
// The play-actor-on-node track: for the time of a clip an extra actor (a summoned unit, a prop with an
// animator) stands at an actor node, optionally attached to it and on another render layer, and plays one
// of its animation states in step with the clip, so that scrubbing the timeline scrubs the animation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/playables/Playable.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvTimeline {

class IRes;

class YarvPlayActorOnNodeData : public YarvDataBase {
public:
    YarvPlayActorOnNodeData() = default;
    YarvPlayActorOnNodeData(const YarvPlayActorOnNodeData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvPlayActorOnNodeData>(*this);
    }

    std::string Prefab;
    std::string Layer;
    YarvTimeline::TargetSelect TargetSelect;
    bool UseActorAsNode = false;
    int32_t PositionNode = 0;
    glm::vec3 LocalPos{0.0f};
    glm::vec3 LocalRot{0.0f};
    bool FollowNode = false;
    bool IsResetScale = false;
    glm::vec3 ScaleFactor{1.0f};
    std::string AniStateName;
    int32_t DynamicActorIdx = -1;
};

// Its data is the clip's template; the template's actor is preloaded with the play.
class YarvPlayActorOnNodeClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    std::string GetPrefabName() const override;
    // The animation may start inside its state.
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::ClipIn; }
};

class YarvPlayActorOnNodeMixer : public YarvStateMixer {
public:
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

    engine::SceneObject* spawned() const;
    // The private graph the state's clip plays in (none before the first frame).
    engine::PlayableGraph* graph() const { return _graph.get(); }
    engine::Playable clipPlayable() const { return _clipPlayable; }

private:
    std::shared_ptr<IRes> _res;
    std::unique_ptr<engine::PlayableGraph> _graph;
    engine::Playable _clipPlayable;
    engine::PlayableOutput* _output = nullptr;
    glm::vec3 _originScale{1.0f};
    engine::Playable _curClipPlayable;
    std::optional<std::string> _srcLayer;
    // Whether this clip's actor holds its dynamic-actor index (a taken index publishes nothing).
    bool _published = false;
    int32_t _publishedIdx = -1;
};

class YarvPlayActorOnNodeTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterPlayActorTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
