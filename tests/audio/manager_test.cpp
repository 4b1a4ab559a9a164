// The audio manager's spine: plays on pooled sources, end timers, mixer groups and volumes, listeners.

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneManager.h"
#include "tests/audio/AudioFixture.h"

namespace audiotest {
namespace {

constexpr const char* kRows =
    R"(,[201,"ui","UI",["click"],[100],[1]],[202,"ui","UI",["ghost"],[100],[1]],[203,"skill","SFX",["hit"],[100],[1]])"
    R"(,[204,"system","SFX",["ding"],[50],[3]],[205,"ui","UI",["loop"],[100],[0]],[206,"ui","UI",[""],[100],[1]])"
    R"(,[5,"bgm","BGM",["m5"],[80],[0]],[6,"bgm","BGM",["m6"],[100],[0]],[207,"ui","Nowhere",["click"],[100],[1]])";

class ManagerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        assets->AddClip("click", 0.5f);
        assets->AddClip("hit", 1.0f);
        assets->AddClip("ding", 1.0f);
        assets->AddClip("loop", 1.0f);
        assets->AddClip("m5", 5.0f);
        assets->AddClip("m6", 5.0f);
        Init(kRows);
    }
};

TEST_F(ManagerTest, PlaysTakePooledSourcesWithFreshUids) {
    engine::AudioSource* first = manager->Play(201);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Info(first)->Uid, 1);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(first->clip(), assets->Clip("click"));
    EXPECT_EQ(first->outputAudioMixerGroup()->name, "UI");
    engine::AudioSource* second = manager->Play(201);
    EXPECT_NE(second, first);  // interface sounds: one source per play
    EXPECT_EQ(Info(second)->Uid, 2);
    EXPECT_EQ(assets->seLoads, std::vector<std::string>{"click"});  // cached after the first load
    EXPECT_EQ(first->transform()->parent()->sceneObject()->name(), "AudioSource");

    manager->Clear();
    EXPECT_EQ(manager->activeCount(), 0u);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(manager->Play(201), nullptr);  // the rows went with Clear
    Init(kRows);
    engine::AudioSource* again = manager->Play(201);
    EXPECT_EQ(again, second);  // the oldest pooled source: Clear recycles last to first
    EXPECT_EQ(Info(again)->Uid, 1);
    EXPECT_EQ(manager->sourceCount(), 2u);
}

TEST_F(ManagerTest, MusicIdsKeepOneSourceAndBadPlaysEndAtOnce) {
    engine::AudioSource* music = manager->Play(5);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(manager->Play(5), music);
    EXPECT_EQ(manager->activeCount(), 1u);

    EXPECT_EQ(manager->Play(9), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Can't play audio for id=9"));

    EXPECT_EQ(manager->Play(203), nullptr);  // a skill row gets no clip: ended at once
    EXPECT_EQ(manager->Play(202), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "无法找到音频：ghost"));
    const int32_t ghostUid = YarvGame::Audio::AudioManager::audioAutoId;
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Error, "[AudioManager]无法找到音频: ID:202,UID:" + std::to_string(ghostUid) +
                                                   " Clip: ghost, Type: ui, GroupPath: UI"));
    EXPECT_EQ(manager->Play(206), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "音频名称为空！"));
    EXPECT_EQ(manager->activeCount(), 1u);  // only the music is left

    manager->Stop(5);
    EXPECT_EQ(manager->activeCount(), 0u);
    EXPECT_EQ(assets->released, std::vector<std::string>{"m5"});  // the music bundle goes with its play
}

TEST_F(ManagerTest, WithoutTheMixerNothingPlaysAndNothingStaysActive) {
    assets->preloadDone = false;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager->Play(201), nullptr);
    EXPECT_EQ(manager->activeCount(), 0u);
    EXPECT_EQ(manager->sourceCount(), 1u);  // the one record went back each time
    manager->SetGroupVolume("Master/UI", 0.5f, false, 0);
    EXPECT_EQ(assets->mixerLoads, 0);
    assets->preloadDone = true;
    EXPECT_NE(manager->Play(201), nullptr);
    EXPECT_EQ(assets->mixerLoads, 1);
}

