/*
 * Plays a clip through the player on the component's own object and passes its progress to script
 * functions. OnEnable hooks the player's start and end events, while Update copies the current
 * texture into the image and reports the frame number. The flags isPlaying and isPause gate Update
 * and are kept apart from the player's own state, so calls made directly on the player do not
 * change them.
 */
#include "audio/video/VideoPlayerCtrl.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace YarvGame::Audio {

engine::VideoPlayer* VideoPlayerCtrl::videoPlayer() {
    if (!m_VideoPlayer) m_VideoPlayer = sceneObject()->GetComponent<engine::VideoPlayer>();
    return m_VideoPlayer.Get();
}

void VideoPlayerCtrl::Start() {
    if (!rawImage) engine::Log::Error("rawImage=null,请设置对应的RawImage组件");
}

// isRegistered prevents a second pair of listeners. They capture a handle instead of this, so an
// event that arrives after the component is gone finds null and does nothing.
void VideoPlayerCtrl::OnEnable() {
    if (isRegistered) return;
    engine::VideoPlayer* player = videoPlayer();
    if (!player) return;
    engine::Handle<VideoPlayerCtrl> self(this);
    startedListener_ = player->started.AddListener([self](engine::VideoPlayer*) {
        if (VideoPlayerCtrl* c = self.Get(); c && c->startCallback) c->startCallback.CallLogged({});
    });
    endListener_ = player->loopPointReached.AddListener([self](engine::VideoPlayer*) {
        if (VideoPlayerCtrl* c = self.Get(); c && c->endCallback) c->endCallback.CallLogged({});
    });
    isRegistered = true;
}

// Uses the stored handle and not videoPlayer(), since listeners can only have been added to a
// player that was already looked up.
void VideoPlayerCtrl::OnDisable() {
    if (engine::VideoPlayer* player = m_VideoPlayer.Get()) {
        player->started.RemoveListener(startedListener_);
        player->loopPointReached.RemoveListener(endListener_);
    }
    startedListener_ = endListener_ = 0;
    isRegistered = false;
}

void VideoPlayerCtrl::Update() {
    if (!isPlaying || isPause) return;
    engine::VideoPlayer* player = videoPlayer();
    engine::RawImage* image = rawImage.Get();
    // A play still preparing has no frame to show or report yet.
    if (!player || !player->isPlaying() || !image || player->frame() < 0) return;
    image->texture = player->texture();
    if (updateCallback) updateCallback.CallLogged({static_cast<float>(player->frame())});
}

void VideoPlayerCtrl::Play() {
    // Set before the checks, so that a player already running, for example through playOnAwake,
    // also has its frames shown and reported by Update.
    isPlaying = true;
    engine::VideoPlayer* player = videoPlayer();
    if (!player || player->isPlaying()) return;
    if (engine::VideoClip* clip = player->clip.Get()) engine::Log::Info("开始播放视频:" + clip->name());
    player->Play();
}

void VideoPlayerCtrl::Play(engine::VideoClip* clip) {
    if (!clip) {
        engine::Log::Error("VideoClip is null");
        return;
    }
    engine::VideoPlayer* player = videoPlayer();
    if (!player || player->isPlaying()) return;
    // The clip must be in place before Play(), which logs its name and starts the player.
    player->clip = clip;
    Play();
}

void VideoPlayerCtrl::Stop() {
    if (engine::VideoPlayer* player = videoPlayer(); player && player->isPlaying()) player->Stop();
    isPlaying = false;
    isPause = false;
}

void VideoPlayerCtrl::Pause(bool pause) {
    if (engine::VideoPlayer* player = videoPlayer()) {
        if (pause)
            player->Pause();
        else
            player->Play();
    }
    isPause = pause;
}

void VideoPlayerCtrl::SetPlaybackSpeed(float speed) {
    if (engine::VideoPlayer* player = videoPlayer()) player->SetPlaybackSpeed(speed);
}

void VideoPlayerCtrl::RegisterCallBack(engine::LuaFunction start, engine::LuaFunction update, engine::LuaFunction end) {
    startCallback = std::move(start);
    updateCallback = std::move(update);
    endCallback = std::move(end);
}

void VideoPlayerCtrl::OnDestroy() {
    startCallback.Reset();
    updateCallback.Reset();
    endCallback.Reset();
}

// Only the authored image is copied. Flags, script functions and listener ids belong to the
// original, and the copy registers its own listeners when enabled.
std::unique_ptr<engine::Component> VideoPlayerCtrl::Clone() const {
    auto copy = std::make_unique<VideoPlayerCtrl>();
    copy->rawImage = rawImage;
    return copy;
}

}  // namespace YarvGame::Audio
