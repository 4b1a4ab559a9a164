// The voice-line track through the game's audio module and the audio manager: which line a clip plays,
// from where, as what, and what ends it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/manager/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/timeline/PlayableDirector.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"
#include "tests/audio/AudioFixture.h"
#include "tests/tracks/TracksFixture.h"
#include "tracks/game/YarvTmlEnv.h"
#include "tracks/presentation/MultilingualAudio.h"

namespace audiotest {
namespace {

using nlohmann::json;
using YarvTimeline::MultilingualAudioData;

// The audio module is a member of the environment, so the pointer handed out is valid only as long
// as the environment lives. TearDown depends on this order.
struct VoiceEnv : YarvTimeline::DefaultTmlEnv {
    YarvTimeline::YarvAudioModule audio;
    YarvTimeline::IAudioModule* AudioModule() override { return &audio; }
};

class VoiceTrackTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Voices are expected on the CharacterVo group, so the mixer has to offer it besides
        // Master.
        assets->mixer = MakeMixer(
            R"([{"name":"Master","path":"Master"},{"name":"CharacterVo","path":"Master/CharacterVo"}])", R"({})");
        assets->AddClip("vo_a", 2.0f);
        assets->AddClip("vo_b", 2.0f);
        // The facade is emptied first and then given this fixture's manager; the other way round
        // the registration would be lost.
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::AppFacade::Instance().AddManager(LuaFramework::ManagerName::AudioMgr, manager);
        Init("");
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        // The environment is set after the statics are reset, because that reset is also what
        // drops the environment in TearDown.
        YarvTimeline::YarvTimelineCtrl::SetEnv(std::make_shared<VoiceEnv>());
        frametest::Types();
    }
    void TearDown() override {
        // Draw is static and outlives a test, so a test's own draw function has to be removed here
        // or the next test would use it.
        MultilingualAudioData::Draw = nullptr;
        // The players go before the environment whose audio module their mixers hold.
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        LuaFramework::AppFacade::ResetInstance();
        AudioTest::TearDown();
    }
    // One voice clip [1, 3).
    void Play(json data) {
        engine::TimelineBuilder tb("t");
        tb.Track("MultilingualAudioTrack", "vo").Clip("MultilingualAudioClip", 1, 2, "MultilingualAudioData", data);
        // Each call makes a new player and overwrites director and ctrl. A test that plays twice
        // should stop the first player beforehand, since it can no longer be reached through ctrl.
        engine::SceneObject* o = engine::SceneObject::Create("Story");
        director = o->AddComponent<engine::PlayableDirector>();
        director->SetPlayableAsset(tb.Duration(5).Build(frametest::Types()));
        ctrl = o->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        ctrl->Play();
    }
    // Setting the time alone enters or leaves nothing for the tests to see; the evaluation right
    // after it applies the new time at once.
    void At(double t) {
        ctrl->SetTime(t);
        ctrl->Evaluate();
    }
    std::vector<engine::AudioSource*> Voices() const { return manager->GetActiveAudioSourcesByType(SoundType::voice); }
    // Gives the clip's name only when exactly one voice is active and has a clip. Otherwise it
    // gives the number of voices in angle brackets, so "<0>" means silence and "<2>" would show
    // two lines playing at once.
    std::string Playing() const {
        auto voices = Voices();
        return voices.size() == 1 && voices[0]->clip() ? voices[0]->clip()->name()
                                                       : "<" + std::to_string(voices.size()) + ">";
    }

    engine::PlayableDirector* director = nullptr;
    YarvTimeline::YarvTimelineCtrl* ctrl = nullptr;
};

// The weights 3 and 1 add up to 4, so a draw runs from 1 to 4: 1 to 3 fall on the first line and 4
// on the second. The paths carry a folder and an extension, while the clips are registered as
// plain vo_a and vo_b.
const json kRange = {{"RangeAudioPath", json::array({"Vo/vo_a.ogg", "Vo/vo_b.ogg"})},
                     {"AudioRange", json::array({{{"Weight", 3}}, {{"Weight", 1}}})}};

// The draw is fixed at 2 and so lands on the first line every time. The first entry plays vo_a; on
// the second entry that line was the last one played, so the choice moves on to vo_b.
TEST_F(VoiceTrackTest, ADrawOnTheLineOfLastTimeMovesOnToTheNextLine) {
    MultilingualAudioData::Draw = [](int64_t lo, int64_t hi) {
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 4);
        return int64_t{2};  // within the first entry's weight
    };
    Play(kRange);
    At(1.5);
    EXPECT_EQ(Playing(), "vo_a");
    // Time 3.5 is past the clip's end at 3, which ends the sound and lets the jump back to 1.5
    // count as a new entry.
    At(3.5);
    EXPECT_EQ(Playing(), "<0>");
    At(1.5);  // entered again: the same draw lands on the first entry once more
    EXPECT_EQ(Playing(), "vo_b");
}

