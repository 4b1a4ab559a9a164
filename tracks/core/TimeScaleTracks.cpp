/*
 * Two mixers each work out one time scale per processed frame from their clips and write it to the
 * game runtime. The first evaluates a curve per clip, the second takes a constant rate, and both
 * fill the weight the clips leave free with scale 1. Each mixer remembers its last result, because
 * pausing overwrites the runtime's scale and resuming has to put it back. The scale belongs to the
 * whole game, so with several such mixers running the last write counts.
 */
#include "tracks/core/TimeScaleTracks.h"

#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

namespace {
// Without a runtime the request is dropped.
void SetScale(float scale) {
    if (IGameRuntime* runtime = YarvTimelineCtrl::gameRuntime()) runtime->SetTimeScale(scale);
}
// Pause and resume hand the scale back and forth only on a track that has clips.
void PauseScale(YarvMixerBase& mixer, bool isPause, float lastScale) {
    if (mixer.mixerPlayable().GetInputCount() == 0) return;
    SetScale(isPause ? 1.0f : lastScale);
}
}  // namespace

// The default curve is flat at 1, so an unedited clip leaves the game's speed alone.
YarvTimeScaleData::YarvTimeScaleData() : curve(std::vector<engine::Keyframe>{{0.0f, 1.0f}, {1.0f, 1.0f}}) {}

engine::Playable YarvTimeScaleClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvTimeScaleData>(graph, *this);
}

void YarvTimeScaleMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    // Writing here while paused would overwrite the 1 that OnPause has set.
    if (IsPaused) return;
    float sum = 0, totalWeight = 0;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        engine::Playable input = MixerPlayable.GetInput(i);
        const auto* data = input.GetBehaviourAs<YarvTimeScaleData>();
        const float w = MixerPlayable.GetInputWeight(i);
        const auto t = static_cast<float>(input.GetTime());
        const auto d = static_cast<float>(input.GetDuration());
        // The curve is read at the played fraction: 1 second into a 4 second clip reads it at
        // 0.25. Missing data or a duration of zero counts as 1, avoiding the division.
        const float m = data && d > 0 ? data->curve.Evaluate(t / d) : 1.0f;
        sum += m * w;
        totalWeight += w;
    }
    // One clip with multiplier 0.5 at weight 0.4 gives 0.2 + 0.6 = 0.8; with no active clip the
    // result is 1.
    trackTimeScale = sum + (1 - totalWeight);
    SetScale(trackTimeScale);
}

void YarvTimeScaleMixer::OnPause(bool isPause) { PauseScale(*this, isPause, trackTimeScale); }
// Without this reset the last scale would outlive the timeline.
void YarvTimeScaleMixer::OnDestroy() { SetScale(1); }

engine::Playable YarvTimeScaleTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                      int inputCount) const {
    return CreateMixer<YarvTimeScaleMixer>(graph, inputCount, [](YarvTimeScaleMixer&) {});
}

engine::Playable YarvTimeScaleV2Clip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvTimeScaleV2Data>(graph, *this);
}

void YarvTimeScaleV2Mixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    if (IsPaused) return;
    const std::vector<engine::Playable>* clips = allPlayables();
    // With no clip list nothing is written, and the last scale stays in force.
    if (!clips) return;
    // The blend results are held by BlendHelper and not by this mixer, so they are read between
    // Calculate and Clear.
    const float totalWeight = BlendHelper::Calculate(MixerPlayable, *clips);
    float sum = 0;
    for (const auto& [data, weight] : BlendHelper::Weights())
        if (const auto* d = dynamic_cast<const YarvTimeScaleV2Data*>(data)) sum += d->targetScaleRate * weight;
    BlendHelper::Clear();
    _trackScale = 1 - totalWeight + sum;
    SetScale(_trackScale);
}

void YarvTimeScaleV2Mixer::OnPause(bool isPause) { PauseScale(*this, isPause, _trackScale); }
void YarvTimeScaleV2Mixer::OnDestroy() { SetScale(1); }

engine::Playable YarvTimeScaleV2Track::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                        int inputCount) const {
    return CreateMixer<YarvTimeScaleV2Mixer>(graph, inputCount, [](YarvTimeScaleV2Mixer&) {});
}

void RegisterTimeScaleTracks(engine::TimelineTypeRegistry& types) {
    types.AddTrack<YarvTimeScaleTrack>("YarvTimeScaleTrack");
    types.AddClip<YarvTimeScaleClip>("YarvTimeScaleClip");
    types.AddBehaviour<YarvTimeScaleData>("YarvTimeScaleData")
        .Field("curve", FieldOf<engine::PlayableBehaviour>(&YarvTimeScaleData::curve, CurveValue()));
    types.AddTrack<YarvTimeScaleV2Track>("YarvTimeScaleV2Track");
    types.AddClip<YarvTimeScaleV2Clip>("YarvTimeScaleV2Clip");
    types.AddBehaviour<YarvTimeScaleV2Data>("YarvTimeScaleV2Data")
        .Field("targetScaleRate", &YarvTimeScaleV2Data::targetScaleRate);
}

}  // namespace YarvTimeline
