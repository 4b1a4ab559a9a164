/*
 * Plays sounds by id on pooled audio sources and takes each source back when its play ends. A play
 * looks up its row, takes a record with its source into m_ActiveSrcs, routes it to a mixer group
 * and starts the clip with an end timer. Update drives these timers, and OnEndTimer starts the
 * clip again or stops it. RetrieveSource then strips the record and returns it to the pool. The
 * record's Uid, new for each play and 0 in the pool, tells late timers and routines that their
 * play is over. Configured plays need Init first.
 */
#include "audio/manager/AudioManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "audio/manager/IAudioAssets.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace YarvGame::Audio {

int32_t AudioManager::audioAutoId = 0;

namespace {

// These statics outlive a manager object, so the world reset puts back their starting values.
const bool registered = [] {
    engine::World::RegisterReset("audio.manager", [] {
        AudioManager::audioAutoId = 0;
        AudioManager::CameraModuleMode = true;
    });
    return true;
}();

bool IsStreamed(SoundType t) { return t == SoundType::bgm || t == SoundType::amb; }

}  // namespace

// Ends or repeats one play of one record. The record's uid at arming is kept, so that a timer that fires
// after the record went on to another play does nothing.
class AudioManager::EndTimer final : public GameBase::Timer {
public:
    explicit EndTimer(AudioManager& owner) : Timer(0, 0), owner_(owner) {}

    // The bare record pointer holds because m_Records keeps its records as long as the manager
    // lives.
    void Arm(PlayingInfo& record, float seconds) {
        record_ = &record;
        uid_ = record.Uid;
        // The state a timer made for `seconds` with no hold starts in.
        Restart(seconds, 0, -1);
    }

protected:
    void OnUpdate(float) override { owner_.OnEndTimer(*record_, uid_); }

private:
    AudioManager& owner_;
    PlayingInfo* record_ = nullptr;
    int32_t uid_ = 0;
};

std::string PlayingInfo::ToString() const {
    return fmt::format("ID:{},UID:{} Clip: {}, Type: {}, GroupPath: {}", Id, Uid, Clip ? Clip->ClipPath : "",
                       SoundTypeName(Type), GroupPath);
}

// Both callbacks capture this manager, so they must be gone before it is. A token of 0 means no
// subscription.
AudioManager::~AudioManager() {
    if (m_sceneToken) engine::SceneEvents::UnsubscribeSceneLoaded(m_sceneToken);
    if (m_outputToken) engine::AudioSettings::UnsubscribeConfigurationChanged(m_outputToken);
}

// Loaded on first use once preloading is done. Until then this gives null, StartRecord returns
// false and Play puts its record back.
engine::AudioMixer* AudioManager::audioMixer() {
    if (!_audioMixer && AudioAssets::Get().PreloadDone()) _audioMixer = AudioAssets::Get().LoadMixer("MainAudioMixer");
    return _audioMixer.Get();
}

// May run again: the tables are read anew, while the root, the listener and the scene subscription
// are made just where they do not exist yet.
void AudioManager::Init() {
    IAudioAssets& assets = AudioAssets::Get();
    m_Tables.Load(assets.LoadConfigBytes("client/AudioDefine", ".json"),
                  assets.LoadConfigBytes("client/AudioConfig", ".json"));
    if (!m_AudioSourceRoot) {
        engine::SceneObject* root = engine::SceneObject::Create("AudioSource", transform());
        m_AudioSourceRoot = root;
    }
    if (!m_kListener) {
        engine::SceneObject* object = engine::SceneObject::Create("AudioListener", transform());
        m_kListener = object->AddComponent<engine::AudioListener>();
    }
    // One subscription is enough: a second Init would only mark the same sweep twice.
    if (!m_sceneToken) {
        m_sceneToken = engine::SceneEvents::SubscribeSceneLoaded([this](const std::shared_ptr<engine::LoadedScene>& s) {
            m_lastLoadedScene = s;
            m_bTryRemoveAL = true;
        });
    }
    m_bIsInited = true;
    m_pauseBGMCount = 0;
    // The download screen's object may carry a listener of its own, which is switched off in
    // favour of the manager's. An exception here is logged and Init still completes.
    if (engine::SceneObject* download = downloadResAuddioObj.Get()) {
        try {
            if (auto* l = download->GetComponent<engine::AudioListener>()) l->SetEnabled(false);
        } catch (const std::exception& e) {
            engine::Log::Error(engine::DescribeException(e));
        }
    }
}

