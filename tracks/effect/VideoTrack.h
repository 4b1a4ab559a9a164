#pragma once
// The video track: a movie as part of a timeline. Its first clip names a video file (or a video asset); the
// track finds or makes the on-screen video object under the UI root, prepares the video at the play's
// first frame, plays it when the clip is entered, feeds the subtitles the video's frame, follows the
// player's pause, fades the picture (and an asset's sound) with the clip's weight, and stops and releases
// the video object when the clip is left.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoPlayer.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}
namespace YarvGame::Audio {
class IYarvVideo;
}

namespace YarvTimeline {

enum class VideoMode : int32_t { VideoClip = 1, URL = 2 };

class YarvVideoData : public YarvDataBase {
public:
    YarvVideoData() = default;
    YarvVideoData(const YarvVideoData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<YarvVideoData>(*this); }

    engine::Handle<engine::SceneObject> videoPlayerPrefab;
    engine::Handle<engine::VideoPlayer> videoPlayer;
    engine::Handle<engine::VideoClip> videoClip;
    bool mute = false;
    bool loop = true;
    double clipInTime = 0;
    int32_t subTitleId = 0;
    std::string videoClipPath;
    VideoMode videoMode = VideoMode::URL;
    std::string videoEditorDir;

    bool IsCanPlay() const;
    void SetVideoPlayerInfo(engine::VideoPlayer* player, const std::string& url);
    void PrepareVideo();
    void PlayVideo();
    void PauseVideo();
    void StopVideo();

    bool preparing() const { return preparing_; }
    const std::string& videoURL() const { return videoURL_; }

    void ProcessFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnPlayableDestroy(engine::Playable playable) override;

private:
    // Every sound track of the asset, on the output the player uses.
    template <class F>
    void ForEachAudioTrack(engine::VideoPlayer& player, F&& apply) const;

    bool preparing_ = false;
    std::string videoURL_;
    // The player whose loop-point event stops this video, and the listener's id there.
    engine::Handle<engine::VideoPlayer> loopPlayer_;
    uint32_t loopListener_ = 0;
};

class YarvVideoClip : public YarvClipBase {
public:
    VideoMode videoMode = VideoMode::URL;
    std::string videoEditorDir = "Assets/ArtContent/Video";
    std::string videoURL;
    // The on-screen video object's template (its root carries an IYarvVideo component).
    engine::Handle<engine::SceneObject> videoPlayerPrefab;
    engine::Handle<engine::VideoClip> videoClip;
    bool mute = false;
    int32_t subTitleId = 0;

    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    bool isPrefabUI() const override { return true; }
};

class YarvVideoMixer : public YarvStateMixer {
public:
    static constexpr const char* kVideoObjectName = "VideoPlayerPrefab";

    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;

    YarvGame::Audio::IYarvVideo* yarvVideo() const { return yarvVideo_; }
    YarvVideoData* yarvVideoData() const { return yarvVideoData_; }

private:
    // The component handed in under key 1 of the play's track data, if any.
    YarvGame::Audio::IYarvVideo* HandedIn() const;
    // The existing video object, else a new one from the template under `parent`.
    engine::SceneObject* FindOrCreate(engine::SceneObject* parent, YarvVideoData& data) const;

    YarvGame::Audio::IYarvVideo* yarvVideo_ = nullptr;
    // What keeps yarvVideo_ alive: a destroyed component is never called.
    engine::Handle<engine::Component> videoComponent_;
    YarvVideoData* yarvVideoData_ = nullptr;
};

class YarvVideoTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterVideoTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
