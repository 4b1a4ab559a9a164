#pragma once
// Sound sources and listeners. Nothing is heard: a source keeps what it was asked to play and moves its
// play position on the frame clock (real time times pitch), stopping at the clip's end unless it loops.

#include <cstdint>
#include <memory>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource : public Component {
public:
    AudioClip* clip() const { return clip_.Get(); }
    void SetClip(AudioClip* clip);

    float volume() const { return volume_; }
    void SetVolume(float v);  // clamped to [0, 1]
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    // Silences the source without changing its volume.
    bool mute = false;

    // Spatial settings.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float spatialBlend = 0.0f;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    // Output group: a group of a loaded mixer, or none.
    void SetOutput(AudioMixer* mixer, const AudioMixerGroup* group);
    const AudioMixerGroup* outputAudioMixerGroup() const { return mixer_ ? group_ : nullptr; }
    AudioMixer* outputMixer() const { return group_ ? mixer_.Get() : nullptr; }

    bool isPlaying() const { return playing_ && !paused_ && clip_; }
    bool isPaused() const { return paused_; }
    void Play();
    void Pause();
    void UnPause();
    void Stop();

    // Play position, in seconds and in samples of the clip (both 0 without one).
    float time() const { return time_; }
    void SetTime(float seconds);
    int32_t timeSamples() const;
    void SetTimeSamples(int32_t samples);

    // What was asked of it: the number of Play calls since it was made.
    int32_t playCount() const { return plays_; }

    void Update() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<AudioSource>(*this); }

private:
    Handle<AudioClip> clip_;
    Handle<AudioMixer> mixer_;
    const AudioMixerGroup* group_ = nullptr;
    float volume_ = 1.0f;
    float time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    int32_t plays_ = 0;
};

// Hears for the world; only the enabled flag matters here.
class AudioListener : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<AudioListener>(*this); }
};

}  // namespace engine