// Stops the active plays and empties the configuration rows and the clip cache; definition rows
// and pooled sources stay. Configured plays are refused until the next Init.
void AudioManager::Clear() {
    m_bIsInited = false;
    m_Tables.m_Configs.clear();
    // StopAudioSource erases from m_ActiveSrcs, so the sources are copied out first. Going from
    // the newest back, the ordered map gives up its last entry each time and has nothing to shift.
    std::vector<engine::AudioSource*> keys;
    keys.reserve(m_ActiveSrcs.size());
    for (const auto& [source, info] : m_ActiveSrcs) keys.push_back(source);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) StopAudioSource(*it);
    m_CacheClips.clear();
    audioAutoId = 0;
}

// ---- records ----

void AudioManager::ApplyDistance(engine::AudioSource& source, float maxDistance) {
    // Both branches set the same four fields, because a pooled source still has the values of its
    // last play.
    if (maxDistance > 0) {
        source.minDistance = 0;
        source.maxDistance = maxDistance;
        source.spatialBlend = 1;
        source.rolloffMode = engine::AudioRolloffMode::Linear;
    } else {
        source.minDistance = 1;
        source.maxDistance = 500;
        source.spatialBlend = 0;
        source.rolloffMode = engine::AudioRolloffMode::Logarithmic;
    }
}

// Takes the record that has rested longest. The head moves on instead of erasing the front; once
// the list is used up, clear resets it and keeps its memory.
PlayingInfo* AudioManager::TakePooledRecord() {
    if (m_CacheHead == m_CacheSrc.size()) return nullptr;
    PlayingInfo* info = m_CacheSrc[m_CacheHead++];
    if (m_CacheHead == m_CacheSrc.size()) {
        m_CacheSrc.clear();
        m_CacheHead = 0;
    }
    return info;
}

void AudioManager::PoolRecord(PlayingInfo& info) {
    // Drops the taken slots once they are half the list: with 10 slots and a head of 5, the 5
    // resting records move to the front. No more records move than slots are dropped, which keeps
    // the average cost low.
    if (m_CacheHead > 0 && m_CacheHead * 2 >= m_CacheSrc.size()) {
        m_CacheSrc.erase(m_CacheSrc.begin(), m_CacheSrc.begin() + static_cast<std::ptrdiff_t>(m_CacheHead));
        m_CacheHead = 0;
    }
    m_CacheSrc.push_back(&info);
}

// The record returned is already in m_ActiveSrcs, so it must go back through RetrieveSource. Id,
// Clip, Type and GroupPath still hold the last play's values until the caller sets them.
PlayingInfo* AudioManager::TakeRecord(float maxDistance) {
    PlayingInfo* info = TakePooledRecord();
    if (!info) {
        if (!m_AudioSourceRoot) m_AudioSourceRoot = engine::SceneObject::Create("AudioSource", transform());
        engine::SceneObject* object = engine::SceneObject::Create("AudioSource", m_AudioSourceRoot->transform());
        auto record = std::make_unique<PlayingInfo>();
        record->Source = object->AddComponent<engine::AudioSource>();
        info = record.get();
        m_Records.push_back(std::move(record));
    }
    info->Uid = ++audioAutoId;
    engine::AudioSource& source = *info->Source;
    source.pitch = 1;
    source.transform()->SetLocalPosition(glm::vec3(0));
    ApplyDistance(source, maxDistance);
    source.loop = false;
    m_ActiveSrcs.emplace(&source, info);
    return info;
}

