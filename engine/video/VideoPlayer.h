#pragma once
// The engine's video player. Nothing is decoded: the clip, or the file at the address, holds a video
// record (VideoFacts) that gives the length and the frame rate, and the play position moves on the frame
// clock (real time times the playback speed). Preparing finishes on a later frame, or fails with a message
// when the source has no readable video. Every event is raised from the player's own Update, never inside
// the call that caused it, and only while the player is enabled on an active object.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class VideoSource : int32_t { VideoClip = 0, Url = 1 };
// Where the video's sound goes: nowhere, to audio sources the player feeds, or straight out per track.
enum class VideoAudioOutputMode : int32_t { None = 0, AudioSource = 1, Direct = 2 };

class VideoPlayer : public Component {
public:
    VideoPlayer() = default;

    // ---- settings ----
    bool playOnAwake = true;
    // While set, the clock waits for the first frame: the frame a play starts with is shown before time moves.
    bool waitForFirstFrame = true;
    bool isLooping = false;
    float targetCameraAlpha = 1.0f;
    // Played with the clip source. Another clip drops what was prepared and stops the play.
    Handle<VideoClip> clip;

    VideoSource source() const { return source_; }
    // A new source or address drops what was prepared and stops the play.
    void SetSource(VideoSource source);
    const std::string& url() const { return url_; }
    void SetUrl(std::string url);

    float playbackSpeed() const { return playbackSpeed_; }
    void SetPlaybackSpeed(float speed);  // negative and NaN speeds are 0
    RenderTexture* targetTexture() const { return targetTexture_.Get(); }
    void SetTargetTexture(RenderTexture* texture) { targetTexture_ = texture; }
    // The texture showing the current frame: the target texture once a frame was drawn into it.
    Texture* texture() const { return frame_ >= 0 ? targetTexture_.Get() : nullptr; }

    // Direct audio output, per track (1 until set).
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioVolume(uint16_t track, float volume);  // clamped to [0, 1]
    // Direct audio output, per track (not muted until set).
    bool GetDirectAudioMute(uint16_t track) const;
    void SetDirectAudioMute(uint16_t track, bool mute);
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;
    // The source that plays a track in AudioSource mode; none until set.
    AudioSource* GetTargetAudioSource(uint16_t track) const;
    void SetTargetAudioSource(uint16_t track, AudioSource* source);

    // ---- playback ----
    bool isPrepared() const { return state_ == State::Prepared && !ClipChanged(); }
    // A play was asked for and is neither paused nor over; it may still be preparing.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // Starts preparing the source; a prepared player reports completion again on the next frame.
    void Prepare();
    // Plays from the current time, preparing first when needed.
    void Play();
    void Pause();
    // Ends the play, lets go of what was prepared and sets the time back to 0.
    void Stop();

    double time() const { return time_; }
    void SetTime(double seconds);  // clamped to the video's length; ignored before preparation
    // The frame shown, -1 before the first one of a play.
    int64_t frame() const { return frame_; }
    uint64_t frameCount() const { return isPrepared() ? facts_.frameCount() : 0; }
    double frameRate() const { return isPrepared() ? facts_.frameRate : 0; }
    double length() const { return isPrepared() ? facts_.length : 0; }

    // ---- events ----
    UiEvent<VideoPlayer*> prepareCompleted;
    UiEvent<VideoPlayer*> started;
    UiEvent<VideoPlayer*> loopPointReached;
    UiEvent<VideoPlayer*, const std::string&> errorReceived;

    // What was asked of it: Play calls since it was made.
    int32_t playCount() const { return plays_; }

    void OnEnable() override;
    void OnDisable() override { Stop(); }
    void Update() override;
    // The settings, the source and the target, not the play or the listeners.
    std::unique_ptr<Component> Clone() const override;

private:
    enum class State { Idle, Preparing, Prepared, Failed };

    void Reset();
    bool ClipChanged() const {
        return source_ == VideoSource::VideoClip && state_ != State::Idle && clip != preparedClip_;
    }
    void DropChangedClip();
    void FinishPreparing();
    void ShowFrame();

    VideoSource source_ = VideoSource::VideoClip;
    std::string url_;
    Handle<VideoClip> preparedClip_;
    Handle<RenderTexture> targetTexture_;
    float playbackSpeed_ = 1.0f;
    std::map<uint16_t, float> directVolumes_;
    std::map<uint16_t, bool> directMutes_;
    std::map<uint16_t, Handle<AudioSource>> targetSources_;

    State state_ = State::Idle;
    VideoFacts facts_;
    int64_t prepareFrame_ = 0;
    bool reportPrepared_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool startPending_ = false;
    double time_ = 0;
    int64_t frame_ = -1;
    int32_t plays_ = 0;
};

}  // namespace engine
