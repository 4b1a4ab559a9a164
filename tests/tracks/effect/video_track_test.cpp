// The video track over the game's video component: which component it drives, when the video is
// prepared, played, paused, faded and stopped, and what it refuses.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/video/YarvVideoCtrl.h"
#include "engine/core/Player.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/video/VideoPlayer.h"
#include "tests/tracks/TracksFixture.h"
#include "tracks/effect/VideoTrack.h"

namespace frametest {
namespace {

using nlohmann::json;
using YarvGame::Audio::YarvVideoCtrl;

// Checks how the video mixer finds a video component and drives its player as time moves through
// one clip at [1, 3). SetUp lays out the UI root and a movie; Play builds the timeline, puts the
// movie and an optional template into the clip and starts it. The tests offer the component in
// three ways: as an object named VideoPlayerPrefab under the UI root, through a template, or as a
// value in TrackData[1]. Time 0.5 lies before the clip, where preparation is checked, and 3.5 lies
// after it, where the release is.
class VideoTrackTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Types();
        engine::SceneObject* canvas = engine::SceneObject::Create("UICanvas");
        uiRoot = engine::SceneObject::Create("GUIRoot", canvas->transform());
        movie = engine::VideoClip::Create("Intro", 10, 30, 2);
    }
    // A video object: a player and the component that drives it.
    static YarvVideoCtrl* VideoObject(const std::string& name, engine::Transform* parent = nullptr) {
        // A null parent makes a root object. The component reaches its player through the
        // videoPlayer handle, so the two are joined here.
        engine::SceneObject* o = engine::SceneObject::Create(name, parent);
        auto* video = o->AddComponent<YarvVideoCtrl>();
        video->videoPlayer = engine::Handle<engine::VideoPlayer>(o->AddComponent<engine::VideoPlayer>());
        return video;
    }
    // One video clip [1, 3) with a blend-in of `easeIn` seconds; the clip's asset and template are set here.
    void Play(json clip, double easeIn = 0, engine::SceneObject* templ = nullptr,
              const engine::LuaValue& handedIn = {}) {
        engine::TimelineBuilder tb("t");
        tb.Track("YarvVideoTrack", "video").Clip("YarvVideoClip", 1, 2, {}, json::object(), clip).Ease(easeIn, 0);
        auto asset = tb.Duration(5).Build(Types());
        // The movie and the template are live objects that the JSON fields cannot name, so they
        // are put into the built clip itself. This has to happen before the director takes the
        // asset and the play starts.
        auto* c = const_cast<YarvTimeline::YarvVideoClip*>(
            dynamic_cast<const YarvTimeline::YarvVideoClip*>(asset->GetOutputTracks().front()->clips.front().get()));
        c->videoClip = engine::Handle<engine::VideoClip>(movie.get());
        c->videoPlayerPrefab = engine::Handle<engine::SceneObject>(templ);
        object = engine::SceneObject::Create("Story");
        director = object->AddComponent<engine::PlayableDirector>();
        director->SetPlayableAsset(asset);
        ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        // The track looks for a handed-in component under key 1. Without a value the key is not
        // written at all, which leaves the track to its other sources.
        if (!handedIn.IsNil()) ctrl->TrackData[1] = handedIn;
        ctrl->Play();
    }
    YarvTimeline::YarvVideoMixer* Mixer() {
        // The graph is used without a check, so call this after Play.
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* m = p.GetBehaviourAs<YarvTimeline::YarvVideoMixer>()) return m;
        return nullptr;
    }

    engine::SceneObject* uiRoot = nullptr;
    std::unique_ptr<engine::VideoClip> movie;
};

TEST_F(VideoTrackTest, AnExistingVideoObjectIsPreparedPlayedFadedPausedAndReleased) {
    YarvVideoCtrl* video = VideoObject("VideoPlayerPrefab", uiRoot->transform());
    engine::VideoPlayer* player = video->GetVideoPlayer();
    player->audioOutputMode = engine::VideoAudioOutputMode::Direct;
    // A handle reads as null once its object is destroyed, while the raw video and player pointers
    // would dangle; the check after the leave depends on this.
    engine::Handle<engine::SceneObject> videoObject(video->sceneObject());
    Play({{"videoMode", 1}, {"mute", true}}, 1);
    // Half a second before the clip starts the component is already found and preparing, yet it is
    // still invisible and not playing.
    At(0.5);
    ASSERT_EQ(Mixer()->yarvVideo(), video);
    EXPECT_EQ(uiRoot->transform()->childCount(), 1u);  // reused, none made
    EXPECT_EQ(player->clip.Get(), movie.get());
    EXPECT_FALSE(player->playOnAwake);
    EXPECT_FALSE(player->isLooping);
    EXPECT_TRUE(Mixer()->yarvVideoData()->preparing());
    EXPECT_EQ(player->targetCameraAlpha, 0.0f);
    EXPECT_TRUE(player->GetDirectAudioMute(0));
    EXPECT_TRUE(player->GetDirectAudioMute(1));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(video->subTitleId, 0);

    At(1.5);  // halfway through the blend-in
    EXPECT_TRUE(player->isPlaying());
    // 0.5 s into a blend-in of 1 s gives a weight of 0.5, which goes to the picture and the sound
    // alike; the volume follows it even though the clip is muted.
    EXPECT_NEAR(player->targetCameraAlpha, 0.5f, 1e-4f);
    EXPECT_NEAR(player->GetDirectAudioVolume(1), 0.5f, 1e-4f);

    // The pause is made on the timeline's controller, so these checks show that it is passed down
    // to the player in both directions.
    ctrl->Pause(true);
    EXPECT_TRUE(player->isPaused());
    ctrl->Pause(false);
    EXPECT_TRUE(player->isPlaying());

    At(3.5);
    EXPECT_EQ(videoObject.Get(), nullptr);  // the component released itself with its object
    EXPECT_EQ(Mixer()->yarvVideo(), nullptr);
}