TEST_F(ManagerTest, EndTimersRepeatEndAndLoop) {
    engine::AudioSource* s = manager->Play(204);  // 1 s clip, three plays
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->playCount(), 1);
    Frames(1.10f);
    EXPECT_EQ(s->playCount(), 1);
    Frames(0.10f);  // 1.2 s > 1.15 s
    EXPECT_EQ(s->playCount(), 2);
    EXPECT_EQ(Info(s)->PlayCount, 2);
    Frames(1.15f);
    EXPECT_EQ(s->playCount(), 3);
    Frames(1.15f);
    EXPECT_EQ(Info(s), nullptr);  // recycled after the third
    EXPECT_EQ(manager->pooledCount(), 1u);

    engine::AudioSource* looping = manager->Play(205);
    EXPECT_TRUE(looping->loop);
    Frames(3.0f);
    EXPECT_NE(Info(looping), nullptr);
    EXPECT_TRUE(looping->isPlaying());

    // The end timers run on real time: a stopped game clock does not hold them.
    engine::Time::SetTimeScale(0);
    engine::AudioSource* click = manager->Play(201);
    Frames(0.7f);
    EXPECT_EQ(Info(click), nullptr);
}

// A stop and a play of a sound every frame, as a ticking counter makes them: records and end timers come back
// to their pools, and a reused timer times the play it was armed for, not one before it.
TEST_F(ManagerTest, StopAndPlayEveryFrameReuseRecordsAndEndTimers) {
    engine::AudioSource* tick = manager->Play(201);
    for (int i = 0; i < 100; ++i) {
        Frame(0.05f);
        manager->Stop(201);
        tick = manager->Play(201);
        ASSERT_NE(tick, nullptr);
    }
    EXPECT_EQ(manager->sourceCount(), 1u);
    EXPECT_LE(manager->endTimerCount(), 2u);
    // The last play (0.5 s clip) ends 0.65 s after it started, whatever its timer timed before.
    Frames(0.60f);
    EXPECT_NE(Info(tick), nullptr);
    Frames(0.10f);
    EXPECT_EQ(Info(tick), nullptr);
    EXPECT_EQ(manager->activeCount(), 0u);
}

TEST_F(ManagerTest, PauseAndUnPauseReArmTheRestOfTheClip) {
    engine::AudioSource* s = manager->Play(204);
    s->SetClip(assets->AddClip("five", 5.0f));  // the test's own 5 s clip on the record
    s->Play();
    Frames(2.0f);
    manager->Pause(s);
    EXPECT_EQ(Info(s)->Timer, nullptr);
    Frames(10.0f);
    EXPECT_NE(Info(s), nullptr);  // no timer while paused
    manager->UnPause(s);
    ASSERT_NE(Info(s)->Timer, nullptr);
    const int32_t uid = Info(s)->Uid;
    Frames(3.10f);
    EXPECT_EQ(Info(s)->Uid, uid);
    Frames(0.10f);  // 3.15 s after the resume: the second of three plays
    EXPECT_EQ(s->playCount(), 3);

    // A second resume replaces the pending timer instead of leaving it to count down a later play.
    manager->UnPause(s);
    manager->UnPause(s);
    Frames(0.2f);
    manager->StopAudioSource(s);
    engine::AudioSource* next = manager->Play(205);  // takes the same record, loops
    EXPECT_EQ(next, s);
    Frames(6.0f);
    ASSERT_NE(Info(next), nullptr);
    EXPECT_TRUE(next->isPlaying());
}

TEST_F(ManagerTest, StartTimesAtOrPastTheEndStartAtTheBeginning) {
    for (float start : {0.25f, 1.0f, 7.0f}) {
        const int32_t uid = manager->PlayByTml(SoundType::ui, assets->Clip("hit"), glm::vec3(0), false, 1, "UI", 0,
                                               false, start, false);
        ASSERT_GT(uid, 0);
        engine::AudioSource* s = manager->GetActiveAudioSourcesByType(SoundType::ui).back();
        EXPECT_EQ(s->timeSamples(), start < 1.0f ? 250 : 0) << start;
        manager->StopByTml(uid);
    }
}

