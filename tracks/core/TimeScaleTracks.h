#pragma once
// Tracks that set the game's time scale on every processed frame: by a curve over each clip's normalised
// time (YarvTimeScale) or by a constant rate per clip (YarvTimeScaleV2). Overlapping clips blend by their
// weights, the remaining weight at the neutral scale 1. A paused timeline and a destroyed mixer set 1.

#include <memory>

#include "engine/maths/Curve.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class YarvTimeScaleData : public YarvDataBase {
public:
    YarvTimeScaleData();
    YarvTimeScaleData(const YarvTimeScaleData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvTimeScaleData>(*this);
    }
    // Multiplier over the clip's normalised time.
    engine::AnimationCurve curve;
};

class YarvTimeScaleClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvTimeScaleMixer : public YarvMixerBase {
public:
    float trackTimeScale = 1;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnPause(bool isPause) override;
    void OnDestroy() override;
};

class YarvTimeScaleTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

class YarvTimeScaleV2Data : public YarvDataBase {
public:
    YarvTimeScaleV2Data() = default;
    YarvTimeScaleV2Data(const YarvTimeScaleV2Data&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvTimeScaleV2Data>(*this);
    }
    float targetScaleRate = 1;
};

class YarvTimeScaleV2Clip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvTimeScaleV2Mixer : public YarvMixerBase {
public:
    float _trackScale = 1;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnPause(bool isPause) override;
    void OnDestroy() override;
};

class YarvTimeScaleV2Track : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterTimeScaleTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
