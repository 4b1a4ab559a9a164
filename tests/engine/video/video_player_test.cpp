// The video player stand-in: preparing on a later frame or failing with a message, the frame clock of a
// play, its end, and the texture it draws into.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/video/VideoPlayer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

namespace {

using engine::VideoPlayer;

// Each test gets a fresh player whose callbacks append to one list, so a test can compare the
// whole order of events and not just whether they happened.
class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two seconds at 30 frames a second make 60 frames, numbered 0 to 59. The frame numbers
        // expected from this clip follow from that.
        clip = engine::VideoClip::Create("intro", 2.0, 30);
        engine::SceneObject* object = engine::SceneObject::Create("Video");
        // The object stays inactive while the player is added, so that playOnAwake is already off
        // when the object wakes. Otherwise activation could ask for a play that no test wanted.
        object->SetActive(false);
        player = object->AddComponent<VideoPlayer>();
        player->playOnAwake = false;
        object->SetActive(true);
        player->prepareCompleted.AddListener([this](VideoPlayer*) { events.push_back("prepared"); });
        player->started.AddListener([this](VideoPlayer*) { events.push_back("started"); });
        player->loopPointReached.AddListener([this](VideoPlayer*) { events.push_back("end"); });
        player->errorReceived.AddListener(
            [this](VideoPlayer*, const std::string& message) { events.push_back("error:" + message); });
    }
    // gtest calls this before it destroys the fixture, so the clip and the event list that the
    // player points to still exist during the reset.
    void TearDown() override { engine::World::Reset(); }
    void Frame(float dt = 0.1f) { engine::Player::Step(dt); }

    testsupport::ScopedManualClock clock;
    std::unique_ptr<engine::VideoClip> clip;
    VideoPlayer* player = nullptr;
    std::vector<std::string> events;
};

TEST_F(VideoPlayerTest, PreparesOnALaterFrameAndPlaysOnTheFrameClock) {
    player->clip = clip.get();
    player->Prepare();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_TRUE(events.empty()) << "nothing is raised inside the call";
    Frame();
    EXPECT_TRUE(player->isPrepared());
    EXPECT_EQ(player->frameCount(), 60u);
    EXPECT_EQ(events, std::vector<std::string>{"prepared"});

    player->Play();
    EXPECT_EQ(player->frame(), -1);
    Frame();  // the first frame is shown before time moves
    EXPECT_EQ(player->frame(), 0);
    Frame(0.5f);
    EXPECT_DOUBLE_EQ(player->time(), 0.5);
    // 0.5 s at 30 frames a second is frame 15.
    EXPECT_EQ(player->frame(), 15);
    player->SetPlaybackSpeed(2);
    // At double speed 0.25 s counts as 0.5 s, which takes the time from 0.5 to 1.0 and the frame
    // from 15 to 30.
    Frame(0.25f);
    EXPECT_EQ(player->frame(), 30);
    player->Pause();
    Frame(1);
    EXPECT_EQ(player->frame(), 30);
    EXPECT_FALSE(player->isPlaying());
    player->Play();  // a resume: no second start
    // The speed is still 2, so this step covers the last second, from 1.0 to 2.0. 2.0 × 30 would
    // be frame 60, one past the end, hence the expected 59.
    Frame(0.5f);
    EXPECT_EQ(player->frame(), 59) << "the last frame at the end";
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(events, (std::vector<std::string>{"prepared", "started", "end"}));
    Frame();
    EXPECT_EQ(events.size(), 3u) << "the end is reported once";
}

TEST_F(VideoPlayerTest, LoopingWrapsAndStopLetsThePreparationGo) {
    player->clip = clip.get();
    player->isLooping = true;
    player->waitForFirstFrame = false;
    player->Play();  // prepares first
    // A single step prepares, starts and moves the play: 0.1 s × 30 is frame 3.
    Frame();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->frame(), 3) << "without waiting for the first frame time moves at once";
    // 0.1 + 2.0 passes the end of the 2 s clip and wraps to 0.1. The end is reported at the wrap
    // although the play goes on.
    Frame(2.0f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->time(), 0.1, 1e-6);
    EXPECT_EQ(events, (std::vector<std::string>{"prepared", "started", "end"}));
    player->Stop();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->time(), 0);
    EXPECT_EQ(player->frame(), -1);
}

