/*
 * Builds clip and audio playables in a caller's graph and ties a playable to its output.
 * CreateAudio returns such a pair as a FlexPlayableUtility, and EditorAudioPreview holds one
 * between Begin and End while UpdateTime moves its time. Release only queues the current pair;
 * DestroyPlayables works on what is queued.
 */
#include "timeline/player/PlayableUtilities.h"

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/playables/ClipPlayables.h"
#include "timeline/player/TmlAniUtils.h"
#include "timeline/player/YarvTimelineUtils.h"

namespace YarvTimeline {

// Overwrites the stored pair without queueing it, so an earlier pair needs Release first if
// DestroyPlayables is to reach it.
void FlexPlayableUtility::Setup(engine::PlayableOutput* output, engine::Playable playable) {
    Output = output;
    Playable = playable;
    if (Playable.IsValid()) Playable.SetPropagateSetTime(true);
    if (Output) Output->SetSourcePlayable(Playable);
}

// Null items are not queued, so a second Release in a row adds nothing.
void FlexPlayableUtility::Release() {
    if (Playable.IsValid()) _playables.push_back(Playable);
    if (Output) _playableOutputs.push_back(Output);
    Playable = engine::Playable::Null();
    Output = nullptr;
}

void FlexPlayableUtility::DestroyPlayables() {
    // Without a valid graph the queued entries are dropped untouched, as there is no graph left to
    // destroy them through.
    if (Graph && Graph->IsValid()) {
        for (engine::PlayableOutput* output : _playableOutputs) Graph->DestroyOutput(*output);
        for (const engine::Playable& playable : _playables)
            if (playable.IsValid()) Graph->DestroyPlayable(playable);
    }
    _playableOutputs.clear();
    _playables.clear();
}

engine::Playable PlayableUtilities::CreateAniClip(engine::PlayableGraph& graph, const engine::Animator* animator,
                                                  std::string_view stateName) {
    return engine::AnimationClipPlayable::Create(graph, TmlAniUtils::FindAnimationClip(animator, stateName));
}

FlexPlayableUtility PlayableUtilities::CreateAudio(engine::PlayableGraph& graph, engine::AudioClip* clip,
                                                   engine::AudioSource* audioSource, bool loop) {
    FlexPlayableUtility flex(&graph);
    // A null clip gives the output an empty name and is still handed on to the playable.
    engine::PlayableOutput& output = graph.CreateOutput(clip ? clip->name() : std::string(), audioSource);
    flex.Setup(&output, engine::AudioClipPlayable::Create(graph, clip, loop));
    return flex;
}

engine::AudioSource* EditorAudioPreview::AudioSource() {
    // The handle is tested on each call, so a new source is made after End has reset it.
    if (!_audioSource) {
        engine::SceneObject* object = engine::SceneObject::Create("EditorAudioSource");
        object->SetHideFlags(engine::HideFlags::HideAndDontSave);
        auto* source = object->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        _audioSource = engine::Handle<engine::AudioSource>(source);
    }
    return _audioSource.Get();
}

void EditorAudioPreview::Begin(engine::PlayableGraph* graph, engine::AudioClip* clip) {
    // A clip here is its length record: there is no sample data to load first.
    if (!clip || !graph) return;
    // During a running preview only the clip is swapped. The pair stays in the graph given to the
    // first Begin, and a different graph argument has no effect until End.
    if (_flex) {
        if (auto* playing = engine::AudioClipPlayable::Of(_flex->Playable))
            playing->clip = engine::Handle<engine::AudioClip>(clip);
        return;
    }
    _flex = std::make_unique<FlexPlayableUtility>(PlayableUtilities::CreateAudio(*graph, clip, AudioSource(), false));
}

void EditorAudioPreview::UpdateTime(double time) {
    if (YarvTimelineUtils::playAduio && _flex && _flex->Playable.IsValid()) _flex->Playable.SetTime(time);
}

void EditorAudioPreview::End() {
    if (!_flex) return;
    _flex->DestroyPlayables();
    _flex.reset();
    // The object was created only to carry this source, so the whole object goes.
    if (engine::AudioSource* source = _audioSource.Get()) engine::DestroyImmediate(source->sceneObject());
    _audioSource = {};
}

}  // namespace YarvTimeline