PlayingInfo* AudioManager::TakeConfigured(int32_t id, float maxDistance, const AudioConfig& config) {
    if (!m_bIsInited) return nullptr;
    PlayingInfo* info = TakeRecord(maxDistance);
    info->Id = id;
    info->Clip = config.GetPlayInfo();
    info->GroupPath = config.GroupPath;
    info->Type = config.soundType;
    return info;
}

// Timeline plays have no table row, so they get a ClipUnit of their own that can be changed
// without touching a configured one.
PlayingInfo* AudioManager::TakeTimeline(SoundType type) {
    PlayingInfo* info = TakeRecord(0);
    info->Type = type;
    info->Id = 0;
    info->Clip = std::make_shared<ClipUnit>();
    info->GroupPath.clear();
    return info;
}

const PlayingInfo* AudioManager::InfoOf(const engine::AudioSource* source) const {
    auto it = m_ActiveSrcs.find(const_cast<engine::AudioSource*>(source));
    return it == m_ActiveSrcs.end() ? nullptr : it->second;
}

PlayingInfo* AudioManager::FindByUid(int32_t uid) {
    for (const auto& [source, info] : m_ActiveSrcs)
        if (info->Uid == uid) return info;
    return nullptr;
}

// Returns a copy, so a caller can stop plays while walking it although that erases from
// m_ActiveSrcs.
std::vector<PlayingInfo*> AudioManager::ActiveOfType(SoundType type) const {
    std::vector<PlayingInfo*> out;
    for (const auto& [source, info] : m_ActiveSrcs)
        if (info->Type == type) out.push_back(info);
    return out;
}

// ---- plays ----

const AudioConfig* AudioManager::FindRow(int32_t id, engine::AudioSource*& running) const {
    // Null is returned in two cases: an unknown id leaves running as it was, while a music or
    // ambience id already active, even if paused, sets it.
    auto found = m_Tables.m_Configs.find(id);
    if (found == m_Tables.m_Configs.end()) {
        engine::Log::Warning("Can't play audio for id=" + std::to_string(id));
        return nullptr;
    }
    // One source per music or ambience id, whatever its state.
    if (IsStreamed(found->second->soundType)) {
        for (const auto& [source, info] : m_ActiveSrcs) {
            if (info->Id == id) {
                running = source;
                return nullptr;
            }
        }
    }
    return found->second.get();
}

// The explicit 0.0f picks the overload with a distance; the two-argument one would loop the sound.
engine::AudioSource* AudioManager::Play(int32_t id) { return Play(id, glm::vec3(0), 0.0f); }

engine::AudioSource* AudioManager::Play(int32_t id, glm::vec3 position, float maxDistance) {
    engine::AudioSource* running = nullptr;
    const AudioConfig* row = FindRow(id, running);
    if (!row) return running;
    const AudioConfig& config = *row;
    PlayingInfo* info = TakeConfigured(id, maxDistance, config);
    if (!info) return nullptr;
    engine::AudioSource* source = info->Source;
    if (maxDistance > 0) source->transform()->SetPosition(position);
    if (!StartRecord(*info, true, false, false)) {
        RetrieveSource(source);
        return nullptr;
    }
    // StartRecord may have ended the play already, for instance when its clip was not found. The
    // record is then back in the pool and must not be used as this play's.
    if (!m_ActiveSrcs.count(source)) return nullptr;
    // Music that starts while the pause count is above 0 is paused at once.
    if (info->Type == SoundType::bgm && m_pauseBGMCount > 0) Pause(source);
    return source;
}

