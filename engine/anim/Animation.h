#pragma once
// The legacy clip animation: named states, each playing one clip at its own speed. Nothing is sampled;
// the states keep what the game sets on them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"

namespace engine {

struct AnimationState {
    std::string name;
    Handle<AnimationClip> clip;
    float speed = 1.0f;
    float time = 0.0f;
};

class Animation : public Component {
public:
    // Adds a state named `name` playing the clip; a name already used replaces that state's clip.
    AnimationState& AddClip(AnimationClip* clip, std::string name);
    // The state of that name, or none.
    AnimationState* operator[](std::string_view name);
    std::vector<AnimationState>& states() { return states_; }
    const std::vector<AnimationState>& states() const { return states_; }
    int GetClipCount() const { return static_cast<int>(states_.size()); }

    // Plays the first state (the default clip) from its current time; it stops by itself once its time
    // passes the clip's length. Nothing without a state.
    void Play();
    void Stop() { playing_ = -1; }
    // Every state's time back to 0.
    void Rewind();
    bool isPlaying() const { return playing_ >= 0; }
    // Advances the playing state by the scaled frame time and its speed.
    void Update() override;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Animation>(*this); }

private:
    std::vector<AnimationState> states_;
    int playing_ = -1;
};

}  // namespace engine
