/*
 * Plays a video for a timeline clip through an engine VideoPlayer. A clip copies its settings into
 * a YarvVideoData; on the first frame the mixer obtains a video component, handed in by a script,
 * found in the scene or made from the prefab, and gives its player to the first input's data. That
 * data then prepares, plays, pauses and stops the player, and turns the clip's weight into opacity
 * and volume. The mixer keeps borrowed pointers to the data and the component from the first frame
 * until a clip is left, and uses them for pausing and subtitles.
 */
#include "tracks/effect/VideoTrack.h"

#include "audio/video/IYarvVideo.h"
#include "audio/video/YarvVideoCtrl.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/timeline/TimelineTypes.h"
#include "engine/ui/RectTransform.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

using YarvGame::Audio::IYarvVideo;

// ---- data ----

bool YarvVideoData::IsCanPlay() const {
    if (!videoPlayer) return false;
    // In URL mode the test is on the address stored by SetVideoPlayerInfo, not on the authored
    // videoClipPath, so it fails until that call has been made.
    return videoMode == VideoMode::URL ? !videoURL_.empty() : static_cast<bool>(videoClip);
}

void YarvVideoData::SetVideoPlayerInfo(engine::VideoPlayer* player, const std::string& url) {
    videoPlayer = engine::Handle<engine::VideoPlayer>(player);
    if (!player) return;
    // Both sources are cleared first, so nothing from the other mode or an earlier use stays on
    // the player.
    player->SetUrl({});
    player->clip = {};
    if (videoMode == VideoMode::URL) {
        videoURL_ = url;
        player->SetSource(engine::VideoSource::Url);
        player->SetUrl(url);
    } else {
        player->SetSource(engine::VideoSource::VideoClip);
        player->clip = videoClip;
    }
}

template <class F>
void YarvVideoData::ForEachAudioTrack(engine::VideoPlayer& player, F&& apply) const {
    const engine::VideoClip* clip = videoClip.Get();
    // The count comes from the clip asset, so without one apply is not called at all; a clip with
    // two audio tracks gets calls for 0 and 1.
    const uint16_t tracks = clip ? clip->audioTrackCount() : 0;
    for (uint16_t track = 0; track < tracks; ++track) apply(player, track);
}

void YarvVideoData::PrepareVideo() {
    if (!IsCanPlay()) return;
    engine::VideoPlayer* player = videoPlayer.Get();
    // Keeps the picture invisible until ProcessFrame sets the opacity from the clip's weight.
    player->targetCameraAlpha = 0.0f;
    const bool other = videoMode == VideoMode::VideoClip ? player->clip != videoClip : player->url() != videoURL_;
    // StopVideo also clears preparing_, so a preparation begun for another source does not make
    // the next test return early.
    if (other) StopVideo();
    if (player->isPrepared() || preparing_) return;
    player->playOnAwake = false;
    player->waitForFirstFrame = true;
    player->isLooping = loop;
    if (videoMode == VideoMode::VideoClip) {
        ForEachAudioTrack(*player, [this](engine::VideoPlayer& p, uint16_t track) {
            if (p.audioOutputMode == engine::VideoAudioOutputMode::Direct) {
                p.SetDirectAudioMute(track, mute);
            } else if (p.audioOutputMode == engine::VideoAudioOutputMode::AudioSource) {
                if (engine::AudioSource* source = p.GetTargetAudioSource(track)) source->mute = mute;
            }
        });
    }
    // loopPlayer_ records which player carries the listener: preparing the same player again adds
    // no second one, and a change of player first removes it from the old one.
    if (loopPlayer_.Get() != player) {
        if (engine::VideoPlayer* old = loopPlayer_.Get()) old->loopPointReached.RemoveListener(loopListener_);
        loopListener_ = player->loopPointReached.AddListener([this](engine::VideoPlayer*) { StopVideo(); });
        loopPlayer_ = engine::Handle<engine::VideoPlayer>(player);
    }
    // The start time is set before preparing; YarvVideoClip passes 0, so its videos begin at the
    // start.
    player->SetTime(clipInTime);
    player->Prepare();
    // Stays set until the video is played, paused or stopped, not just until the player is ready,
    // which keeps repeated calls from preparing twice.
    preparing_ = true;
}

void YarvVideoData::PlayVideo() {
    engine::VideoPlayer* player = videoPlayer.Get();
    // Asks only for a player, not for IsCanPlay, so a handed-in player that has its own source
    // plays even when this data names none.
    if (!player) return;
    if (!player->isPlaying()) player->Play();
    preparing_ = false;
}