engine::AudioSource* AudioManager::Play(int32_t id, glm::vec3 position) {
    engine::AudioSource* running = nullptr;
    const AudioConfig* row = FindRow(id, running);
    if (!row) return running;
    const AudioConfig& config = *row;
    PlayingInfo* info = TakeConfigured(id, 0, config);
    if (!info) return nullptr;
    // This play loops; the table's own entry, shared by every play of it, keeps its count.
    if (info->Clip) {
        info->Clip = std::make_shared<ClipUnit>(*info->Clip);
        // StartRecord turns 0 into a looping source, and OnEndTimer neither stops nor restarts a
        // play with that count.
        info->Clip->PlayTimes = 0;
    }
    engine::AudioSource* source = info->Source;
    source->transform()->SetPosition(position);
    if (!StartRecord(*info, true, false, false)) {
        RetrieveSource(source);
        return nullptr;
    }
    return m_ActiveSrcs.count(source) ? source : nullptr;
}

// True does not mean that the sound is playing: a play without a clip is ended inside StartSource
// and still returns true.
bool AudioManager::StartRecord(PlayingInfo& info, bool fromConfig, bool useTimescale, bool delayTimer) {
    engine::AudioMixer* mixer = audioMixer();
    if (!mixer) return false;
    engine::AudioSource& source = *info.Source;
    // A row without candidates has nothing to play: the record goes back like one without a clip.
    if (!info.Clip) {
        source.SetClip(nullptr);
        StartSource(source, 1, useTimescale, 0, delayTimer);
        return true;
    }
    if (info.Clip->PlayTimes <= 0) source.loop = true;
    source.SetOutput(mixer, FindGroup(info.GroupPath));
    // Music and ambience leave here, before a volume or clip is set: PlayBGMClip takes over.
    if (fromConfig && IsStreamed(info.Type)) {
        PlayBGMClip(info);
        return true;
    }
    source.SetVolume(info.Clip->Volume);
    if (fromConfig && info.Type != SoundType::skill) {
        source.SetClip(LoadCachedClip(info.Clip->ClipPath));
        if (!source.clip()) engine::Log::Error("[AudioManager]无法找到音频: " + info.ToString());
    } else if (fromConfig) {
        source.SetClip(nullptr);
    }
    StartSource(source, info.Clip->PlayTimes, useTimescale, info.Clip->StartTime, delayTimer);
    return true;
}

engine::AudioClip* AudioManager::LoadCachedClip(const std::string& name) {
    if (name.empty()) {
        engine::Log::Warning("音频名称为空！");
        return nullptr;
    }
    auto it = m_CacheClips.find(name);
    // A cached handle can have lost its clip, which is then loaded again. Failed loads are not
    // stored, so the next play tries once more.
    if (it != m_CacheClips.end() && it->second) return it->second.Get();
    engine::AudioClip* clip = AudioAssets::Get().LoadSE(name);
    if (!clip) {
        engine::Log::Warning("无法找到音频：" + name);
        return nullptr;
    }
    m_CacheClips[name] = clip;
    return clip;
}

// Starts one run of the source's clip and arms its end; repeats come back here from OnEndTimer
// with the count that is left. A source without a clip is stopped and its record pooled.
void AudioManager::StartSource(engine::AudioSource& source, int32_t playCount, bool useTimescale, float startTime,
                               bool delayTimer) {
    if (source.isPlaying()) return;
    engine::AudioClip* clip = source.clip();
    if (!clip) {
        StopAudioSource(&source);
        return;
    }
    if (useTimescale) {
        source.pitch = engine::Time::timeScale();
        RedirectForPitch(source);
    } else {
        source.pitch = 1;
    }
    const float length = clip->length();
    // Turns seconds into a sample position: 2.5 s into a 10 s clip of 441000 samples gives a ratio
    // of 0.25 and sample 110250. A start at or past the end gives the sample count itself, which
    // lies just outside the clip, so it becomes 0.
    const float ratio = length > 0 ? std::clamp(startTime / length, 0.0f, 1.0f) : 0.0f;
    int32_t sample = static_cast<int32_t>(ratio * static_cast<float>(clip->samples()));
    if (sample == clip->samples()) sample = 0;
    source.SetTimeSamples(sample);
    source.Play();
    auto found = m_ActiveSrcs.find(&source);
    if (found == m_ActiveSrcs.end()) return;
    PlayingInfo& info = *found->second;
    info.PlayCount = playCount;
    info.UseTimescale = useTimescale;
    info.Paused = false;
    // A 2 s clip gets 2.15 s, so that the source has time to finish before OnEndTimer restarts it;
    // StartSource does nothing while it is still playing.
    const float wait = length + kEndPadding;
    if (delayTimer) {
        auto old = delayTimerIEnumeratorDic.find(info.Uid);
        if (old != delayTimerIEnumeratorDic.end()) {
            StopRoutine(old->second);
            delayTimerIEnumeratorDic.erase(old);
        }
        const int32_t uid = info.Uid;
        // Registered before it starts: the routine removes its own entry when it runs.
        delayTimerIEnumeratorDic[uid] = {};
        engine::RoutineHandle h =
            StartRoutine(DelayedEndTimer(uid, engine::Handle<engine::AudioSource>(&source), wait));
        // Looked up again because the routine may have removed its entry by now; storing the
        // handle blindly would leave a stale one behind.
        auto entry = delayTimerIEnumeratorDic.find(uid);
        if (entry != delayTimerIEnumeratorDic.end()) entry->second = h;
    } else {
        ArmEndTimer(info, wait);
    }
}

