#pragma once
// The facade manager "AudioMgr": turns sound ids into plays on pooled sources routed through one mixer,
// ends or repeats each play on a timer of its own, keeps its listener the only one that hears, and
// switches the music, the timeline's sounds and the download screen's music. Records, end timers and the
// lists that hold them are reused, so that a play and a stop allocate nothing once the pools are warm.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <tsl/ordered_map.h>

#include "audio/config/AudioConfig.h"
#include "engine/audio/AudioEvents.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "foundation/timer/Timer.h"
#include "host/frame/Base.h"
#include "host/views/SoundID.h"

namespace YarvGame::Audio {

// One per pooled source; goes back to the pool, never freed while the manager lives.
struct PlayingInfo {
    int32_t Uid = 0;  // 0 while resting in the pool
    int32_t Id = 0;   // 0 for timeline plays
    std::shared_ptr<ClipUnit> Clip;
    engine::AudioSource* Source = nullptr;
    SoundType Type = SoundType::bgm;
    GameBase::TimerPtr Timer;
    std::string GroupPath;
    int32_t PlayCount = 0;
    bool UseTimescale = false;

    // Kept so that a recycled record carries nothing of its last play into the next one.
    engine::RoutineHandle Fade;
    bool Paused = false;         // paused by the manager; survives a music clip still loading
    int32_t PendingSample = -1;  // a sample position asked for before the music clip arrived

    std::string ToString() const;
};

class AudioManager : public LuaFramework::Manager, public LuaFramework::ISoundPlayer {
public:
    static constexpr float kEndPadding = 0.15f;

    AudioManager() = default;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;
    ~AudioManager() override;
    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }

    // ---- the spine ----
    engine::AudioMixer* audioMixer();
    void Init();
    void Clear();
    engine::AudioSource* Play(int32_t id);
    engine::AudioSource* Play(int32_t id, glm::vec3 position);
    engine::AudioSource* Play(int32_t id, glm::vec3 position, float maxDistance);
    void Stop(int32_t id);
    void StopAudioSource(engine::AudioSource* source);
    void Pause(engine::AudioSource* source);
    void UnPause(engine::AudioSource* source);
    void PlayAtTimeSpmples(engine::AudioSource* source, int32_t sample);
    void SetGroupVolume(const std::string& groupPath, float volume, bool fade, float time);
    void FadeSetGroupVolume(const std::string& parameter, float current, float target, float time);
    std::vector<engine::AudioSource*> GetActiveAudioSourcesByType(SoundType type) const;
    std::vector<int32_t> GetActiveAudioIdsByType(SoundType type) const;
    const SoundTypeData* GetTypeData(SoundType type) const;
    static void SetAudioListenerPosCameraModule(glm::vec3 position);
    static void SetAudioListenerPos(glm::vec3 position);
    static inline bool CameraModuleMode = true;

    // ---- music ----
    void SwitchBGM(const std::vector<int32_t>& ids, bool continuePlay, float fadeOutTime);
    engine::AudioSource* SwitchBGM(int32_t id, bool continuePlay, float fadeOutTime);
    void StopBGM(float fadeOutTime);
    void PauseBGM();
    void UnPauseBGM();
    void SwitchBGMGroup(const std::string& from, const std::string& to);
    void stopAllType(SoundType type, const PlayingInfo* spared);

    // ---- timeline sounds ----
    int32_t PlayByTml(SoundType type, engine::AudioClip* clip, glm::vec3 position, bool isLoop, float volume,
                      const std::string& groupPath, int32_t limitCount, bool useTimescale, float startTime,
                      bool endByAudio);
    void StopByTml(int32_t sourceId);
    void PauseByTml(int32_t sourceId);
    void UnPauseByTml(int32_t sourceId);
    engine::AudioClip* LoadLanguageAudio(const std::string& audioName);
    void SetTmlAudioDynamicModule(int32_t value);
    int32_t TmlAudioDynamicModule() const { return _tmlAudioDynamicModule; }
    void ReleaseAllTmlAudio();

    // ---- download-screen music (before the manager exists) ----
    static void InitDownloadResAudioInfo();
    static void PlayLocal(bool loop);
    static engine::AudioClip* LoadLocalAudioClip();
    static std::string GetAudioPath(const std::string& audioName) { return localAudioPath + audioName; }
    static void SetLoginBGMVolume(float volume);
    static void StopDownloadAudio();
    static engine::SceneObject* downloadResAudioObject() { return downloadResAuddioObj.Get(); }
    static engine::AudioSource* downloadResAudioSource() { return localAudioSource.Get(); }
    static inline std::string localAudioPath = "Audio/";

