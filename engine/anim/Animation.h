#pragma once
// The legacy clip animation: named states, each playing one clip at its own speed, time, wrap mode and
// layer. Playing states advance with the frame clock and fire their clips' events; nothing is blended:
// cross-fades are recorded and take the state in at once.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/maths/Curve.h"

namespace engine {

enum class PlayMode : int32_t { StopSameLayer = 0, StopAll = 4 };
enum class QueueMode : int32_t { CompleteOthers = 0, PlayNow = 2 };

struct AnimationState {
    std::string name;
    Handle<AnimationClip> clip;
    float speed = 1.0f;
    float time = 0.0f;
    WrapMode wrapMode = WrapMode::Default;
    int layer = 0;
    bool enabled = false;  // playing
    float weight = 0.0f;

    float length() const { return clip ? clip->length : 0.0f; }
    // Time as a share of the length (0 for a clip of no length).
    float normalizedTime() const { return length() > 0.0f ? time / length() : 0.0f; }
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

    // The wrap mode of states left at Default.
    WrapMode wrapMode = WrapMode::Default;

    // False for a state that does not exist. Playing stops the other states of its layer (or all).
    bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    void CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
    // Takes the state in once every other playing state has ended (or now, with PlayNow).
    void CrossFadeQueued(std::string_view name, float fadeLength = 0.3f, QueueMode queue = QueueMode::CompleteOthers,
                         PlayMode mode = PlayMode::StopSameLayer);
    // Plays the first state (the default clip) from its current time; nothing without a state.
    void Play();
    void Stop();
    void Stop(std::string_view name);
    void Rewind(std::string_view name);
    // Every state's time back to 0.
    void Rewind();
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

    struct CrossFadeRecord {
        std::string name;
        float fadeLength = 0.0f;
        bool queued = false;
    };
    const std::vector<CrossFadeRecord>& crossFades() const { return crossFades_; }
    void ClearCrossFades() { crossFades_.clear(); }
    size_t queuedCount() const { return queued_.size(); }

    // Moves the playing states by `deltaTime` seconds (times each one's speed), as a frame does.
    void Step(float deltaTime);
    void Update() override;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Animation>(*this); }

private:
    struct Queued {
        std::string name;
        float fadeLength;
        PlayMode mode;
    };
    void StartState(AnimationState& state, PlayMode mode);
    WrapMode EffectiveWrap(const AnimationState& state) const;

    std::vector<AnimationState> states_;
    std::vector<CrossFadeRecord> crossFades_;
    std::vector<Queued> queued_;
};

// Poses `target` at `time` seconds of the clip. Nothing is posed headless: the sample is recorded.
struct AnimationSample {
    Handle<SceneObject> target;
    std::string clip;
    float time = 0.0f;
};
void SampleAnimation(const AnimationClip& clip, SceneObject* target, float time);
std::vector<AnimationSample>& AnimationSamples();

}  // namespace engine