TEST_F(VideoTrackTest, AVideoEndingBeforeItsClipStopsAndTheLeaveStillReleasesIt) {
    // Replaced before Play, which stores a handle to whatever movie holds at that moment. Its 0.5
    // s are shorter than the clip's 2 s.
    movie = engine::VideoClip::Create("Short", 0.5, 30, 1);
    YarvVideoCtrl* video = VideoObject("VideoPlayerPrefab", uiRoot->transform());
    engine::VideoPlayer* player = video->GetVideoPlayer();
    engine::Handle<engine::SceneObject> videoObject(video->sceneObject());
    int loopPoints = 0;
    player->loopPointReached.AddListener([&](engine::VideoPlayer*) { ++loopPoints; });
    Play({{"videoMode", 1}});
    At(0.5);
    engine::Player::Step(0.1f);  // prepared
    At(1.5);
    ASSERT_TRUE(player->isPlaying());
    // Ten steps of 0.1 s make 1 s, twice the video's length, so its end is passed. One loop point
    // and a player at rest show that it stopped there and did not start again.
    for (int i = 0; i < 10; ++i) engine::Player::Step(0.1f);
    EXPECT_EQ(loopPoints, 1);
    EXPECT_FALSE(player->isPlaying());
    At(3.5);
    EXPECT_EQ(videoObject.Get(), nullptr);
}

TEST_F(VideoTrackTest, AComponentHandedInUnderKeyOneIsUsedAsItIs) {
    YarvVideoCtrl* handed = VideoObject("Handed");
    // Set beforehand to a source unlike the clip's movie, so that the last two checks would catch
    // a track that writes its own settings over the handed-in player.
    handed->GetVideoPlayer()->SetSource(engine::VideoSource::Url);
    handed->GetVideoPlayer()->SetUrl("file:///videos/own.mp4");
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("handed", engine::LuaObject(handed));
    // GetPath turns the global back into a LuaValue, the form in which TrackData takes the
    // component.
    Play({{"videoMode", 1}}, 0, nullptr, lua.GetPath("handed"));
    At(0.5);
    EXPECT_EQ(Mixer()->yarvVideo(), handed);
    EXPECT_EQ(engine::SceneObject::Find("VideoPlayerPrefab"), nullptr);
    EXPECT_EQ(handed->GetVideoPlayer()->url(), "file:///videos/own.mp4");
    EXPECT_EQ(handed->GetVideoPlayer()->source(), engine::VideoSource::Url);
}

TEST_F(VideoTrackTest, AMissingNameComponentOrUnsafeNamePreparesNothing) {
    engine::SceneObject* bare = engine::SceneObject::Create("BareTemplate");
    bare->SetActive(false);
    {
        engine::ScopedLogCapture cap;
        // Mode 2 is given no videoURL, and the template has no video component, so a single play
        // raises both errors.
        Play({{"videoMode", 2}}, 0, bare);
        At(0.5);
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "空引用报错：YarvVideoClip面板中VideoURL字段未赋值！"));
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "BareTemplate上没有IYarvVideo组件"));
        EXPECT_EQ(Mixer()->yarvVideo(), nullptr);
        ctrl->Stop();
    }
    engine::World::Reset();
    // The reset takes the canvas and GUIRoot with it, so SetUp runs again to give uiRoot a live
    // object before it serves as a parent below.
    SetUp();
    YarvVideoCtrl* video = VideoObject("VideoPlayerPrefab", uiRoot->transform());
    Play({{"videoMode", 2}, {"videoURL", "../x.mp4"}});
    At(0.5);
    // The component is found as usual. What is refused is the name that climbs to a parent folder:
    // it is not kept as the URL, nothing is prepared and the clip cannot play.
    EXPECT_EQ(Mixer()->yarvVideo(), video);
    EXPECT_EQ(Mixer()->yarvVideoData()->videoURL(), "");
    EXPECT_FALSE(Mixer()->yarvVideoData()->preparing());
    EXPECT_FALSE(Mixer()->yarvVideoData()->IsCanPlay());
}

}  // namespace
}  // namespace frametest