// Arms the timer one frame later, provided the source still exists and still carries the same
// play. The uid check matters because the source may have been pooled and reused in between.
engine::Routine AudioManager::DelayedEndTimer(int32_t uid, engine::Handle<engine::AudioSource> source, float seconds) {
    co_await engine::NextFrame();
    delayTimerIEnumeratorDic.erase(uid);
    if (!source) co_return;
    auto found = m_ActiveSrcs.find(source.Get());
    if (found != m_ActiveSrcs.end() && found->second->Uid == uid) ArmEndTimer(*found->second, seconds);
}

std::shared_ptr<AudioManager::EndTimer> AudioManager::TakeEndTimer() {
    // A stopped timer stays in the timer list until the list's next pass drops it: only then is it free.
    const size_t count = m_EndTimers.size();
    // Searches round from the slot after the last one reused. A use count of 1 means that just
    // m_EndTimers holds the timer. With no timers yet the loop is skipped, so nothing is divided
    // by 0.
    for (size_t n = 0; n < count; ++n) {
        const size_t i = (m_NextEndTimer + n) % count;
        if (m_EndTimers[i].use_count() == 1) {
            m_NextEndTimer = i + 1;
            return m_EndTimers[i];
        }
    }
    m_EndTimers.push_back(std::make_shared<EndTimer>(*this));
    m_NextEndTimer = 0;
    return m_EndTimers.back();
}

void AudioManager::ArmEndTimer(PlayingInfo& info, float seconds) {
    // The old timer may still sit in the timer list, so it is stopped and another one taken rather
    // than restarted.
    if (info.Timer) info.Timer->Stop();
    std::shared_ptr<EndTimer> timer = TakeEndTimer();
    timer->Arm(info, seconds);
    // Added at the end of the list as a new timer would be: timers that come due in the same pass fire in
    // the order they were armed.
    m_Timer.AddTimer(timer);
    info.Timer = std::move(timer);
}

// A PlayCount of 3 gives three runs: going to 2 and then to 1 starts the clip again, and a count
// of 1 stops it. A count of 0 goes to -1 and does neither, which leaves a looping source playing
// without a timer.
void AudioManager::OnEndTimer(PlayingInfo& info, int32_t uid) {
    if (info.Uid != uid) return;
    // Let go first, so that stopping or re-arming below does not call Stop on the timer that is
    // firing.
    info.Timer.reset();
    const int32_t was = info.PlayCount;
    info.PlayCount -= 1;
    if (was == 1) {
        StopAudioSource(info.Source);
    } else if (info.PlayCount > 0) {
        StartSource(*info.Source, info.PlayCount, info.UseTimescale, 0, false);
    }
}