void YarvVideoData::PauseVideo() {
    engine::VideoPlayer* player = videoPlayer.Get();
    if (!player) return;
    player->Pause();
    preparing_ = false;
}

void YarvVideoData::StopVideo() {
    engine::VideoPlayer* player = videoPlayer.Get();
    if (!player) return;
    player->Stop();
    preparing_ = false;
}

void YarvVideoData::ProcessFrame(engine::Playable, const engine::FrameData& info, engine::Object*) {
    if (!IsCanPlay()) return;
    engine::VideoPlayer* player = videoPlayer.Get();
    // The weight serves as opacity and, for clip assets, as volume: at 0.25 the picture is a
    // quarter opaque and each audio track is at 0.25. In URL mode only the picture fades. Muting
    // is separate and was set in PrepareVideo.
    player->targetCameraAlpha = info.weight;
    if (videoMode != VideoMode::VideoClip) return;
    ForEachAudioTrack(*player, [&](engine::VideoPlayer& p, uint16_t track) {
        if (p.audioOutputMode == engine::VideoAudioOutputMode::Direct) {
            p.SetDirectAudioVolume(track, info.weight);
        } else if (p.audioOutputMode == engine::VideoAudioOutputMode::AudioSource) {
            if (engine::AudioSource* source = p.GetTargetAudioSource(track)) source->SetVolume(info.weight);
        }
    });
}

void YarvVideoData::OnPlayableDestroy(engine::Playable) {
    // Stopping acts on videoPlayer while the listener sits on loopPlayer_; the two handles are set
    // at different times, so each is dealt with by itself.
    StopVideo();
    // The player may outlive this data (a handed-in component): it must not call back into it.
    if (engine::VideoPlayer* player = loopPlayer_.Get()) player->loopPointReached.RemoveListener(loopListener_);
    loopPlayer_ = {};
    loopListener_ = 0;
}

// ---- clip ----

engine::Playable YarvVideoClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    // The data is filled field by field from the clip's own members. Looping is fixed to off, and
    // the authored videoURL goes into videoClipPath, from which OnFirstFrame has the playable
    // address worked out.
    auto data = std::make_unique<YarvVideoData>();
    data->videoPlayerPrefab = videoPlayerPrefab;
    data->videoClip = videoClip;
    data->mute = mute;
    data->loop = false;
    data->clipInTime = 0;
    data->subTitleId = subTitleId;
    data->videoClipPath = videoURL;
    data->videoMode = videoMode;
    data->videoEditorDir = videoEditorDir;
    return graph.CreatePlayable(std::move(data), 0);
}

// ---- mixer ----

IYarvVideo* YarvVideoMixer::HandedIn() const {
    if (!timelineCtrl) return nullptr;
    // Scripts use entry 1 of TrackData for the video component. A missing entry, or a component
    // without the IYarvVideo interface, gives null, and the caller then looks for an object of its
    // own.
    auto it = timelineCtrl->TrackData.find(1);
    if (it == timelineCtrl->TrackData.end()) return nullptr;
    // Scripts hand in the game's component, published under its own class, or any component.
    if (auto* ctrl = engine::LuaToObject<YarvGame::Audio::YarvVideoCtrl>(it->second)) return ctrl;
    return dynamic_cast<IYarvVideo*>(engine::LuaToObject<engine::Component>(it->second));
}

engine::SceneObject* YarvVideoMixer::FindOrCreate(engine::SceneObject* parent, YarvVideoData& data) const {
    // An object already carrying the name is reused as it is; the placement below applies to a new
    // one only.
    if (engine::SceneObject* existing = engine::SceneObject::Find(kVideoObjectName)) return existing;
    const engine::SceneObject* templ = data.videoPlayerPrefab.Get();
    if (!templ) return nullptr;
    engine::SceneObject* made = engine::InstantiateObject(*templ, parent->transform(), false);
    if (!made) return nullptr;
    engine::Transform* t = made->transform();
    t->SetPosition(glm::vec3(0.0f));
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetLocalScale(glm::vec3(1.0f));
    if (auto* rect = engine::RectTransform::Of(made)) {
        rect->SetSizeDelta(glm::vec2(0.0f));
        rect->SetAnchoredPosition(glm::vec2(0.0f));
    }
    // The name is what the search at the top looks for, so without it a later call would make a
    // second object.
    made->SetName(kVideoObjectName);
    made->SetActive(true);
    return made;
}

void YarvVideoMixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    ITrackProvider* provider = YarvTimelineCtrl::TrackProvider();
    engine::SceneObject* parent = provider ? provider->UIRoot() : nullptr;
    const std::vector<engine::Playable>* inputs = allPlayables();
    // Without a UI root nothing is set up, not even a handed-in component. The test also guards
    // FindOrCreate, which uses parent without checking it.
    if (!parent || !inputs || inputs->empty()) return;
    YarvVideoData* data = inputs->front().GetBehaviourAs<YarvVideoData>();
    if (!data) return;
    // Borrowed from the playable, which owns the data; OnLeaveClip resets it.
    yarvVideoData_ = data;
    if (data->videoMode == VideoMode::URL && data->videoClipPath.empty())
        TMLDebug::LogError(timelineCtrl, "空引用报错：YarvVideoClip面板中VideoURL字段未赋值！");
    if (data->videoMode == VideoMode::VideoClip && !data->videoClip)
        TMLDebug::LogError(timelineCtrl, "空引用报错：YarvVideoClip面板中VideoClip字段未赋值！");
    IYarvVideo* video = HandedIn();
    if (video) {
        // Its player keeps the source it was given.
        data->videoPlayer = engine::Handle<engine::VideoPlayer>(video->GetVideoPlayer());
    } else if (engine::SceneObject* object = FindOrCreate(parent, *data)) {
        video = object->GetComponent<IYarvVideo>();
        // The address is resolved by the component from the authored path and folder, then stored
        // in the data, where IsCanPlay and PrepareVideo read it.
        if (video)
            data->SetVideoPlayerInfo(video->GetVideoPlayer(),
                                     video->GetVideoClipURL(data->videoClipPath, data->videoEditorDir, false));
    }
    yarvVideo_ = video;
    // yarvVideo_ is a bare interface pointer that cannot tell whether its component still exists,
    // so this handle to the same component is tested alongside it before each later use.
    videoComponent_ = engine::Handle<engine::Component>(dynamic_cast<engine::Component*>(video));
    if (video) {
        data->PrepareVideo();
        video->Init(data->subTitleId);
    } else if (const engine::SceneObject* templ = data->videoPlayerPrefab.Get()) {
        TMLDebug::LogError(timelineCtrl, templ->name() + "上没有IYarvVideo组件");
    }
}

void YarvVideoMixer::OnEnterClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvVideoData>()) data->PlayVideo();
}

void YarvVideoMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (!yarvVideo_ || !videoComponent_ || MixerPlayable.GetInputCount() == 0) return;
    // Reads the first input, the one whose data OnFirstFrame gave a player.
    const auto* data = MixerPlayable.GetInput(0).GetBehaviourAs<YarvVideoData>();
    engine::VideoPlayer* player = data ? data->videoPlayer.Get() : nullptr;
    // Subtitles follow the player's own frame number rather than the timeline's time, and hold
    // still while the video is not playing.
    if (player && player->isPlaying()) yarvVideo_->UpdateSubTittle(static_cast<float>(player->frame()));
}

void YarvVideoMixer::OnLeaveClip(engine::Playable clip) {
    // The video is stopped before the component is released, while the player is still in use by
    // this track.
    if (auto* data = clip.GetBehaviourAs<YarvVideoData>()) data->StopVideo();
    if (yarvVideo_ && videoComponent_) yarvVideo_->Release();
    yarvVideo_ = nullptr;
    videoComponent_ = {};
    yarvVideoData_ = nullptr;
}

void YarvVideoMixer::OnPause(bool isPause) {
    // Has no effect before OnFirstFrame has found the data, nor after OnLeaveClip has cleared it.
    if (!yarvVideoData_) return;
    if (isPause)
        yarvVideoData_->PauseVideo();
    else
        yarvVideoData_->PlayVideo();
}

engine::Playable YarvVideoTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                  int inputCount) const {
    // The track has no settings of its own, so there is nothing to pass to the new mixer.
    return CreateMixer<YarvVideoMixer>(graph, inputCount, [](YarvVideoMixer&) {});
}

void RegisterVideoTracks(engine::TimelineTypeRegistry& types) {
    using C = YarvVideoClip;
    types.AddTrack<YarvVideoTrack>("YarvVideoTrack");
    // Fields are registered on the clip itself, not on a separate behaviour, because
    // CreatePlayable builds the data from the clip's members.
    types.AddClip<C>("YarvVideoClip")
        .Field("videoMode", &C::videoMode)
        .Field("videoEditorDir", &C::videoEditorDir)
        .Field("videoURL", &C::videoURL)
        .Field("mute", &C::mute)
        .Field("subTitleId", &C::subTitleId);
}

}  // namespace YarvTimeline