TEST_F(VideoPlayerTest, AddressesWithoutAReadableVideoFailWithAMessage) {
    testsupport::TempDir dir;
    // The player reads the length and frame rate from this JSON, so no real video data is needed.
    dir.Write("good.mp4", R"({"length": 1.5, "frameRate": 25})");
    dir.Write("bad.mp4", "not a video");
    player->SetSource(engine::VideoSource::Url);
    struct Case {
        std::string url;
        std::string event;
    } cases[] = {
        {"file://" + (dir / "good.mp4").string(), "prepared"},
        {(dir / "good.mp4").string(), "prepared"},
        {(dir / "bad.mp4").string(), "error:Unsupported file format: " + (dir / "bad.mp4").string()},
        {(dir / "none.mp4").string(), "error:Cannot read file " + (dir / "none.mp4").string()},
        {"", "error:VideoPlayer has no URL to prepare"},
    };
    for (const Case& c : cases) {
        // One player serves all the cases, so the events must be cleared. It also means that a new
        // address has to drop the old preparation: good.mp4 was prepared just before bad.mp4 is
        // tried.
        events.clear();
        player->SetUrl(c.url);
        player->Prepare();
        Frame();
        EXPECT_EQ(events, std::vector<std::string>{c.event}) << c.url;
        EXPECT_EQ(player->isPrepared(), c.event == "prepared") << c.url;
    }
    // The last case failed, so this also shows that a failure does not keep the player from
    // preparing a good address later.
    player->SetUrl((dir / "good.mp4").string());
    player->Play();
    Frame();
    EXPECT_EQ(player->frameRate(), 25);
    // 1.5 s × 25 is 37.5, and the half frame is dropped.
    EXPECT_EQ(player->frameCount(), 37u);
}

TEST_F(VideoPlayerTest, DrawsIntoItsTargetOnceAFrameIsShownAndReportsAPreparedPlayerAgain) {
    engine::RenderTexture target("TimelineMovieRT", {});
    player->clip = clip.get();
    player->SetTargetTexture(&target);
    player->Prepare();
    Frame();
    // Being prepared is not enough: until a frame is shown there is no texture, and the target has
    // no contents.
    EXPECT_EQ(player->texture(), nullptr);
    EXPECT_FALSE(target.IsCreated());
    player->Prepare();
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"prepared", "prepared"}));
    player->Play();
    Frame();
    EXPECT_EQ(player->texture(), &target);
    EXPECT_TRUE(target.IsCreated());
    target.Release();
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(target.releaseCount(), 1);
    target.Release();
    EXPECT_EQ(target.releaseCount(), 1) << "nothing to let go";
    Frame();
    EXPECT_TRUE(target.IsCreated()) << "the next frame makes the contents again";

    player->SetDirectAudioVolume(0, 0.4f);
    // 7 is above the range and reads back as 1. Track 2 is never set and also reads 1, the
    // default.
    player->SetDirectAudioVolume(1, 7);
    EXPECT_FLOAT_EQ(player->GetDirectAudioVolume(0), 0.4f);
    EXPECT_FLOAT_EQ(player->GetDirectAudioVolume(1), 1);
    EXPECT_FLOAT_EQ(player->GetDirectAudioVolume(2), 1);
}

TEST_F(VideoPlayerTest, AnotherClipOrADisableEndsThePlay) {
    auto other = engine::VideoClip::Create("other", 4.0, 25);
    player->clip = clip.get();
    player->Play();
    EXPECT_TRUE(player->isPlaying()) << "a play asked for counts while it prepares";
    Frame();
    // This moves the time off zero, so that the zero expected from the next clip proves a new
    // beginning.
    Frame(0.5f);
    player->clip = other.get();
    // The preparation is gone as soon as the clip changes, before a frame has run.
    EXPECT_FALSE(player->isPrepared());
    Frame();
    EXPECT_FALSE(player->isPlaying());
    player->Play();
    Frame();
    EXPECT_EQ(player->frameRate(), 25);
    EXPECT_EQ(player->time(), 0) << "the new clip starts at its beginning";
    player->SetEnabled(false);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
    player->playOnAwake = true;
    player->SetEnabled(true);
    EXPECT_TRUE(player->isPlaying()) << "play on enable";
    // A clip that holds no video fails its preparation and ends the play.
    engine::VideoClip empty("empty", {});
    player->clip = &empty;
    player->Play();
    // Cleared after the play is asked for, so the list holds just what the next frame raises.
    events.clear();
    Frame();
    EXPECT_EQ(events, std::vector<std::string>{"error:Unsupported video clip: empty"});
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, APlayerPreparesOnlyOnAnActiveObjectAndDeactivatingDropsThePreparation) {
    // No clip is set, so a preparation that was carried out would report an error. The empty list
    // below therefore shows that deactivating dropped the request, and that activating again did
    // not revive it.
    player->Prepare();
    player->sceneObject()->SetActive(false);
    Frame();
    player->sceneObject()->SetActive(true);
    Frame();
    EXPECT_TRUE(events.empty());
    // The same request on an object that stays active does raise the error, which gives the
    // silence above its meaning.
    player->Prepare();
    Frame();
    EXPECT_EQ(events, std::vector<std::string>{"error:VideoPlayer has no video clip to prepare"});
}

}  // namespace