TEST_F(ManagerTest, StopByIdZeroStopsTheFirstTimelinePlay) {
    manager->Play(201);
    const int32_t tml =
        manager->PlayByTml(SoundType::skill, assets->Clip("hit"), glm::vec3(0), false, 1, "SFX", 0, false, 0, false);
    manager->Play(201);
    EXPECT_EQ(manager->GetActiveAudioIdsByType(SoundType::ui), (std::vector<int32_t>{201, 201}));
    EXPECT_EQ(manager->GetActiveAudioIdsByType(SoundType::skill), std::vector<int32_t>{0});
    manager->Stop(0);
    EXPECT_TRUE(manager->GetActiveAudioIdsByType(SoundType::skill).empty());
    EXPECT_EQ(manager->activeCount(), 2u);
    manager->StopByTml(tml);  // already gone: nothing
    EXPECT_EQ(manager->activeCount(), 2u);
}

TEST_F(ManagerTest, GroupVolumesInDecibelsAndFades) {
    struct Case {
        float volume;
        float db;
    };
    auto* mixer = assets->mixer.get();
    float v = 1;
    for (const Case& c : {Case{0, -80}, Case{0.5f, -6.0206f}, Case{2, 0}, Case{0.0001f, -80}}) {
        manager->SetGroupVolume("Master/UI", c.volume, false, 0);
        mixer->GetFloat("volume_Master/UI", v);
        EXPECT_NEAR(v, c.db, 1e-3) << c.volume;
    }
    manager->SetGroupVolume("Master/SFX", 1, false, 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "声音】设置Group音量失败，找不到暴露的参数：volume_Master/SFX"));

    // A fade is linear in dB on scaled time; a second fade of the parameter replaces the first.
    mixer->SetFloat("volume_Master/BGM", 0);
    manager->SetGroupVolume("Master/BGM", 0.0001f, true, 1.0f);
    Frame(0.25f);
    mixer->GetFloat("volume_Master/BGM", v);
    EXPECT_NEAR(v, -20, 1e-3);
    // Its first step comes at once, with the frame's time (0.25 s of 2 s).
    manager->FadeSetGroupVolume("volume_Master/BGM", -20, 0, 2.0f);
    mixer->GetFloat("volume_Master/BGM", v);
    EXPECT_NEAR(v, -17.5f, 1e-3);
    engine::Time::SetTimeScale(0);
    Frames(1.0f);
    mixer->GetFloat("volume_Master/BGM", v);
    EXPECT_NEAR(v, -17.5f, 1e-3);  // no progress while time stands
    engine::Time::SetTimeScale(1);
    Frames(3.0f);
    mixer->GetFloat("volume_Master/BGM", v);
    EXPECT_NEAR(v, 0, 1e-3);
    manager->SetGroupVolume("Master/UI", 1, true, 0);  // no time: the target in the first frame
    mixer->GetFloat("volume_Master/UI", v);
    EXPECT_NEAR(v, 0, 1e-3);
}

TEST_F(ManagerTest, GroupSearchAndPitchRedirection) {
    // One match, none, several with an exact name, several without one.
    EXPECT_EQ(manager->Play(201)->outputAudioMixerGroup()->name, "UI");
    EXPECT_EQ(manager->Play(207)->outputAudioMixerGroup(), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "【声音】没有找到对应GroupPath:Nowhere"));
    auto tml = [this](const std::string& group, bool useTimescale) {
        manager->PlayByTml(SoundType::skill, assets->Clip("hit"), glm::vec3(0), false, 1, group, 0, useTimescale, 0,
                           false);
        return manager->GetActiveAudioSourcesByType(SoundType::skill).back();
    };
    EXPECT_EQ(tml("SFX", false)->outputAudioMixerGroup()->name, "SFX");
    EXPECT_EQ(tml("BGM", false)->outputAudioMixerGroup()->name, "BGM");
    EXPECT_FALSE(log->Contains(engine::LogLevel::Warning, "找到多个匹配的GroupPath"));
    EXPECT_EQ(tml("Master/B", false)->outputAudioMixerGroup()->name, "BGM");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "【声音】根据Master/B找到多个匹配的GroupPath 选取第一个BGM"));

    engine::Time::SetTimeScale(0.5f);
    engine::AudioSource* slow = tml("Master/SFX", true);
    EXPECT_FLOAT_EQ(slow->pitch, 0.5f);
    EXPECT_EQ(slow->outputAudioMixerGroup()->name, "SFX_0.5");
    engine::AudioSource* ui = tml("Master/UI", true);
    EXPECT_EQ(ui->outputAudioMixerGroup()->name, "UI");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "【声音】重定位没有找到对应的group：UI_0.5"));
}

