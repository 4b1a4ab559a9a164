/*
 * Plays a video as a clock over its length, frame rate and frame count: time and frame number
 * advance and events are raised, but no picture is decoded here. Prepare merely records the
 * request; an Update in a later frame reads the source and ends in Prepared or Failed. Play and
 * Pause request preparing themselves when it is needed, and the clock starts in an Update that
 * finds the player prepared. Changing what is being played returns the player to Idle. The last
 * part exposes the player and its clips to Lua.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/io/Files.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// Addresses are file paths, with or without the file scheme.
std::string PathOf(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    return url.rfind(scheme, 0) == 0 ? url.substr(scheme.size()) : url;
}

}  // namespace

void VideoPlayer::SetSource(VideoSource source) {
    if (source == source_) return;
    source_ = source;
    Reset();
}

void VideoPlayer::SetUrl(std::string url) {
    if (url == url_) return;
    url_ = std::move(url);
    // While a clip is the source, a new address is just remembered and the playback goes on
    // undisturbed.
    if (source_ == VideoSource::Url) Reset();
}

// NaN and negative speeds become 0, which holds the time still; playback never runs backwards.
void VideoPlayer::SetPlaybackSpeed(float speed) { playbackSpeed_ = std::isnan(speed) ? 0.0f : std::max(speed, 0.0f); }

float VideoPlayer::GetDirectAudioVolume(uint16_t track) const {
    auto it = directVolumes_.find(track);
    // A track that was never set plays at full volume. The lookup uses find so that asking does
    // not add an entry.
    return it == directVolumes_.end() ? 1.0f : it->second;
}

void VideoPlayer::SetDirectAudioVolume(uint16_t track, float volume) {
    directVolumes_[track] = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

bool VideoPlayer::GetDirectAudioMute(uint16_t track) const {
    auto it = directMutes_.find(track);
    return it != directMutes_.end() && it->second;
}

void VideoPlayer::SetDirectAudioMute(uint16_t track, bool mute) { directMutes_[track] = mute; }

AudioSource* VideoPlayer::GetTargetAudioSource(uint16_t track) const {
    auto it = targetSources_.find(track);
    return it == targetSources_.end() ? nullptr : it->second.Get();
}

void VideoPlayer::SetTargetAudioSource(uint16_t track, AudioSource* source) {
    targetSources_[track] = Handle<AudioSource>(source);
}

// Clears the playback but not the settings, and raises no event. A frame of -1 means that none has
// been shown yet, which SetTime relies on.
void VideoPlayer::Reset() {
    state_ = State::Idle;
    reportPrepared_ = false;
    playing_ = false;
    paused_ = false;
    startPending_ = false;
    time_ = 0;
    frame_ = -1;
}

void VideoPlayer::DropChangedClip() {
    // The clip is a plain field that code and scripts assign directly, so no setter can react to a
    // new one. Prepare, Play, Pause and Update therefore begin with this check.
    if (ClipChanged()) Reset();
}

void VideoPlayer::Prepare() {
    DropChangedClip();
    if (state_ == State::Preparing) return;
    if (state_ == State::Prepared) {
        // The report is left to the next Update, so the event is never raised from inside this
        // call; several calls before that Update give one report. Idle and Failed go on below and
        // prepare anew.
        reportPrepared_ = true;
        return;
    }
    state_ = State::Preparing;
    preparedClip_ = clip;
    // Update waits for a frame number above this one, so a caller can still add its listeners
    // after Prepare in the same frame.
    prepareFrame_ = Time::frameCount();
}

void VideoPlayer::Play() {
    // Must come before the flags are set, since a reset afterwards would clear them again.
    DropChangedClip();
    ++plays_;
    if (!playing_) {
        // playing_ stays true during a pause, so playing on after one keeps the time and does not
        // ask for the started event again.
        startPending_ = true;
        // A play that ran to its end starts again from the beginning.
        if (state_ == State::Prepared && time_ >= facts_.length) time_ = 0;
    }
    playing_ = true;
    paused_ = false;
    if (state_ != State::Prepared) Prepare();
}

void VideoPlayer::Pause() {
    DropChangedClip();
    if (!playing_ && state_ != State::Prepared) Prepare();
    playing_ = true;
    paused_ = true;
}

void VideoPlayer::Stop() { Reset(); }

void VideoPlayer::SetTime(double seconds) {
    if (!isPrepared()) return;
    // For a length of 10, the value 12 becomes 10 and -3 becomes 0; NaN and infinities go to the
    // beginning.
    time_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, facts_.length) : 0.0;
    // Before the first frame is shown only the time is stored, and the start of playback then
    // shows the frame that belongs to it.
    if (frame_ >= 0) ShowFrame();
}

void VideoPlayer::OnEnable() {
    if (playOnAwake) Play();
}

void VideoPlayer::FinishPreparing() {
    // Each path below leaves either facts or an error text, and the missing facts alone decide
    // that preparing failed.
    std::optional<VideoFacts> facts;
    std::string error;
    if (source_ == VideoSource::VideoClip) {
        if (!clip)
            error = "VideoPlayer has no video clip to prepare";
        else if (!(facts = clip->facts()))
            error = "Unsupported video clip: " + clip->name();
    } else {
        const std::string path = PathOf(url_);
        if (path.empty()) {
            error = "VideoPlayer has no URL to prepare";
        } else if (!Files::FileExists(path)) {
            error = "Cannot read file " + url_;
        } else {
            try {
                std::string bytes = Files::ReadAllBytes(path);
                facts = VideoFacts::Read(std::vector<uint8_t>(bytes.begin(), bytes.end()));
                if (!facts) error = "Unsupported file format: " + url_;
            } catch (const std::exception& e) {
                error = "Cannot read file " + url_ + ": " + e.what();
            }
        }
    }
    if (!facts) {
        state_ = State::Failed;
        playing_ = false;
        paused_ = false;
        startPending_ = false;
        // Raised after the state is settled, so a listener may choose another source and call Play
        // from here.
        errorReceived.Invoke(this, error);
        return;
    }
    facts_ = *facts;
    state_ = State::Prepared;
    time_ = std::min(time_, facts_.length);
    prepareCompleted.Invoke(this);
}

void VideoPlayer::ShowFrame() {
    if (RenderTexture* target = targetTexture_.Get()) target->Create();
    const int64_t last = std::max<int64_t>(static_cast<int64_t>(facts_.frameCount()) - 1, 0);
    // The small addition makes up for rounding: 0.29 s at 100 frames per second computes to just
    // under 29 and would otherwise give frame 28. The clamp handles the very end, where 2 s at 30
    // frames per second gives 60 although the last of 60 frames is 59.
    frame_ = std::clamp<int64_t>(static_cast<int64_t>(std::floor(time_ * facts_.frameRate + 1e-6)), 0, last);
}

void VideoPlayer::Update() {
    DropChangedClip();
    if (state_ == State::Preparing && Time::frameCount() > prepareFrame_) FinishPreparing();
    // Tested again because preparing may just have failed, or a listener of prepareCompleted may
    // have stopped the player.
    if (state_ != State::Prepared) return;
    if (reportPrepared_) {
        // Cleared before the event, so that a listener calling Prepare again gets another report
        // in the next Update.
        reportPrepared_ = false;
        prepareCompleted.Invoke(this);
    }
    if (!isPlaying()) return;
    bool advance = true;
    if (startPending_) {
        startPending_ = false;
        // With waitForFirstFrame this Update only shows the first frame and the clock starts with
        // the next one; without it this frame's time is added at once.
        advance = !waitForFirstFrame;
        ShowFrame();
        started.Invoke(this);
        // A listener of started may have paused or stopped the player.
        if (!isPlaying()) return;
    }
    if (!advance) return;
    // Unscaled time is used, so slowing or stopping the game's time scale leaves the video
    // running.
    time_ += static_cast<double>(Time::unscaledDeltaTime()) * playbackSpeed_;
    if (time_ < facts_.length) {
        ShowFrame();
        return;
    }
    if (isLooping && facts_.length > 0) {
        // The overshoot is carried into the next round: at a length of 10, 10.3 becomes 0.3. The
        // remainder also covers a step longer than the whole video, as 25 becomes 5.
        time_ = std::fmod(time_, facts_.length);
    } else {
        // Resting exactly at the length is what lets Play recognise a finished video and start it
        // over.
        time_ = facts_.length;
        playing_ = false;
    }
    ShowFrame();
    // Raised last, so a listener can call Play to start again. It comes once per Update, even if a
    // long step passed the end several times.
    loopPointReached.Invoke(this);
}

std::unique_ptr<Component> VideoPlayer::Clone() const {
    // Settings are copied one by one into a new player, so the copy starts idle at time 0 and
    // without the original's listeners. A setting added to the class has to be added here as well.
    auto copy = std::make_unique<VideoPlayer>();
    copy->playOnAwake = playOnAwake;
    copy->waitForFirstFrame = waitForFirstFrame;
    copy->isLooping = isLooping;
    copy->targetCameraAlpha = targetCameraAlpha;
    copy->source_ = source_;
    copy->url_ = url_;
    copy->clip = clip;
    copy->targetTexture_ = targetTexture_;
    copy->playbackSpeed_ = playbackSpeed_;
    copy->directVolumes_ = directVolumes_;
    copy->directMutes_ = directMutes_;
    copy->audioOutputMode = audioOutputMode;
    return copy;
}

}  // namespace engine

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(VideoPlayer) {
    using engine::VideoPlayer;
    // Properties given without a setter can only be read from scripts. Those with one go through
    // the same checks as calls from C++, such as the limits on time and speed.
    engine::LuaClass<VideoPlayer>("VideoPlayer")
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("waitForFirstFrame", &VideoPlayer::waitForFirstFrame)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("targetCameraAlpha", &VideoPlayer::targetCameraAlpha)
        .Property(
            "url", [](VideoPlayer& p) { return p.url(); }, [](VideoPlayer& p, std::string url) { p.SetUrl(url); })
        .Field("clip", &VideoPlayer::clip)
        .Property("playbackSpeed", &VideoPlayer::playbackSpeed, &VideoPlayer::SetPlaybackSpeed)
        .Property("targetTexture", &VideoPlayer::targetTexture, &VideoPlayer::SetTargetTexture)
        .Property("texture", &VideoPlayer::texture)
        .Property("isPrepared", &VideoPlayer::isPrepared)
        .Property("isPlaying", &VideoPlayer::isPlaying)
        .Property("isPaused", &VideoPlayer::isPaused)
        .Property("time", &VideoPlayer::time, &VideoPlayer::SetTime)
        .Property("frame", &VideoPlayer::frame)
        .Property("frameCount", &VideoPlayer::frameCount)
        .Property("frameRate", &VideoPlayer::frameRate)
        .Property("length", &VideoPlayer::length)
        .Method("GetDirectAudioVolume", &VideoPlayer::GetDirectAudioVolume)
        .Method("SetDirectAudioVolume", &VideoPlayer::SetDirectAudioVolume)
        .Method("GetDirectAudioMute", &VideoPlayer::GetDirectAudioMute)
        .Method("SetDirectAudioMute", &VideoPlayer::SetDirectAudioMute)
        .Method("GetTargetAudioSource", &VideoPlayer::GetTargetAudioSource)
        .Method("SetTargetAudioSource", &VideoPlayer::SetTargetAudioSource)
        .Method("Prepare", &VideoPlayer::Prepare)
        .Method("Play", &VideoPlayer::Play)
        .Method("Pause", &VideoPlayer::Pause)
        .Method("Stop", &VideoPlayer::Stop);
    // A clip whose facts are unavailable reports a length and frame rate of 0 instead of raising
    // an error in the script.
    engine::LuaClass<engine::VideoClip>("VideoClip")
        .Property("length", [](const engine::VideoClip& c) { return c.facts() ? c.facts()->length : 0.0; })
        .Property("frameRate", [](const engine::VideoClip& c) { return c.facts() ? c.facts()->frameRate : 0.0; })
        .Property("audioTrackCount", [](const engine::VideoClip& c) { return c.audioTrackCount(); });
}