// Stops the oldest active play of the id and leaves later ones running. It returns at once because
// the stop erases the entry the loop stands on.
void AudioManager::Stop(int32_t id) {
    for (const auto& [source, info] : m_ActiveSrcs) {
        if (info->Id == id) {
            StopAudioSource(source);
            return;
        }
    }
}

void AudioManager::StopAudioSource(engine::AudioSource* source) {
    if (!source) return;
    source->Stop();
    RetrieveSource(source);
}

void AudioManager::RetrieveSource(engine::AudioSource* source) {
    if (!source) return;
    auto found = m_ActiveSrcs.find(source);
    // A source that is no longer active ends here, so stopping it twice cannot put its record in
    // the pool twice.
    if (found == m_ActiveSrcs.end()) return;
    PlayingInfo& info = *found->second;
    if (info.Timer) {
        info.Timer->Stop();
        info.Timer.reset();
    }
    if (IsStreamed(info.Type) && info.Clip && info.Clip->IsFromAB)
        AudioAssets::Get().ReleaseBundle(info.Clip->ClipPath);
    const int32_t uid = info.Uid;
    engine::AudioClip* clip = source->clip();
    // Only a timeline play's clip is released by name here; other stops copy no name.
    const bool releasesClip = _tmlAudioDynamicModule <= 0 && _tmlAudioSet.count(uid) != 0;
    // The name must be read before the clip is taken off the source below.
    const std::string clipName = releasesClip && clip ? clip->name() : std::string();
    source->SetClip(nullptr);
    auto delayed = delayTimerIEnumeratorDic.find(uid);
    if (delayed != delayTimerIEnumeratorDic.end()) {
        StopRoutine(delayed->second);
        delayTimerIEnumeratorDic.erase(uid);
    }
    // A fade still running belongs to the play that ends here, not to the record's next play.
    engine::RoutineHandle fade = info.Fade;
    info.Fade = {};
    source->StopRoutine(fade);
    // From here an end timer armed for this play no longer matches, since uids are handed out from
    // 1. The steps below use the copy in uid.
    info.Uid = 0;
    info.Paused = false;
    info.PendingSample = -1;
    m_ActiveSrcs.erase(found);
    PoolRecord(info);
    // While _tmlAudioDynamicModule is above 0, the uid stays in the set and the clip is not
    // released here.
    if (_tmlAudioDynamicModule <= 0 && _tmlAudioSet.erase(uid)) {
        _tmlAudioClipDic.erase(clipName);
        AudioAssets::Get().ReleaseSync(clipName);
    }
}

// Drops the end timer so that time spent paused does not count towards the end. PlayCount stays,
// so the repeats carry on after UnPause.
void AudioManager::Pause(engine::AudioSource* source) {
    if (!source) return;
    source->Pause();
    auto found = m_ActiveSrcs.find(source);
    if (found == m_ActiveSrcs.end()) return;
    found->second->Paused = true;
    if (found->second->Timer) {
        found->second->Timer->Stop();
        found->second->Timer.reset();
    }
}

void AudioManager::UnPause(engine::AudioSource* source) {
    if (!source) return;
    source->UnPause();
    auto found = m_ActiveSrcs.find(source);
    if (found == m_ActiveSrcs.end()) return;
    PlayingInfo& info = *found->second;
    info.Paused = false;
    engine::AudioClip* clip = source->clip();
    // Music whose clip has not arrived gets no timer here. Otherwise the timer covers the rest of
    // the run: a 10 s clip at 4 s gets 6.15 s.
    if (!clip || source->time() <= 0) return;
    // ArmEndTimer cancels a timer still pending, so that it cannot count down a later play of the record.
    ArmEndTimer(info, clip->length() - source->time() + kEndPadding);
}

void AudioManager::PlayAtTimeSpmples(engine::AudioSource* source, int32_t sample) {
    if (source) source->SetTimeSamples(sample);
}

// ---- mixer ----

