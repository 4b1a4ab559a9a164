// Music switching and its pause counter, timeline sounds, and the download screen's music.

#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "tests/audio/AudioFixture.h"

namespace audiotest {
namespace {

// Columns are id, type, group, clip names, volumes in percent and play counts, so id 5 plays m5 at
// 0.8. Ids 5 and 6 are the two pieces of music that the switching tests trade against each other.
constexpr const char* kRows = R"(,[5,"bgm","BGM",["m5"],[80],[0]],[6,"bgm","BGM",["m6"],[100],[0]])"
                              R"(,[7,"amb","BGM",["m7"],[100],[0]],[201,"ui","UI",["click"],[100],[1]])";

// Plays go through the manager while the test decides when music arrives: a request waits in
// assets->pendingMusic until DeliverMusic hands the clips over, and time passes only through Frame
// and Frames.
class MusicTest : public AudioTest {
protected:
    // The clips are registered before Init reads the rows. m7, which row 7 names, gets no clip,
    // and the missing-clip check depends on that.
    void SetUp() override {
        AudioTest::SetUp();
        assets->AddClip("m5", 5.0f);
        assets->AddClip("m6", 5.0f);
        assets->AddClip("hit", 1.0f);
        assets->AddClip("click", 0.5f);
        Init(kRows);
    }
    // Returns the uid of the play, or 0 when nothing was started. A limit of 0 means no limit, and
    // the arguments not offered here stay the same for all plays in these tests.
    int32_t Tml(engine::AudioClip* clip, bool loop = false, int32_t limit = 0, bool endByAudio = false) {
        return manager->PlayByTml(SoundType::skill, clip, glm::vec3(0), loop, 1, "SFX", limit, false, 0, endByAudio);
    }
};

TEST_F(MusicTest, MusicArrivesLaterAndFadesIn) {
    engine::AudioSource* s = manager->Play(5);
    ASSERT_NE(s, nullptr);
    // Play hands out the source at once, before the clip has been delivered, so callers must cope
    // with a source whose clip is still null.
    EXPECT_EQ(s->clip(), nullptr);
    ASSERT_EQ(assets->pendingMusic.size(), 1u);
    EXPECT_EQ(assets->pendingMusic[0].first, "m5");
    assets->DeliverMusic();
    EXPECT_EQ(s->clip(), assets->Clip("m5"));
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->volume(), 0.0f);
    Frame(0.5f);
    // Halfway through, the fade has reached 0.5 to the fourth power, 0.0625, of the row's 0.8,
    // which is 0.05. A linear fade would already stand at 0.4.
    EXPECT_NEAR(s->volume(), 0.8f * 0.0625f, 1e-4);
    // Together with the frame before, this makes 1.1 seconds, just past the end of the fade, so
    // the volume must sit exactly on the row's value.
    Frames(0.6f);
    EXPECT_FLOAT_EQ(s->volume(), 0.8f);

    // A missing clip is logged and the play stays, silent.
    engine::AudioSource* amb = manager->Play(7);
    assets->DeliverMusic();
    // The UID in the message is 2 because this is the second play of the test. Another play added
    // further up would change the expected text.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[AudioManager]无法找到音频：ID:7,UID:2 Clip: m7, Type: amb"));
    EXPECT_NE(Info(amb), nullptr);

