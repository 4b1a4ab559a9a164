/*
 * Factories that fill in a clip or mixer behaviour and hand it to the graph, whose node then owns
 * it. The fields are set before the move because CreatePlayable already runs OnPlayableCreate.
 */
#include "engine/playables/ClipPlayables.h"

#include <memory>

namespace engine {

Playable AnimationClipPlayable::Create(PlayableGraph& graph, AnimationClip* clip) {
    auto behaviour = std::make_unique<AnimationClipPlayable>();
    behaviour->clip = Handle<AnimationClip>(clip);
    Playable playable = graph.CreatePlayable(std::move(behaviour), 0);
    // Without a clip the duration stays at the node's initial 0.
    if (clip) playable.SetDuration(clip->length);
    return playable;
}

Playable AnimationMixerPlayable::Create(PlayableGraph& graph, int inputCount, bool normalizeWeights) {
    auto behaviour = std::make_unique<AnimationMixerPlayable>();
    behaviour->normalizeWeights = normalizeWeights;
    return graph.CreatePlayable(std::move(behaviour), inputCount);
}

Playable AudioClipPlayable::Create(PlayableGraph& graph, AudioClip* clip, bool looping) {
    auto behaviour = std::make_unique<AudioClipPlayable>();
    behaviour->clip = Handle<AudioClip>(clip);
    behaviour->looped = looping;
    Playable playable = graph.CreatePlayable(std::move(behaviour), 0);
    if (clip) playable.SetDuration(clip->length());
    return playable;
}

}  // namespace engine