const engine::AudioMixerGroup* AudioManager::FindGroup(const std::string& path) {
    engine::AudioMixer* mixer = audioMixer();
    if (!mixer) return nullptr;
    // Every play looks its group up: walked in place rather than listed.
    const engine::AudioMixerGroup* first = nullptr;
    const engine::AudioMixerGroup* named = nullptr;
    size_t matches = 0;
    for (const engine::AudioMixerGroup& g : mixer->groups()) {
        if (!engine::AudioMixer::Matches(g, path)) continue;
        if (!first) first = &g;
        if (!named && g.name == path) named = &g;
        ++matches;
    }
    if (matches == 1) return first;
    if (matches == 0) {
        engine::Log::Error("【声音】没有找到对应GroupPath:" + path);
        return nullptr;
    }
    // Among several matches, a group named exactly like the path wins even over one found earlier.
    if (named) return named;
    engine::Log::Warning("【声音】根据" + path + "找到多个匹配的GroupPath 选取第一个" + first->name);
    return first;
}

void AudioManager::RedirectForPitch(engine::AudioSource& source) {
    const engine::AudioMixerGroup* group = source.outputAudioMixerGroup();
    engine::AudioMixer* mixer = source.outputMixer();
    if (source.pitch == 1.0f || !group || !mixer) return;
    std::string name = fmt::format("{}_{:.1f}", group->name, source.pitch);
    auto groups = mixer->FindMatchingGroups(name);
    if (groups.empty()) {
        engine::Log::Warning("【声音】重定位没有找到对应的group：" + name);
        return;
    }
    if (groups.size() > 1) {
        std::string names;
        for (const auto* g : groups) names += g->name + " ";
        engine::Log::Warning("【声音】重定位找到超过1个对应的group：" + names);
    }
    source.SetOutput(mixer, groups.front());
}

void AudioManager::SetGroupVolume(const std::string& groupPath, float volume, bool fade, float time) {
    engine::AudioMixer* mixer = audioMixer();
    if (!mixer) return;
    // The volume becomes decibels: 1 gives 0, 0.5 about -6 and the floor of 0.0001 gives -80. The
    // floor avoids the logarithm of 0, and NaN needs its own test because clamp would let it
    // through.
    const float v = std::isnan(volume) ? 0.0001f : std::clamp(volume, 0.0001f, 1.0f);
    const float db = 20.0f * std::log10(v);
    const std::string parameter = "volume_" + groupPath;
    float current = 0;
    // Gives the starting point of a fade in decibels and shows whether the mixer exposes the
    // parameter at all.
    if (!mixer->GetFloat(parameter, current)) {
        engine::Log::Error("声音】设置Group音量失败，找不到暴露的参数：" + parameter);
        return;
    }
    if (!fade) {
        mixer->SetFloat(parameter, db);
        return;
    }
    FadeSetGroupVolume(parameter, current, db, time);
}

void AudioManager::FadeSetGroupVolume(const std::string& parameter, float current, float target, float time) {
    auto old = groupPathVolumeLogicTweenDic.find(parameter);
    if (old != groupPathVolumeLogicTweenDic.end()) {
        StopRoutine(old->second);
        groupPathVolumeLogicTweenDic.erase(old);
    }
    // The empty entry goes in before the start because GroupFade erases it by name when it is
    // done.
    groupPathVolumeLogicTweenDic[parameter] = {};
    engine::RoutineHandle h = StartRoutine(GroupFade(parameter, current, target, time));
    auto entry = groupPathVolumeLogicTweenDic.find(parameter);
    if (entry != groupPathVolumeLogicTweenDic.end()) entry->second = h;
}

