/*
 * Keeps a sound source's play state and moves its position each frame, then publishes sources and
 * clips to Lua. Position is held in seconds; the sample calls convert it through the clip's
 * frequency. Update moves it only while isPlaying() holds, so pausing keeps the place and Stop or
 * a new clip rewinds it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/time/Time.h"

namespace engine {

void AudioSource::SetClip(AudioClip* clip) {
    clip_ = clip;
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

// NaN is tested first because clamp would let it through.
void AudioSource::SetVolume(float v) { volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

void AudioSource::SetOutput(AudioMixer* mixer, const AudioMixerGroup* group) {
    // Mixer and group are set together; if either is null, both are cleared.
    mixer_ = group ? mixer : nullptr;
    group_ = mixer ? group : nullptr;
}

void AudioSource::Play() {
    // A call without a clip still counts, but starts nothing, even if a clip is set later. The
    // position is kept, so Play goes on from a paused or set time.
    ++plays_;
    paused_ = false;
    playing_ = clip_ != nullptr;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::SetTime(float seconds) {
    AudioClip* c = clip_.Get();
    time_ = c && std::isfinite(seconds) ? std::clamp(seconds, 0.0f, c->length()) : 0.0f;
}

int32_t AudioSource::timeSamples() const {
    AudioClip* c = clip_.Get();
    if (!c) return 0;
    // The small slack keeps a position set in samples reading back as the same sample.
    return std::min(c->samples(), static_cast<int32_t>(std::floor(static_cast<double>(time_) * c->frequency() + 1e-3)));
}

void AudioSource::SetTimeSamples(int32_t samples) {
    AudioClip* c = clip_.Get();
    if (!c || c->frequency() <= 0) {
        time_ = 0;
        return;
    }
    // Clamped before dividing: at 44100 Hz, sample 22050 becomes 0.5 s.
    time_ = static_cast<float>(std::clamp(samples, 0, c->samples())) / static_cast<float>(c->frequency());
}

void AudioSource::Update() {
    if (!isPlaying()) return;
    AudioClip* c = clip_.Get();
    const float length = c->length();
    // A negative pitch counts as 0, so the position stands still and never runs backwards.
    time_ += Time::unscaledDeltaTime() * std::max(pitch, 0.0f);
    if (time_ < length) return;
    if (loop && length > 0) {
        // Keeps the overshoot, so loops don't drift: 2.1 s in a 2 s clip goes on from 0.1 s. The
        // length test above avoids a remainder by zero.
        time_ = std::fmod(time_, length);
    } else {
        playing_ = false;
        time_ = 0;
    }
}

}  // namespace engine

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(AudioSource) {
    using engine::AudioSource;
    engine::LuaClass<AudioSource>("AudioSource")
        .Property("clip", &AudioSource::clip, &AudioSource::SetClip)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Property("time", &AudioSource::time, &AudioSource::SetTime)
        .Property("timeSamples", &AudioSource::timeSamples, &AudioSource::SetTimeSamples)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Method("Play", &AudioSource::Play)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Method("Stop", &AudioSource::Stop);
    engine::LuaClass<engine::AudioClip>("AudioClip")
        .Property("length", &engine::AudioClip::length)
        .Property("samples", &engine::AudioClip::samples)
        .Property("frequency", &engine::AudioClip::frequency);
}