    // ---- read access for the owner's tests and tools ----
    static int32_t audioAutoId;
    bool isInited() const { return m_bIsInited; }
    int32_t pauseBGMCount() const { return m_pauseBGMCount; }
    size_t activeCount() const { return m_ActiveSrcs.size(); }
    size_t pooledCount() const { return m_CacheSrc.size() - m_CacheHead; }
    size_t sourceCount() const { return m_Records.size(); }
    size_t endTimerCount() const { return m_EndTimers.size(); }
    const PlayingInfo* InfoOf(const engine::AudioSource* source) const;
    const std::vector<engine::AudioSource*>& prevBGMSources() const { return prevBGM; }
    const AudioTables& tables() const { return m_Tables; }
    engine::AudioListener* listener() const { return m_kListener.Get(); }
    size_t cachedTimelineClips() const { return _tmlAudioClipDic.size(); }
    bool IsTimelineUid(int32_t uid) const { return _tmlAudioSet.count(uid) != 0; }

    // ISoundPlayer: a button's click sound.
    void PlaySound(int id) override { Play(id); }

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    class EndTimer;
    using ActiveSources = tsl::ordered_map<engine::AudioSource*, PlayingInfo*, std::hash<engine::AudioSource*>,
                                           std::equal_to<engine::AudioSource*>,
                                           std::allocator<std::pair<engine::AudioSource*, PlayingInfo*>>,
                                           std::vector<std::pair<engine::AudioSource*, PlayingInfo*>>>;

    // The row of a configured play; none with the source already playing a music or ambience id.
    const AudioConfig* FindRow(int32_t id, engine::AudioSource*& running) const;
    PlayingInfo* TakeRecord(float maxDistance);
    PlayingInfo* TakeConfigured(int32_t id, float maxDistance, const AudioConfig& config);
    PlayingInfo* TakeTimeline(SoundType type);
    static void ApplyDistance(engine::AudioSource& source, float maxDistance);
    // False when no mixer is there: the caller puts the record back.
    bool StartRecord(PlayingInfo& info, bool fromConfig, bool useTimescale, bool delayTimer);
    void StartSource(engine::AudioSource& source, int32_t playCount, bool useTimescale, float startTime,
                     bool delayTimer);
    void ArmEndTimer(PlayingInfo& info, float seconds);
    std::shared_ptr<EndTimer> TakeEndTimer();
    PlayingInfo* TakePooledRecord();
    void PoolRecord(PlayingInfo& info);
    void OnEndTimer(PlayingInfo& info, int32_t uid);
    void RetrieveSource(engine::AudioSource* source);
    engine::AudioClip* LoadCachedClip(const std::string& name);
    const engine::AudioMixerGroup* FindGroup(const std::string& path);
    void RedirectForPitch(engine::AudioSource& source);
    void PlayBGMClip(PlayingInfo& info);
    void OnBGMArrived(PlayingInfo& info, int32_t uid, engine::AudioClip* clip);
    void FadeOutAndRecycle(PlayingInfo& info, float time);
    PlayingInfo* FindByUid(int32_t uid);
    void SweepListeners();
    void OnOutputChanged();
    engine::Routine GroupFade(std::string parameter, float current, float target, float time);
    engine::Routine DelayedEndTimer(int32_t uid, engine::Handle<engine::AudioSource> source, float seconds);
    std::vector<PlayingInfo*> ActiveOfType(SoundType type) const;

    engine::Handle<engine::AudioMixer> _audioMixer;
    GameBase::TimerMgr m_Timer;
    AudioTables m_Tables;
    engine::Handle<engine::SceneObject> m_AudioSourceRoot;
    ActiveSources m_ActiveSrcs;
    // Resting records, oldest first from m_CacheHead on; the slots before it are taken ones, dropped in one
    // move once they are half the list, so the list keeps its memory.
    std::vector<PlayingInfo*> m_CacheSrc;
    size_t m_CacheHead = 0;
    std::vector<std::unique_ptr<PlayingInfo>> m_Records;
    // Every end timer made; one is free again once neither a record nor the timer list holds it.
    std::vector<std::shared_ptr<EndTimer>> m_EndTimers;
    size_t m_NextEndTimer = 0;
    std::map<std::string, engine::Handle<engine::AudioClip>> m_CacheClips;
    std::map<std::string, engine::RoutineHandle> groupPathVolumeLogicTweenDic;
    std::map<int32_t, engine::RoutineHandle> delayTimerIEnumeratorDic;
    int32_t m_pauseBGMCount = 0;
    bool m_bIsInited = false;
    std::vector<engine::AudioSource*> prevBGM;
    std::shared_ptr<engine::LoadedScene> m_lastLoadedScene;
    bool m_bTryRemoveAL = false;
    int32_t m_sceneToken = 0;
    int32_t m_outputToken = 0;
    int32_t _tmlAudioDynamicModule = 0;
    std::set<int32_t> _tmlAudioSet;
    std::map<std::string, engine::Handle<engine::AudioClip>> _tmlAudioClipDic;

    static inline engine::Handle<engine::AudioListener> m_kListener;
    static inline engine::Handle<engine::SceneObject> downloadResAuddioObj;
    static inline engine::Handle<engine::AudioSource> localAudioSource;
    static inline int32_t downloadConfigToken = 0;
};

}  // namespace YarvGame::Audio