// Moves evenly in decibels: from -80 to 0 it stands at -40 after half the time. The name is taken
// by value because the routine outlives the caller's string.
engine::Routine AudioManager::GroupFade(std::string parameter, float current, float target, float time) {
    float elapsed = 0;
    while (true) {
        if (elapsed > time) {
            groupPathVolumeLogicTweenDic.erase(parameter);
            co_return;
        }
        elapsed += engine::Time::deltaTime();
        // Clamping lands the last step on the target: with 1 s and frames of 0.4 s, the shares are
        // 0.4, 0.8 and 1, and the frame after that ends the routine. A time of 0 reaches the
        // target in the first step.
        const float p = time > 0 ? std::clamp(elapsed / time, 0.0f, 1.0f) : 1.0f;
        if (engine::AudioMixer* mixer = _audioMixer.Get()) mixer->SetFloat(parameter, current + (target - current) * p);
        co_await engine::NextFrame();
    }
}

// ---- queries ----

std::vector<engine::AudioSource*> AudioManager::GetActiveAudioSourcesByType(SoundType type) const {
    std::vector<engine::AudioSource*> out;
    for (const auto& [source, info] : m_ActiveSrcs)
        if (info->Type == type) out.push_back(source);
    return out;
}

// An id with two active plays is listed twice, and timeline plays appear as 0.
std::vector<int32_t> AudioManager::GetActiveAudioIdsByType(SoundType type) const {
    std::vector<int32_t> out;
    for (const auto& [source, info] : m_ActiveSrcs)
        if (info->Type == type) out.push_back(info->Id);
    return out;
}

const SoundTypeData* AudioManager::GetTypeData(SoundType type) const {
    auto it = m_Tables.soundTypeDataDic.find(type);
    return it == m_Tables.soundTypeDataDic.end() ? nullptr : &it->second;
}

// CameraModuleMode decides which of the two setters moves the listener; calls to the other are
// ignored, so they cannot overwrite each other's position.
void AudioManager::SetAudioListenerPosCameraModule(glm::vec3 position) {
    if (CameraModuleMode && m_kListener) m_kListener->transform()->SetPosition(position);
}

void AudioManager::SetAudioListenerPos(glm::vec3 position) {
    if (!CameraModuleMode && m_kListener) m_kListener->transform()->SetPosition(position);
}

// ---- frame, listeners and output ----

void AudioManager::Update() {
    // Unscaled time keeps the end timers running when the game's time scale is 0.
    m_Timer.OnUpdate(engine::Time::unscaledDeltaTime());
    SweepListeners();
}

void AudioManager::SweepListeners() {
    // The mark set by the scene callback waits until that scene is loaded; one sweep then clears
    // it, so the search does not run each frame.
    if (!m_lastLoadedScene || !m_lastLoadedScene->isLoaded || !m_bTryRemoveAL) return;
    m_bTryRemoveAL = false;
    engine::AudioListener* own = m_kListener.Get();
    for (const auto& root : m_lastLoadedScene->roots) {
        if (!root || !root->activeInHierarchy()) continue;
        for (engine::AudioListener* l : root->GetComponentsInChildren<engine::AudioListener>())
            if (l != own && l->enabled()) l->SetEnabled(false);
    }
    // The main camera is looked up by tag as well, since it need not belong to the scene just
    // loaded.
    if (engine::SceneObject* camera = engine::SceneObject::FindWithTag("MainCamera")) {
        if (auto* l = camera->GetComponent<engine::AudioListener>(); l && l != own) l->SetEnabled(false);
    }
}

void AudioManager::OnEnable() {
    // The token keeps a second enable from subscribing twice; OnDisable sets it back to 0 so that
    // the next enable subscribes again.
    if (!m_outputToken)
        m_outputToken = engine::AudioSettings::SubscribeConfigurationChanged([this](bool) { OnOutputChanged(); });
}

void AudioManager::OnDisable() {
    if (m_outputToken) engine::AudioSettings::UnsubscribeConfigurationChanged(m_outputToken);
    m_outputToken = 0;
}

void AudioManager::OnOutputChanged() {
    for (const auto& [source, info] : m_ActiveSrcs) {
        // The position is read before Play and set again after it, so that the sound goes on from
        // where it was.
        const float t = source->time();
        source->Play();
        source->SetTime(t);
    }
    engine::Log::Info("【声音】切换设备后重新播放音乐");
}

}  // namespace YarvGame::Audio
