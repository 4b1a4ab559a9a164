// The game's audio adapter: a timeline's sound reaches the audio manager as the type it names, and the
// source id it gets back pauses, resumes and stops that sound.

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"
#include "tests/audio/AudioFixture.h"
#include "tracks/game/YarvTmlEnv.h"

namespace audiotest {
namespace {

class AudioAdapterTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        LuaFramework::AppFacade::ResetInstance();
        assets->AddClip("hit", 1.0f);
        Init(R"(,[201,"ui","UI",["click"],[100],[1]])");
    }
    void TearDown() override {
        LuaFramework::AppFacade::ResetInstance();
        AudioTest::TearDown();
    }
    // The manager as the running client registers it, by name with the facade.
    void Register() { LuaFramework::AppFacade::Instance().AddManager(LuaFramework::ManagerName::AudioMgr, manager); }
};

TEST_F(AudioAdapterTest, ASoundPlaysAsItsTypeAndItsIdControlsIt) {
    Register();
    YarvTimeline::YarvAudioModule audio;
    const int32_t id =
        audio.Play(static_cast<int32_t>(SoundType::skill), assets->Clip("hit"), glm::vec3(0), true, 1, "SFX");
    ASSERT_GT(id, 0);
    ASSERT_EQ(manager->GetActiveAudioSourcesByType(SoundType::skill).size(), 1u);
    engine::AudioSource* s = manager->GetActiveAudioSourcesByType(SoundType::skill).front();
    audio.Pause(id);
    EXPECT_TRUE(s->isPaused());
    audio.UnPause(id);
    EXPECT_TRUE(s->isPlaying());
    audio.Stop(id);
    EXPECT_EQ(manager->activeCount(), 0u);
}

// The adapter finds the manager at each use: one registered after the first use is reached, and one that went
// away is never called.
TEST_F(AudioAdapterTest, TheManagerIsFoundAtEachUseNotKeptFromTheFirst) {
    YarvTimeline::YarvAudioModule audio;
    EXPECT_EQ(audio.Play(3, nullptr, glm::vec3(0), false, 1, "SFX"), 0);
    audio.Stop(1);
    audio.PauseBGM();
    audio.UnPauseBGM();
    EXPECT_EQ(audio.LoadAudio("v"), nullptr);

    Register();
    EXPECT_GT(audio.Play(static_cast<int32_t>(SoundType::skill), assets->Clip("hit"), glm::vec3(0), true, 1, "SFX"), 0);

    engine::DestroyImmediate(manager);
    EXPECT_EQ(audio.Play(3, assets->Clip("hit"), glm::vec3(0), false, 1, "SFX"), 0);
    audio.PauseBGM();
}

}  // namespace
}  // namespace audiotest
