#pragma once
// The segment track: its clips mark the segments of a timeline, and leaving one (also when the play
// stops inside it) tells the player the director's time.

#include <memory>
#include <string>

#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class YarvSegmentData : public YarvDataBase {
public:
    YarvSegmentData() = default;
    YarvSegmentData(const YarvSegmentData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvSegmentData>(*this);
    }
    // Not read at run time.
    double time = 0;
};

class YarvSegmentClip : public YarvClipBase {
public:
    // An authoring note.
    std::string text = "Clip片段的长度就表示，分段的长度";
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvSegmentMixer : public YarvStateMixer {
public:
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvSegmentTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterSegmentTrack(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
