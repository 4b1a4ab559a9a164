/*
 * Shakes the picture by adding a noise stage to each live virtual camera while a clip is active.
 * Entering a clip adds stages to the cameras in use, the brain's activation callback adds one to a
 * camera that comes in later, and each update writes the gains to all of them. Leaving destroys
 * the stages. The list of stages and currentData are the state shared between these steps, and a
 * null currentData means no shake is running.
 */
#include "tracks/frame/CameraShake.h"

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

namespace {

engine::CameraBrain* ModuleBrain() {
    ICameraModule* module = YarvTimelineCtrl::cameraModule();
    return module ? module->GetBrain() : nullptr;
}

}  // namespace

engine::Playable YarvCameraShakeClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvCameraShakeData>(graph, *this);
}

// The handle tests false both when no brain was found and when the brain has since been destroyed;
// either case is logged.
bool YarvCameraShakeMixer::IsValid() {
    if (brain) return true;
    engine::Log::ErrorF("[YarvCameraShake] can not find the camera brain (player {})",
                        timelineCtrl ? timelineCtrl->sceneObject()->name() : std::string("none"));
    return false;
}

void YarvCameraShakeMixer::OnInit() {
    // Listening starts at set-up, but OnCameraActivated ignores activations until a clip has set
    // currentData.
    brain = engine::Handle<engine::CameraBrain>(ModuleBrain());
    if (!IsValid()) return;
    brain->AddActivated(this, [this](engine::VirtualCameraBase* incoming, engine::VirtualCameraBase* outgoing) {
        OnCameraActivated(incoming, outgoing);
    });
}

void YarvCameraShakeMixer::AddNoise(engine::VirtualCameraBase* camera) {
    // Only a concrete virtual camera has a pipeline to carry the stage.
    auto* vcam = dynamic_cast<engine::VirtualCamera*>(camera);
    if (!vcam || !currentData) return;
    // The stage is kept by handle, so one that goes away with its camera is skipped by later
    // updates and by the clean-up.
    engine::MultiChannelNoise* stage = vcam->AddNoise();
    stage->m_NoiseProfile = currentData->noiseProfile;
    shakeCompList.emplace_back(stage);
}

void YarvCameraShakeMixer::OnEnterClip(engine::Playable clip) {
    // The brain is taken again: the one seen at set-up may have gone with a scene.
    engine::CameraBrain* now = ModuleBrain();
    if (now != brain.Get()) {
        // The old brain, if still alive, must drop this listener, or cameras it activates would go
        // on receiving stages.
        if (engine::CameraBrain* old = brain.Get()) old->RemoveActivated(this);
        brain = engine::Handle<engine::CameraBrain>(now);
        if (now)
            now->AddActivated(this, [this](engine::VirtualCameraBase* incoming, engine::VirtualCameraBase* outgoing) {
                OnCameraActivated(incoming, outgoing);
            });
    }
    // From here brain and now are the same object, so this test also covers the uses of now below.
    if (!IsValid()) return;
    auto* data = clip.GetBehaviourAs<YarvCameraShakeData>();
    if (!data) return;
    // The stages take the entered clip's profile.
    currentData = data;
    // During a blend both cameras contribute to the picture, so both get a stage; with only one
    // the shake would fade in or out with the blend.
    if (now->IsBlending()) {
        AddNoise(now->ActiveBlend.CamA.Get());
        AddNoise(now->ActiveBlend.CamB.Get());
    } else {
        AddNoise(now->ActiveVirtualCamera());
    }
}

void YarvCameraShakeMixer::OnCameraActivated(engine::VirtualCameraBase* incoming, engine::VirtualCameraBase*) {
    if (currentData) AddNoise(incoming);
}

void YarvCameraShakeMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (!currentData) return;
    for (const engine::Playable& clip : currentPlayables) {
        // Only the clip entered last drives the stages; another active clip would overwrite its
        // gains.
        if (clip.GetBehaviourAs<YarvCameraShakeData>() != currentData) continue;
        const double duration = clip.GetDuration();
        const float n = duration > 0 ? static_cast<float>(clip.GetTime() / duration) : 0.0f;
        // Halfway through the clip n is 0.5; a curve value of 0.6 there with amplitudeValue 2
        // gives a gain of 1.2. Frequency is worked out the same way.
        const float amplitude = currentData->amplitudeCurve.Evaluate(n) * currentData->amplitudeValue;
        const float frequency = currentData->frequencyCurve.Evaluate(n) * currentData->frequencyValue;
        for (const auto& handle : shakeCompList)
            if (engine::MultiChannelNoise* stage = handle.Get()) {
                stage->m_AmplitudeGain = amplitude;
                stage->m_FrequencyGain = frequency;
            }
    }
}

// The stages live on cameras that outlast the clip, so they are removed here at once. Clearing
// currentData keeps later activations from adding new ones.
void YarvCameraShakeMixer::OnLeaveClip(engine::Playable) {
    for (const auto& handle : shakeCompList)
        if (engine::MultiChannelNoise* stage = handle.Get()) engine::DestroyImmediate(stage);
    shakeCompList.clear();
    currentData = nullptr;
}

void YarvCameraShakeMixer::OnMixerDestroy() {
    // The callback captures this mixer, so it must be gone from the brain before the mixer is.
    if (engine::CameraBrain* b = brain.Get()) b->RemoveActivated(this);
}

engine::Playable YarvCameraShakeTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                        int inputCount) const {
    return CreateMixer<YarvCameraShakeMixer>(graph, inputCount, [](YarvCameraShakeMixer&) {});
}

void RegisterCameraShakeTrack(engine::TimelineTypeRegistry& types) {
    using D = YarvCameraShakeData;
    using B = engine::PlayableBehaviour;
    types.AddTrack<YarvCameraShakeTrack>("YarvCameraShakeTrack");
    types.AddClip<YarvCameraShakeClip>("YarvCameraShakeClip");
    types.AddBehaviour<D>("YarvCameraShakeData")
        .Field("amplitudeValue", &D::amplitudeValue)
        .Field("amplitudeCurve", FieldOf<B>(&D::amplitudeCurve, CurveValue()))
        .Field("frequencyValue", &D::frequencyValue)
        .Field("frequencyCurve", FieldOf<B>(&D::frequencyCurve, CurveValue()));
}

}  // namespace YarvTimeline