    // A clip arriving for a play that was stopped meanwhile starts nothing, also when the record is in use again.
    manager->Stop(5);
    manager->Stop(7);
    manager->Play(6);
    engine::AudioSource* reused = manager->Play(201);
    assets->DeliverMusic();
    EXPECT_EQ(reused->clip(), assets->Clip("click"));
}

TEST_F(MusicTest, ReviewModeKeepsMusicActiveAndSilent) {
    assets->review = true;
    engine::AudioSource* s = manager->Play(5);
    ASSERT_NE(s, nullptr);
    // In review mode the clip is not even requested, yet the id still counts as active, so code
    // asking which music is on gets the usual answer.
    EXPECT_TRUE(assets->pendingMusic.empty());
    EXPECT_EQ(manager->GetActiveAudioIdsByType(SoundType::bgm), std::vector<int32_t>{5});
    // Ten seconds is twice the length of m5, so a play that ended with its clip would be gone by
    // now.
    Frames(10.0f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_NE(Info(s), nullptr);
}

TEST_F(MusicTest, SwitchingKeepsTheSameSetAndFadesOutAChangedOne) {
    engine::AudioSource* five = manager->SwitchBGM(5, false, 1.0f);
    assets->DeliverMusic();
    ASSERT_NE(five, nullptr);
    // Lets the one second fade-in finish, so that the later fade-out starts from the full 0.8.
    Frames(1.2f);
    manager->SwitchBGM(std::vector<int32_t>{5}, false, 1.0f);
    // Neither the same list nor a longer one that still contains 5 may start or request anything;
    // the count stays at 1 and no clip is pending.
    manager->SwitchBGM(std::vector<int32_t>{5, 6}, false, 1.0f);
    EXPECT_EQ(manager->activeCount(), 1u);
    EXPECT_TRUE(assets->pendingMusic.empty());

    engine::AudioSource* six = manager->SwitchBGM(6, false, 1.0f);
    ASSERT_NE(six, nullptr);
    EXPECT_NE(six, five);
    // The list names only the new source straight after the switch, although the old one is still
    // audible and active while it fades.
    EXPECT_EQ(manager->prevBGMSources(), std::vector<engine::AudioSource*>{six});
    Frame(0.5f);
    // The old music falls along the same curve as the fade-in: 1 - 0.0625 leaves 0.9375 of 0.8,
    // which is 0.75.
    EXPECT_NEAR(five->volume(), 0.8f * (1 - 0.0625f), 1e-4);
    // The clip of 6 has not been delivered at this point, so the old music's fade-out and
    // recycling do not wait for the new clip.
    Frames(0.6f);
    EXPECT_EQ(Info(five), nullptr);  // faded out and recycled
    EXPECT_NE(Info(six), nullptr);
    manager->SwitchBGM(std::vector<int32_t>{}, false, 1.0f);  // an empty list does nothing
    EXPECT_EQ(manager->prevBGMSources(), std::vector<engine::AudioSource*>{six});
}

TEST_F(MusicTest, ContinuePositionAndAPauseSurviveTheClipsArrival) {
    manager->SwitchBGM(5, false, 0.0f);
    assets->DeliverMusic();
    engine::AudioSource* five = manager->prevBGMSources().front();
    // Moves the position away from 0; otherwise a switch that ignored the continue flag would pass
    // the comparison below.
    Frames(2.0f);
    const int32_t at = five->timeSamples();
    ASSERT_GT(at, 0);
    manager->PauseBGM();
    // The second argument asks the new music to continue at the old position. The position has to
    // be kept until the clip arrives, since a source without a clip cannot hold it yet.
    engine::AudioSource* six = manager->SwitchBGM(6, true, 0.0f);
    assets->DeliverMusic();
    EXPECT_EQ(six->clip(), assets->Clip("m6"));
    EXPECT_EQ(six->timeSamples(), at);
    // The pause came before this source existed, so the arriving clip must be set and positioned
    // without starting to play.
    EXPECT_TRUE(six->isPaused());
    EXPECT_EQ(Info(six)->Timer, nullptr);
    manager->UnPauseBGM();
    EXPECT_TRUE(six->isPlaying());
}

TEST_F(MusicTest, ThePauseCounterNeedsAResumePerPause) {
    engine::AudioSource* s = manager->Play(5);
    assets->DeliverMusic();
    Frames(1.0f);
    manager->PauseBGM();
    manager->PauseBGM();
    // The counter runs 1, 2, 1 here and reaches 0 with the next resume. Only that last one lets
    // the music go on, so two independent callers can each hold a pause.
    manager->UnPauseBGM();
    EXPECT_TRUE(s->isPaused());
    manager->UnPauseBGM();
    EXPECT_TRUE(s->isPlaying());
    // A surplus resume drives the counter below 0; a single pause then still pauses and one resume frees it.
    manager->UnPauseBGM();
    EXPECT_EQ(manager->pauseBGMCount(), -1);
    // This takes the counter from -1 to 0 and still pauses, and the resume takes it back to -1 and
    // still plays. Whether music is paused can therefore not be read from the counter alone.
    manager->PauseBGM();
    EXPECT_TRUE(s->isPaused());
    manager->UnPauseBGM();
    EXPECT_TRUE(s->isPlaying());
    // Music played while the counter is up starts paused; Init resets the counter.
    manager->PauseBGM();
    // Two pauses are needed because the counter stands at -1: they take it to 0 and then to 1, and
    // only a value above 0 counts as up for music started later.
    manager->PauseBGM();
    manager->Stop(5);
    engine::AudioSource* six = manager->Play(6);
    assets->DeliverMusic();
    EXPECT_TRUE(six->isPaused());
    // The counter is still 1 here, with no resume to match it, so the 0 below can only come from
    // Init.
    Init(kRows);
    EXPECT_EQ(manager->pauseBGMCount(), 0);
}

TEST_F(MusicTest, SwitchBGMGroupMovesOnlyTheNamedGroup) {
    engine::AudioSource* s = manager->Play(5);
    // The music plays on BGM, so a switch that names UI as the old group must leave it alone. The
    // source is moved while its clip is still pending.
    manager->SwitchBGMGroup("UI", "BGM2");
    EXPECT_EQ(s->outputAudioMixerGroup()->name, "BGM");
    manager->SwitchBGMGroup("BGM", "BGM2");
    EXPECT_EQ(s->outputAudioMixerGroup()->name, "BGM2");
}

TEST_F(MusicTest, TimelinePlaysHonourTheirLimitAndLoop) {
    engine::AudioClip* hit = assets->Clip("hit");
    EXPECT_GT(Tml(hit, false, 2), 0);
    EXPECT_GT(Tml(hit, false, 2), 0);
    // Two plays of the clip are active, which is the limit, so the third is refused with 0. The
    // next call passes limit 0 and goes through, which makes three active plays.
    EXPECT_EQ(Tml(hit, false, 2), 0);
    EXPECT_GT(Tml(hit, false, 0), 0);
    EXPECT_EQ(manager->activeCount(), 3u);

    EXPECT_EQ(Tml(nullptr), 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "【声音】战斗音效Clip为空"));
    EXPECT_EQ(manager->activeCount(), 3u);

    // Empties the manager so that the looping play below is the only one; front() and the final
    // count of 0 rely on that.
    manager->Clear();
    Init(kRows);
    const int32_t loop = Tml(hit, true);
    // Five times the length of the clip, so only the loop flag can keep the play alive.
    Frames(5.0f);
    engine::AudioSource* s = manager->GetActiveAudioSourcesByType(SoundType::skill).front();
    EXPECT_TRUE(s->isPlaying());
    // Uids that belong to no play are ignored. The pause and resume that follow show that the loop
    // was not hit by mistake.
    for (int32_t bad : {0, -1, 999}) manager->StopByTml(bad);
    manager->PauseByTml(loop);
    EXPECT_TRUE(s->isPaused());
    manager->UnPauseByTml(loop);
    EXPECT_TRUE(s->isPlaying());
    manager->StopByTml(loop);
    EXPECT_EQ(manager->activeCount(), 0u);

    // Without the mixer a timeline play yields nothing and leaves nothing active.
    assets->preloadDone = false;
    // The fixture's manager was initialised while the mixer was available, so a second manager is
    // created after preloadDone is cleared.
    auto* fresh = engine::SceneObject::Create("Other")->AddComponent<AudioManager>();
    EXPECT_EQ(fresh->PlayByTml(SoundType::skill, hit, glm::vec3(0), false, 1, "SFX", 0, false, 0, false), 0);
    EXPECT_EQ(fresh->activeCount(), 0u);
}

TEST_F(MusicTest, EndByAudioArmsAFrameLateAndReleasesItsClip) {
    // Folder and extension are dropped, so the path resolves to the clip registered as "hit".
    engine::AudioClip* hit = manager->LoadLanguageAudio("Voice/hit.ogg");
    ASSERT_EQ(hit, assets->Clip("hit"));
    const int32_t uid = Tml(hit, false, 0, true);
    EXPECT_TRUE(manager->IsTimelineUid(uid));
    const auto* info = manager->InfoOf(manager->GetActiveAudioSourcesByType(SoundType::skill).front());
    EXPECT_EQ(info->Timer, nullptr);
    // The end timer is armed only after a frame has passed, so a play started and inspected in the
    // same frame has none yet.
    Frame(0.05f);
    EXPECT_NE(info->Timer, nullptr);
    Frames(1.2f);
    EXPECT_EQ(manager->activeCount(), 0u);
    // The end of the play also gives the clip back and empties the cache, so the caller has no
    // release to make.
    EXPECT_EQ(assets->syncReleased, std::vector<std::string>{"hit"});
    EXPECT_EQ(manager->cachedTimelineClips(), 0u);

    // With a dynamic module set the clip stays until the module changes.
    manager->SetTmlAudioDynamicModule(3);
    // Drops the release recorded above, so the checks below see only what the module changes
    // cause.
    assets->syncReleased.clear();
    hit = manager->LoadLanguageAudio("hit");
    Tml(hit, false, 0, true);
    Frames(1.3f);
    EXPECT_TRUE(assets->syncReleased.empty());
    // Setting the module it already has is no change and releases nothing; going from 3 to 0 does.
    manager->SetTmlAudioDynamicModule(3);
    EXPECT_TRUE(assets->syncReleased.empty());
    manager->SetTmlAudioDynamicModule(0);
    EXPECT_EQ(assets->syncReleased, std::vector<std::string>{"hit"});
    manager->LoadLanguageAudio("hit");
    // The module is already 0, yet the cached clip is released. A repeated 0 thus acts differently
    // from the repeated 3 above.
    manager->SetTmlAudioDynamicModule(0);
    EXPECT_EQ(assets->syncReleased, (std::vector<std::string>{"hit", "hit"}));
}

TEST_F(MusicTest, ReleasingAllStopsTimelinePlaysAndReleasesEachClipOnce) {
    engine::AudioClip* hit = manager->LoadLanguageAudio("hit");
    // Both plays loop, so neither would end by itself; they can only go through the release call
    // below.
    Tml(hit, true, 0, true);
    Tml(hit, true, 0, true);
    manager->ReleaseAllTmlAudio();
    EXPECT_EQ(manager->activeCount(), 0u);
    EXPECT_EQ(assets->syncReleased, (std::vector<std::string>{"hit", "hit"}));  // one per play's stop
    EXPECT_EQ(manager->cachedTimelineClips(), 0u);
}

TEST_F(MusicTest, LanguageAudioRemembersAMiss) {
    EXPECT_EQ(manager->LoadLanguageAudio("Voice/none.wav"), nullptr);
    // Both spellings shorten to "none". The first miss is remembered, so the asset side is asked
    // once and the second call returns null straight away.
    EXPECT_EQ(manager->LoadLanguageAudio("none"), nullptr);
    EXPECT_EQ(assets->syncLoads, std::vector<std::string>{"none"});
}

TEST_F(MusicTest, DownloadScreenMusic) {
    assets->loginBgm = "login";
    // The login name is looked up with the "Audio/" prefix, so the clip must be stored under the
    // prefixed key.
    assets->clips["Audio/login"] = engine::AudioClip::Create("login", 30.0f);
    AudioManager::InitDownloadResAudioInfo();
    engine::SceneObject* object = AudioManager::downloadResAudioObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->name(), "DownloadResAudioManager");
    EXPECT_TRUE(object->keptAcrossLoads());
    EXPECT_EQ(object->GetComponent<engine::AudioListener>(), nullptr);  // the manager's listener hears already
    engine::AudioSource* s = AudioManager::downloadResAudioSource();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->loop);
    Frames(2.0f);
    AudioManager::InitDownloadResAudioInfo();
    EXPECT_EQ(AudioManager::downloadResAudioObject(), object);
    // The second call reuses the object and its source, so pointers taken from the first call stay
    // valid and no second copy of the music sounds.
    EXPECT_EQ(engine::World::Get().FindObjectsOfType<engine::AudioSource>(true).size(), 1u);
    EXPECT_EQ(s->time(), 0.0f);  // restarted
    EXPECT_TRUE(log->Contains("init 2"));

    Frames(1.0f);
    engine::AudioSettings::RaiseConfigurationChanged(true);
    // The music has to go on from the second it had reached, not from the start, after the audio
    // configuration changes.
    EXPECT_NEAR(s->time(), 1.0f, 1e-3);
    AudioManager::SetLoginBGMVolume(0.25f);
    EXPECT_EQ(s->volume(), 0.25f);

    // Destroys the object, so the object and s pointers above must not be used from here on.
    AudioManager::StopDownloadAudio();
    EXPECT_EQ(AudioManager::downloadResAudioObject(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("DownloadResAudioManager"), nullptr);
    AudioManager::SetLoginBGMVolume(1);  // nothing there: nothing happens
}

TEST_F(MusicTest, DownloadScreenBringsAListenerOnlyWhenNoneExistsAndInitMutesIt) {
    engine::DestroyImmediate(host);  // no manager, no listener yet
    assets->loginBgm = "";
    AudioManager::InitDownloadResAudioInfo();
    engine::SceneObject* object = AudioManager::downloadResAudioObject();
    auto* ears = object->GetComponent<engine::AudioListener>();
    ASSERT_NE(ears, nullptr);
    EXPECT_FALSE(AudioManager::downloadResAudioSource()->isPlaying());  // no login music configured
    // Replaces the fixture's host and manager, since the old pointers refer to destroyed objects.
    host = engine::SceneObject::Create("GameManager");
    manager = host->AddComponent<AudioManager>();
    Init(kRows);
    // The listener component stays on the download object but is switched off, leaving the hearing
    // to the manager's own.
    EXPECT_FALSE(ears->enabled());
}

}  // namespace
}  // namespace audiotest
