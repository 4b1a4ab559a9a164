/*
 * Runs an audio track through a timeline and compares the calls that reach a recording audio
 * module with the expected ones. A test builds its asset with TimelineBuilder, passes it to Make,
 * puts the sound handles into the clip templates by code, then starts the controller and jumps to
 * chosen times with At. Entering a clip shows up as a play, leaving it or stopping the timeline as
 * a stop carrying the id the recorder gave out. The recorder lives in the environment shared by
 * the fixture and the controller, so a test can change its behaviour between two jumps. Handles
 * have to be set after Make, which supplies the asset, and before the clip is entered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/AudioTrack.h"

namespace trackstest {
namespace {

using nlohmann::json;
using YarvTimeline::YarvAudioData;

// Notes every call; ids count up from 1 unless `refuse` makes Play answer 0. The music pause is counted
// as the game's manager counts it.
struct RecAudio : YarvTimeline::IAudioModule {
    // The arguments of one Play that the tests compare; the position and the last flag are dropped
    // by the override.
    struct PlayCall {
        int32_t soundType;
        engine::AudioClip* clip;
        bool loop;
        float volume;
        std::string group;
        int32_t limit;
        bool useTimescale;
        float start;
    };
    // Holds refused attempts too, whereas `calls` gets a "play" line only for a sound that was
    // given an id.
    std::vector<PlayCall> plays;
    std::vector<std::string> calls;
    int32_t nextId = 1;
    // A balance, not a total: two pauses and one resume leave 1, and a resume without its pause
    // shows as -1.
    int bgmPauses = 0;
    bool refuse = false;

    // The attempt is noted before the refusal, so a test can tell "asked and turned down" (one
    // entry in `plays`, none in `calls`) from "not asked at all". A refusal uses up no id.
    int32_t Play(int32_t soundType, engine::AudioClip* clip, const glm::vec3&, bool isLoop, float volume,
                 const std::string& groupPath, int32_t limitCount, bool useTimescale, float startTime, bool) override {
        plays.push_back({soundType, clip, isLoop, volume, groupPath, limitCount, useTimescale, startTime});
        if (refuse) return 0;
        calls.push_back("play " + clip->name());
        return nextId++;
    }
    void Stop(int32_t id) override { calls.push_back("stop " + std::to_string(id)); }
    void Pause(int32_t id) override { calls.push_back("pause " + std::to_string(id)); }
    void UnPause(int32_t id) override { calls.push_back("unpause " + std::to_string(id)); }
    void PauseBGM() override { ++bgmPauses; }
    void UnPauseBGM() override { --bgmPauses; }
};

// `noModule` is read on every request, so the module can appear or vanish while a timeline is
// playing.
struct AudioEnv : RecEnv {
    RecAudio audio;
    bool noModule = false;
    YarvTimeline::IAudioModule* AudioModule() override { return noModule ? nullptr : &audio; }
};

class AudioTrackTest : public TrackTest {
protected:
    // The inherited `env` and the controller receive the same object, so what a test sets through
    // `audioEnv` is what the track meets. The base set-up comes first because the assignments here
    // are meant to replace its environment.
    void SetUp() override {
        TrackTest::SetUp();
        audioEnv = std::make_shared<AudioEnv>();
        env = audioEnv;
        YarvTimeline::YarvTimelineCtrl::SetEnv(audioEnv);
        a = engine::AudioClip::Create("a", 4);
        b = engine::AudioClip::Create("b", 4);
    }
    // The template of a clip of the first track, where the asset references go (they are not authored as
    // text).
    YarvAudioData& Data(size_t clip) {
        // Needs Make to have run. The cast away from const writes into the asset's own template,
        // and the reference form of dynamic_cast throws std::bad_cast if the clip carries another
        // data type. The clip index is not checked.
        const auto& track = ctrl->Asset()->GetOutputTracks().front();
        return const_cast<YarvAudioData&>(dynamic_cast<const YarvAudioData&>(*track->clips[clip]->templateData));
    }
    // Looked up anew on each call, so after another Make it gives the track of the new asset; a
    // reference kept from before would not.
    const YarvTimeline::YarvAudioTrack& Track() {
        return dynamic_cast<const YarvTimeline::YarvAudioTrack&>(*ctrl->Asset()->GetOutputTracks().front());
    }
    RecAudio& audio() { return audioEnv->audio; }
    // Gives the controller an owner of the given force, which the `onlyEffectSelf` cases depend
    // on.
    void Owner(int force) {
        engine::SceneObject* o = engine::SceneObject::Create("Owner");
        o->AddComponent<YarvTimeline::DefaultActor>()->SetForceId(force);
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(o);
    }

    std::shared_ptr<AudioEnv> audioEnv;
    // The fixture owns the sounds and the templates get handles to them, so they last through the
    // whole test body.
    std::unique_ptr<engine::AudioClip> a, b;
};

TEST_F(AudioTrackTest, WeightedChoiceAvoidsRepeatsAndGivesNoneForZeroWeights) {
    engine::AudioClip* c = a.get();
    // With weights {1, 1} the entry just picked is passed over, which makes the order 0, 1, 0, 1
    // certain despite the weighting. A lone entry has no alternative and may repeat; zero weights
    // and an empty list both give no entry.
    struct Case {
        std::vector<int32_t> weights;
        std::vector<int> picks;  // index of each call's entry, -1 for none
    } cases[] = {
        {{1, 1}, {0, 1, 0, 1}},
        {{5}, {0, 0}},
        {{0, 0}, {-1, -1}},
        {{}, {-1}},
    };
    for (const Case& k : cases) {
        // One data object serves all calls of a case, since avoiding a repeat can only show across
        // successive calls.
        YarvAudioData data;
        for (int32_t w : k.weights) data.AudioRange.push_back({engine::Handle<engine::AudioClip>(c), w, 0});
        std::vector<int> picks;
        for (size_t i = 0; i < k.picks.size(); ++i) {
            const auto* w = data.GetWeightClip();
            // All entries hold the same sound, so the pick is identified by its place in the
            // vector. The subtraction is valid because the vector no longer grows once the picking
            // has begun.
            picks.push_back(w ? static_cast<int>(w - data.AudioRange.data()) : -1);
        }
        EXPECT_EQ(picks, k.picks) << k.weights.size();
    }
}

TEST_F(AudioTrackTest, ClipPlaysFromItsLocalTimeAndStopsOnLeave) {
    // The clip covers 1 to 3, so the jump to 1.5 enters it 0.5 late and the jump to 3.5 leaves it.
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAudioTrack", "sound")
        .Clip("YarvAudioClip", 1, 2, "YarvAudioData",
              {{"volume", 0.5}, {"groupPath", "ui"}, {"soundType", 7}, {"UseTimeScale", true}});
    Make(tb.Duration(4));
    Data(0).Audio = engine::Handle<engine::AudioClip>(a.get());
    ctrl->Play();
    At(1.5);
    // Stops the test here if nothing was played, because the next line reads the first entry.
    ASSERT_EQ(audio().plays.size(), 1u);
    const auto& p = audio().plays[0];
    EXPECT_EQ(p.clip, a.get());
    EXPECT_FLOAT_EQ(p.start, 0.5f) << "entered late, it starts as far into the sound";
    EXPECT_FALSE(p.loop);
    EXPECT_EQ(p.soundType, 7);
    EXPECT_EQ(p.group, "ui");
    EXPECT_FLOAT_EQ(p.volume, 0.5f);
    EXPECT_TRUE(p.useTimescale);
    // Pausing the timeline has to reach the running sound by its id; the call list below would
    // lack both entries otherwise.
    ctrl->Pause(true);
    ctrl->Pause(false);
    At(3.5);
    EXPECT_EQ(audio().calls, (std::vector<std::string>{"play a", "pause 1", "unpause 1", "stop 1"}));
    ctrl->Stop();
}

// `IsLoop` is authored false, yet the sound must loop: a random start position turns looping on by
// itself.
TEST_F(AudioTrackTest, RandomStartLoopsOverTheChosenSound) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAudioTrack", "sound")
        .Clip("YarvAudioClip", 0, 1, "YarvAudioData",
              {{"IsRandomPlayPos", true},
               {"IsLoop", false},
               {"AudioRange", json::array({{{"Weight", 1}, {"LimitCount", 3}}})}});
    Make(tb.Duration(2));
    // Much shorter than `a`, so the upper bound below tells the two apart: an even draw over a
    // length of 4 would exceed 0.25 about 15 times in 16.
    auto shortSound = engine::AudioClip::Create("short", 0.25f);
    Data(0).AudioRange[0].Clip = engine::Handle<engine::AudioClip>(shortSound.get());
    // `Audio` is filled as well, to show that the entry chosen from `AudioRange` takes precedence.
    Data(0).Audio = engine::Handle<engine::AudioClip>(a.get());
    ctrl->Play();
    At(0.5);
    ASSERT_EQ(audio().plays.size(), 1u);
    EXPECT_TRUE(audio().plays[0].loop);
    // The limit comes from the chosen entry, not from the clip's own fields.
    EXPECT_EQ(audio().plays[0].limit, 3);
    EXPECT_GE(audio().plays[0].start, 0.0f);
    EXPECT_LE(audio().plays[0].start, 0.25f) << "drawn over the sound that plays, not over Audio";
    ctrl->Stop();
}

TEST_F(AudioTrackTest, StopOnDestroySoundsOutliveTheirClipUntilTheTimelineEnds) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAudioTrack", "sound").Clip("YarvAudioClip", 0, 1, "YarvAudioData");
    Make(tb.Duration(3));
    Data(0).Audio = engine::Handle<engine::AudioClip>(a.get());
    // Set before Play, through the track, which passes it on to its clips.
    Track().SetAudioStopOnDestroy(true);
    ctrl->Play();
    At(0.5);
    At(2);
    // The clip ended at 1, so at 2 an ordinary sound would already have its "stop 1".
    EXPECT_EQ(audio().calls, (std::vector<std::string>{"play a"}));
    ctrl->Stop();
    EXPECT_EQ(audio().calls, (std::vector<std::string>{"play a", "stop 1"}));
}

// Each row plays a clip from 0 to 1 and leaves it at 1.5; a stop may be sent only for a sound that
// got an id.
TEST_F(AudioTrackTest, NothingIsHeldWhenNothingStarted) {
    struct Case {
        const char* name;
        int ownerForce;  // -1: no owner
        bool refuse, withSound, onlySelf;
        // Attempts, so the refused row counts 1 although no sound started.
        size_t plays;
        const char* log;
    } cases[] = {
        {"limit reached", -1, true, true, false, 1, nullptr},
        {"other side", 2, false, true, true, 0, nullptr},
        {"no owner", -1, false, true, true, 0, nullptr},
        {"own side", 1, false, true, true, 1, nullptr},
        {"no sound", -1, false, false, false, 0, "AudioClip is null"},
    };
    for (const Case& c : cases) {
        // Clears the previous row's objects, so the rows without an owner do not find an earlier
        // one.
        engine::World::Reset();
        // Also puts the id counter back to 1, which the search for "stop 1" relies on in every
        // row.
        audio() = RecAudio();
        audio().refuse = c.refuse;
        engine::TimelineBuilder tb("t");
        tb.Track("YarvAudioTrack", "sound")
            .Clip("YarvAudioClip", 0, 1, "YarvAudioData", {{"onlyEffectSelf", c.onlySelf}, {"IsLoop", true}});
        Make(tb.Duration(2));
        if (c.withSound) Data(0).Audio = engine::Handle<engine::AudioClip>(a.get());
        if (c.ownerForce >= 0) Owner(c.ownerForce);
        engine::ScopedLogCapture cap;
        ctrl->Play();
        At(0.5);
        At(1.5);
        ctrl->Stop();
        EXPECT_EQ(audio().plays.size(), c.plays) << c.name;
        // True only for "own side": the refused row has one attempt but received id 0, and the
        // others made no attempt.
        const bool held = c.plays == 1 && !c.refuse;
        // Exactly one stop is wanted for a held sound, although both leaving the clip and stopping
        // the timeline could send one.
        EXPECT_EQ(std::count(audio().calls.begin(), audio().calls.end(), "stop 1"), held ? 1 : 0) << c.name;
        if (c.log) {
            EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, std::string("[Skill]:message:") + c.log)) << c.name;
        }
    }
}

// The list is not empty but offers nothing to choose, so the track must report it and make no
// attempt to play.
TEST_F(AudioTrackTest, ZeroWeightsLogAndPlayNothing) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAudioTrack", "sound")
        .Clip("YarvAudioClip", 0, 1, "YarvAudioData",
              {{"AudioRange", json::array({{{"Weight", 0}}, {{"Weight", 0}}})}});
    Make(tb.Duration(2));
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[Skill]:message:WeightClip got null"));
    EXPECT_TRUE(audio().plays.empty());
    ctrl->Stop();
}

TEST_F(AudioTrackTest, OverlappingClipsEachStopTheirOwnSoundAndMusicPause) {
    // The clips cover 0 to 2 and 1 to 3: both are active at 1.5, only the second at 2.5, none at
    // 3.5.
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAudioTrack", "sound")
        .Clip("YarvAudioClip", 0, 2, "YarvAudioData", {{"IsPauseBGM", true}, {"IsLoop", true}})
        .Clip("YarvAudioClip", 1, 2, "YarvAudioData", {{"IsPauseBGM", true}, {"IsLoop", true}});
    Make(tb.Duration(4));
    Data(0).Audio = engine::Handle<engine::AudioClip>(a.get());
    Data(1).Audio = engine::Handle<engine::AudioClip>(b.get());
    ctrl->Play();
    At(1.5);
    EXPECT_EQ(audio().bgmPauses, 2);
    At(2.5);
    EXPECT_EQ(audio().bgmPauses, 1);
    // Leaving the first clip must stop id 1 while id 2 plays on; a single id kept for the whole
    // track would already be overwritten by the second clip.
    EXPECT_EQ(audio().calls, (std::vector<std::string>{"play a", "play b", "stop 1"}));
    At(3.5);
    EXPECT_EQ(audio().bgmPauses, 0) << "the music plays again once both clips are gone";
    EXPECT_EQ(audio().calls.back(), "stop 2");
    ctrl->Stop();
}

TEST_F(AudioTrackTest, WithoutAModuleNoMusicPauseIsCounted) {
    // The clip is entered without a module and left with one. Resuming the music on leave would
    // bring the balance to -1, and a stop for a sound that never started would appear in `calls`.
    audioEnv->noModule = true;
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAudioTrack", "sound").Clip("YarvAudioClip", 0, 1, "YarvAudioData", {{"IsPauseBGM", true}});
    Make(tb.Duration(2));
    Data(0).Audio = engine::Handle<engine::AudioClip>(a.get());
    ctrl->Play();
    At(0.5);
    audioEnv->noModule = false;  // a later module must not be asked to undo a pause it never saw
    At(1.5);
    ctrl->Stop();
    EXPECT_EQ(audio().bgmPauses, 0);
    EXPECT_TRUE(audio().calls.empty());
}

TEST_F(AudioTrackTest, SoundTypeIsTheFirstClipsOrZeroAndScriptsReachTheTrack) {
    // A track without clips has no first clip to ask, so the type falls back to 0.
    engine::TimelineBuilder empty("t");
    empty.Track("YarvAudioTrack", "sound");
    Make(empty.Duration(1));
    EXPECT_EQ(Track().GetSoundType(), 0);
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAudioTrack", "sound")
        .Clip("YarvAudioClip", 0, 1, "YarvAudioData", {{"soundType", 5}})
        .Clip("YarvAudioClip", 1, 1, "YarvAudioData", {{"soundType", 9}});
    Make(tb.Duration(2));
    EXPECT_EQ(Track().GetSoundType(), 5);

    engine::LuaState lua;
    lua.PublishClasses();
    // Handed over after the second Make, so the script works on the track with two clips.
    lua.SetGlobal("track", engine::LuaObject(const_cast<YarvTimeline::YarvAudioTrack*>(&Track())));
    lua.DoString("function kind() track:SetAudioStopOnDestroy(true); return track:GetSoundType() end", "audio");
    auto result = lua.GetFunction("kind").Call({});
    // Guards the read of the first result, which needs both a successful call and at least one
    // returned value.
    ASSERT_TRUE(result && !result->empty());
    EXPECT_EQ((*result)[0].AsNumber(), 5);
    EXPECT_TRUE(Data(0).StopOnDestroy && Data(1).StopOnDestroy) << "set from the scripts on every clip";
}

}  // namespace
}  // namespace trackstest
