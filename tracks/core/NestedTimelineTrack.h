#pragma once
// The nested-timeline track plays a child timeline inside each clip: entering spawns the child's template
// through the player's loader under the player, hands it the parent's actors and starts its director by
// hand; every frame the child's time is the clip's local time; leaving stops the child and gives it back.
//
// The track-event track sends its clips' values on the player's track event bus every frame a clip is
// entered (other tracks listen under the name, e.g. "AnimatorSpeed").

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/timeline/PlayableDirector.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class YarvNestedTimelineData : public YarvDataBase {
public:
    YarvNestedTimelineData() = default;
    YarvNestedTimelineData(const YarvNestedTimelineData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvNestedTimelineData>(*this);
    }
    // The child's template, by the name the player's loader knows it under.
    std::string timelinePrototype;
    bool inheritFromParent = true;
    std::shared_ptr<IRes> runtimeRes;
    engine::Handle<engine::PlayableDirector> director;
    bool isValid = false;
};

class YarvNestedTimelineClip : public YarvClipBase {
public:
    std::string timelinePrototype;
    bool inheritFromParent = true;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    // The player preloads the child's template before the play.
    std::string GetPrefabName() const override { return timelinePrototype; }
};

class YarvNestedTimelineMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    bool CheckValid(YarvNestedTimelineData& data);
    void InitializeAndPlaySubTimeline(YarvNestedTimelineData& data);
};

class YarvNestedTimelineTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

class YarvTrackEventData : public YarvDataBase {
public:
    YarvTrackEventData() = default;
    YarvTrackEventData(const YarvTrackEventData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvTrackEventData>(*this);
    }
    std::string type;
    float Speed = 1.0f;
};

class YarvTrackEventClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvTrackEventMixer : public YarvStateMixer {
public:
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
};

class YarvTrackEventTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterNestedTimelineTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
