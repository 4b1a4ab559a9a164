#pragma once
// Playables that play one clip: an animation clip or a sound clip (looping or not). Nothing is sampled or
// heard; they hold their clip for whoever drives the graph. A sound plays into an output whose target is
// the audio source.

#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/playables/Playable.h"

namespace engine {

class AnimationClipPlayable final : public CopyableBehaviour<AnimationClipPlayable> {
public:
    Handle<AnimationClip> clip;
    // A playable of the clip (none: a clip playable without a clip).
    static Playable Create(PlayableGraph& graph, AnimationClip* clip);
};

class AudioClipPlayable final : public CopyableBehaviour<AudioClipPlayable> {
public:
    Handle<AudioClip> clip;
    bool looped = false;
    static Playable Create(PlayableGraph& graph, AudioClip* clip, bool looping);
    static AudioClipPlayable* Of(Playable playable) { return playable.GetBehaviourAs<AudioClipPlayable>(); }
};

}  // namespace engine