TEST_F(VoiceTrackTest, ASingleEntryIsAlwaysPlayedAndWeightsOfNothingDrawNothing) {
    Play({{"RangeAudioPath", json::array({"Vo/vo_b"})}, {"AudioRange", json::array({{{"Weight", 1}}})}});
    // Entered twice, because the rule against repeating the last line must not apply when there is
    // no other line to move on to.
    for (int i = 0; i < 2; ++i) {
        At(1.5);
        EXPECT_EQ(Playing(), "vo_b");
        At(3.5);
    }
    ctrl->Stop();

    engine::ScopedLogCapture cap;
    // Both weights are 0, so the total is 0 and no draw can pick a line: an error is logged and no
    // voice starts.
    Play({{"RangeAudioPath", json::array({"Vo/vo_a", "Vo/vo_b"})},
          {"AudioRange", json::array({{{"Weight", 0}}, {{"Weight", 0}}})}});
    At(1.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "WeightClip got null"));
    EXPECT_EQ(Playing(), "<0>");
}

TEST_F(VoiceTrackTest, ALineEnteredAfterAJumpStartsWhereTheClipIsAndPlaysAsAVoice) {
    Play({{"AudioPath", "Vo/vo_a.ogg"}});
    // The clip starts at 1, so entering it at 1.4 must start the sound 0.4 s in rather than at its
    // beginning.
    At(1.4);
    ASSERT_EQ(Voices().size(), 1u);
    engine::AudioSource* source = Voices()[0];
    EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
    ASSERT_NE(source->outputAudioMixerGroup(), nullptr);
    EXPECT_EQ(source->outputAudioMixerGroup()->name, "CharacterVo");
    // The manager must recognise the sound's uid as one belonging to a timeline.
    EXPECT_TRUE(manager->IsTimelineUid(manager->InfoOf(source)->Uid));
    At(3.5);
    EXPECT_TRUE(Voices().empty());
}

TEST_F(VoiceTrackTest, ALineThatEndsBySelfOutlivesItsClipAndTheStopThenEndsWithItsSound) {
    Play({{"AudioPath", "Vo/vo_a"}, {"AudioEndBySelf", true}});
    // Time 1.5 starts the line and 3.5 is past the clip's end. Neither that end nor the stop may
    // cut the sound.
    At(1.5);
    At(3.5);
    EXPECT_EQ(Playing(), "vo_a");
    ctrl->Stop();
    EXPECT_EQ(Playing(), "vo_a");
    // vo_a lasts 2 s, so 2.5 s of frames run past its end, and only then is the voice gone.
    Frames(2.5f);
    EXPECT_TRUE(Voices().empty());
}

TEST_F(VoiceTrackTest, TheScriptsSetStopOnDestroyAndReadTheSoundType) {
    Play({{"AudioPath", "Vo/vo_a"}, {"soundType", 5}});
    auto tracks = ctrl->GetTracks<YarvTimeline::MultilingualAudioTrack>();
    ASSERT_TRUE(tracks && tracks->size() == 1u);
    engine::LuaState lua;
    lua.PublishClasses();
    // The tracks come back as pointers to const, but the script calls a setter, so the const is
    // cast away for the Lua object.
    lua.SetGlobal("track", engine::LuaObject(const_cast<YarvTimeline::MultilingualAudioTrack*>(tracks->front())));
    lua.DoString("track:SetAudioStopOnDestroy(true); soundType = track:GetSoundType()");
    EXPECT_EQ(lua.GetPath("soundType").AsNumber(), 5);
    // The mixer factories of both track kinds the scripts drive.
    lua.DoString("mixers = track.CreateTrackMixer ~= nil and YarvSegmentTrack.New().CreateTrackMixer ~= nil");
    EXPECT_TRUE(lua.GetPath("mixers").AsBool());
    // The script set the flag on the track; it is checked on the clip's template data, which shows
    // that the track passes it down to its clip.
    const auto* data = dynamic_cast<const MultilingualAudioData*>(tracks->front()->clips.front()->templateData.get());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->StopOnDestroy);
    // A track without clips has no data to read a sound type from and answers 0.
    EXPECT_EQ(YarvTimeline::MultilingualAudioTrack().GetSoundType(), 0);
}

}  // namespace
}  // namespace audiotest