TEST_F(ManagerTest, AnOutputChangeReplaysEveryActiveSourceAtItsTime) {
    engine::AudioSource* a = manager->Play(205);
    engine::AudioSource* b = manager->Play(204);
    Frames(0.5f);
    manager->Pause(b);
    engine::AudioSettings::RaiseConfigurationChanged(true);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, "【声音】切换设备后重新播放音乐"));
    EXPECT_EQ(a->playCount(), 2);
    EXPECT_EQ(b->playCount(), 2);
    EXPECT_TRUE(b->isPlaying());  // paused ones too
    EXPECT_NEAR(a->time(), 0.5f, 1e-3);
    EXPECT_NEAR(b->time(), 0.5f, 1e-3);
    manager->SetEnabled(false);
    engine::AudioSettings::RaiseConfigurationChanged(true);
    EXPECT_EQ(a->playCount(), 2);
}

TEST_F(ManagerTest, ALoadedScenesListenersGoOffWithinAFrame) {
    // The scene comes through the engine's loader, which raises the scene-loaded notice itself.
    engine::AudioListener* inScene = nullptr;
    auto& scenes = engine::SceneManager::Get();
    scenes.RegisterSource("Battle", [&](engine::Scene& scene) {
        engine::SceneObject* root = scenes.CreateRoot(scene, "SceneRoot");
        inScene = engine::SceneObject::Create("Ears", root->transform())->AddComponent<engine::AudioListener>();
    });
    engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    auto* cameraEars = camera->AddComponent<engine::AudioListener>();
    auto load = scenes.LoadSceneAsync("Battle");
    ASSERT_NE(load, nullptr);
    for (int i = 0; i < 10 && !load->IsDone(); ++i) Frame();
    ASSERT_TRUE(load->IsDone());
    ASSERT_NE(inScene, nullptr);
    Frame();
    EXPECT_FALSE(inScene->enabled());
    EXPECT_FALSE(cameraEars->enabled());
    ASSERT_NE(manager->listener(), nullptr);
    EXPECT_TRUE(manager->listener()->enabled());
    // The sweep runs once per notice.
    inScene->SetEnabled(true);
    Frame();
    EXPECT_TRUE(inScene->enabled());
}

TEST_F(ManagerTest, PositionalPlaysLoopInTheirOwnRecordOrSetTheirDistance) {
    engine::AudioSource* near = manager->Play(201, glm::vec3(1, 2, 3));
    ASSERT_NE(near, nullptr);
    EXPECT_TRUE(near->loop);
    EXPECT_EQ(Info(near)->Clip->PlayTimes, 0);
    EXPECT_EQ(manager->tables().m_Configs.at(201)->m_Clips[0]->PlayTimes, 1);  // the table keeps its count
    EXPECT_EQ(near->spatialBlend, 0.0f);
    EXPECT_EQ(near->transform()->position(), glm::vec3(1, 2, 3));
    engine::AudioSource* far = manager->Play(201, glm::vec3(4, 0, 0), 30.0f);
    EXPECT_EQ(far->spatialBlend, 1.0f);
    EXPECT_EQ(far->maxDistance, 30.0f);
    EXPECT_EQ(far->rolloffMode, engine::AudioRolloffMode::Linear);
    EXPECT_FALSE(far->loop);
    manager->StopAudioSource(far);
    engine::AudioSource* plain = manager->Play(201);  // the pooled source is set back to 2D
    EXPECT_EQ(plain, far);
    EXPECT_EQ(plain->spatialBlend, 0.0f);
    EXPECT_EQ(plain->maxDistance, 500.0f);
}

}  // namespace
}  // namespace audiotest
