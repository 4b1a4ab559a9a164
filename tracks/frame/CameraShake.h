#pragma once
// The camera shake track: for the span of a clip every virtual camera the game's brain shows (the live one,
// both ends of a running blend, any that goes live meanwhile) carries a noise stage whose gains follow the
// clip's curves. The clip entered last owns the shake; leaving any clip ends all shaking of the track.

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/maths/Curve.h"
#include "engine/render/VirtualCameras.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class YarvCameraShakeData : public YarvDataBase {
public:
    YarvCameraShakeData() = default;
    YarvCameraShakeData(const YarvCameraShakeData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvCameraShakeData>(*this);
    }

    std::shared_ptr<const engine::NoiseSettings> noiseProfile;
    float amplitudeValue = 1.0f;
    engine::AnimationCurve amplitudeCurve = engine::AnimationCurve::Linear(0, 1, 1, 1);
    float frequencyValue = 1.0f;
    engine::AnimationCurve frequencyCurve = engine::AnimationCurve::Linear(0, 1, 1, 1);
};

class YarvCameraShakeClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvCameraShakeMixer : public YarvStateMixer {
public:
    YarvCameraShakeMixer() { shakeCompList.reserve(2); }

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

    const std::vector<engine::Handle<engine::MultiChannelNoise>>& stages() const { return shakeCompList; }

private:
    // Logs the missing brain, naming the player.
    bool IsValid();
    void AddNoise(engine::VirtualCameraBase* camera);
    void OnCameraActivated(engine::VirtualCameraBase* incoming, engine::VirtualCameraBase* outgoing);

    std::vector<engine::Handle<engine::MultiChannelNoise>> shakeCompList;
    engine::Handle<engine::CameraBrain> brain;
    const YarvCameraShakeData* currentData = nullptr;
};

class YarvCameraShakeTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterCameraShakeTrack(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
