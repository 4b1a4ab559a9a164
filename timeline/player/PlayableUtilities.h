#pragma once
// Small playable helpers: an animation-clip playable for an animator's state, a sound played into an audio
// source through a graph of its own, and the authoring tool's audio preview built on it.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/playables/Playable.h"

namespace engine {
class Animator;
class AudioClip;
}  // namespace engine

namespace YarvTimeline {

// A playable with its output in one graph; released items wait for DestroyPlayables.
class FlexPlayableUtility {
public:
    explicit FlexPlayableUtility(engine::PlayableGraph* graph) : Graph(graph) {}

    // Both stored; the playable's time reaches its inputs, and it becomes the output's source.
    void Setup(engine::PlayableOutput* output, engine::Playable playable);
    // The current playable and output move to the released sets; the fields become the null items.
    void Release();
    // Destroys, while the graph is valid, the released outputs and then the released playables; the sets
    // are emptied either way. The current playable and output stay.
    void DestroyPlayables();

    engine::PlayableOutput* Output = nullptr;
    engine::Playable Playable;
    engine::PlayableGraph* Graph = nullptr;

private:
    std::vector<engine::Playable> _playables;
    std::vector<engine::PlayableOutput*> _playableOutputs;
};

struct PlayableUtilities {
    // A playable of the clip TmlAniUtils finds for the state; a clip playable without a clip when none.
    static engine::Playable CreateAniClip(engine::PlayableGraph& graph, const engine::Animator* animator,
                                          std::string_view stateName);
    // An audio output named after the clip, playing into the source, fed by a playable of the clip.
    static FlexPlayableUtility CreateAudio(engine::PlayableGraph& graph, engine::AudioClip* clip,
                                           engine::AudioSource* audioSource, bool loop);
};

// The authoring tool's preview of a sound at a time of the timeline.
class EditorAudioPreview {
public:
    // Made on first use: "EditorAudioSource", hidden and never saved, not playing by itself.
    engine::AudioSource* AudioSource();
    void Begin(engine::PlayableGraph* graph, engine::AudioClip* clip);
    // Follows the time only while YarvTimelineUtils::playAduio is set.
    void UpdateTime(double time);
    void End();

    const FlexPlayableUtility* flex() const { return _flex.get(); }

private:
    std::unique_ptr<FlexPlayableUtility> _flex;
    engine::Handle<engine::AudioSource> _audioSource;
};

}  // namespace YarvTimeline
