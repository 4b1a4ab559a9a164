#pragma once
// Playables that play one clip: an animation clip or a sound clip (looping or not), and the mixer that
// weighs animation playables. Nothing is sampled or heard; they hold their clip for whoever drives the
// graph. A sound plays into an output whose target is the audio source; animations play into an output
// whose target is the animator (a graph of an animator's own, beside its controller's states).

#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/playables/Playable.h"

namespace engine {

class AnimationClipPlayable final : public CopyableBehaviour<AnimationClipPlayable> {
public:
    Handle<AnimationClip> clip;
    double speed = 1.0;
    static AnimationClipPlayable* Of(Playable playable) { return playable.GetBehaviourAs<AnimationClipPlayable>(); }
    // A playable of the clip (none: a clip playable without a clip).
    static Playable Create(PlayableGraph& graph, AnimationClip* clip);
};

// Mixes its inputs by their weights, normalised to a sum of 1 when `normalizeWeights` is set; with a speed
// and a play state of its own, which the graph's driver reads.
class AnimationMixerPlayable final : public CopyableBehaviour<AnimationMixerPlayable> {
public:
    bool normalizeWeights = true;
    double speed = 1.0;
    PlayState playState = PlayState::Playing;
    static Playable Create(PlayableGraph& graph, int inputCount = 0, bool normalizeWeights = true);
    static AnimationMixerPlayable* Of(Playable playable) { return playable.GetBehaviourAs<AnimationMixerPlayable>(); }
};

class AudioClipPlayable final : public CopyableBehaviour<AudioClipPlayable> {
public:
    Handle<AudioClip> clip;
    bool looped = false;
    static Playable Create(PlayableGraph& graph, AudioClip* clip, bool looping);
    static AudioClipPlayable* Of(Playable playable) { return playable.GetBehaviourAs<AudioClipPlayable>(); }
};

}  // namespace engine
