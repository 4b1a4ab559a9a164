// Music switching and its pause counter, the timeline's sounds, and the download screen's music.

#include <algorithm>

#include "audio/manager/AudioManager.h"
#include "audio/manager/IAudioAssets.h"
#include "engine/audio/VolumeTween.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace YarvGame::Audio {

namespace {

// "Sounds/Voice/hello.ogg" -> "hello"
std::string FileKey(const std::string& name) {
    std::string key = name;
    // The folder goes first, so a dot in a folder name cannot cut the key short. Then the text
    // from the last dot is dropped: "v1.2/a.b.ogg" gives "a.b".
    if (auto slash = key.find_last_of("/\\"); slash != std::string::npos) key = key.substr(slash + 1);
    if (auto dot = key.rfind('.'); dot != std::string::npos) key = key.substr(0, dot);
    return key;
}

}  // namespace

// ---- music path ----

void AudioManager::PlayBGMClip(PlayingInfo& info) {
    // Starts the asynchronous load for a record that already has its source; OnBGMArrived does the
    // rest. In review mode nothing is loaded, so the record stays without a clip from here.
    IAudioAssets& assets = AudioAssets::Get();
    if (assets.IsReviewMode()) return;
    const int32_t uid = info.Uid;
    PlayingInfo* record = &info;
    // The load may finish after the manager is gone. The handle then gives null and the raw record
    // pointer is not touched. The uid taken now lets OnBGMArrived recognise a record that has
    // moved on to another play.
    engine::Handle<engine::Object> self(this);
    assets.LoadBGM(info.Clip->ClipPath, [self, record, uid](engine::AudioClip* clip) {
        if (auto* manager = dynamic_cast<AudioManager*>(self.Get())) manager->OnBGMArrived(*record, uid, clip);
    });
}

void AudioManager::OnBGMArrived(PlayingInfo& info, int32_t uid, engine::AudioClip* clip) {
    // A record stopped (and perhaps taken again) while its clip loaded is not this play any more.
    if (info.Uid != uid || !m_ActiveSrcs.count(info.Source)) return;
    if (!clip) {
        engine::Log::Error("[AudioManager]无法找到音频：" + info.ToString());
        return;
    }
    engine::AudioSource& source = *info.Source;
    // Both values are read before the source starts, so the steps after StartSource use the state
    // that was asked for while the clip was loading. PendingSample goes back to -1, which means no
    // seek is waiting.
    const bool paused = info.Paused;
    const int32_t sample = info.PendingSample;
    info.PendingSample = -1;
    source.SetClip(clip);
    // Starts silent, because the fade below raises the volume to the clip's own level.
    source.SetVolume(0);
    StartSource(source, info.Clip->PlayTimes, false, 0, false);
    // The start may have ended this play. Without the second check, the seek, pause and fade would
    // act on whatever the record holds now.
    if (info.Uid != uid) return;
    // A position past the end of the new clip falls back to the start: sample 500000 in a clip of
    // 441000 samples gives 0.
    if (sample >= 0) source.SetTimeSamples(sample < clip->samples() ? sample : 0);
    // A pause requested during loading is applied only now, since starting the source would
    // otherwise let it be heard.
    if (paused) Pause(&source);
    info.Fade = engine::FadeVolume(source, info.Clip->Volume, 1.0f);
}

// Fades one play to silence over the given time, then hands its source back through
// StopAudioSource. Until then the record stays active, so old and new music overlap during a
// switch.
void AudioManager::FadeOutAndRecycle(PlayingInfo& info, float time) {
    engine::AudioSource* source = info.Source;
    // The running fade is stopped first, or two fades would set the volume of the same source
    // against each other.
    source->StopRoutine(info.Fade);
    const int32_t uid = info.Uid;
    PlayingInfo* record = &info;
    info.Fade = engine::FadeVolume(*source, 0.0f, time, [this, record, uid] {
        // The play may have been stopped by other means during the fade and the record taken
        // again. The uid then differs, and the new play is left alone.
        if (record->Uid != uid) return;
        record->Fade = {};  // the fade is ending; recycling must not stop it from inside
        StopAudioSource(record->Source);
    });
}

// ---- switching ----

void AudioManager::SwitchBGM(const std::vector<int32_t>& ids, bool continuePlay, float fadeOutTime) {
    // An empty list leaves the current music as it is; StopBGM is the way to silence it.
    if (ids.empty()) return;
    if (!prevBGM.empty()) {
        bool same = true;
        // Compares by sound id, not by order. A previous source without a record, or with an id
        // missing from the new list, forces a real switch; otherwise the music plays on without a
        // restart.
        for (engine::AudioSource* source : prevBGM) {
            const PlayingInfo* info = InfoOf(source);
            if (!info || std::find(ids.begin(), ids.end(), info->Id) == ids.end()) {
                same = false;
                break;
            }
        }
        if (same) return;
    }
    int32_t position = 0;
    // Taken from the first previous source, and before StopBGM and the clear below, after which
    // prevBGM no longer holds it.
    if (continuePlay && !prevBGM.empty()) position = prevBGM.front()->timeSamples();
    StopBGM(fadeOutTime);
    prevBGM.clear();
    for (int32_t id : ids) {
        engine::AudioSource* source = Play(id);
        if (!source) continue;
        // A clip that is already there can be moved at once, or to 0 when it is shorter than the
        // position: 80000 samples with position 90000 starts at 0. A clip still loading has no
        // length yet, so the position waits in PendingSample for OnBGMArrived.
        if (engine::AudioClip* clip = source->clip()) {
            source->SetTimeSamples(clip->samples() < position ? 0 : position);
        } else if (auto found = m_ActiveSrcs.find(source); found != m_ActiveSrcs.end()) {
            found->second->PendingSample = position;
        }
        prevBGM.push_back(source);
    }
}

// Wraps the list version. When the id is already playing, this returns the source that was playing
// before, not a new one.
engine::AudioSource* AudioManager::SwitchBGM(int32_t id, bool continuePlay, float fadeOutTime) {
    SwitchBGM(std::vector<int32_t>{id}, continuePlay, fadeOutTime);
    return prevBGM.empty() ? nullptr : prevBGM.front();
}

void AudioManager::StopBGM(float fadeOutTime) {
    for (PlayingInfo* info : ActiveOfType(SoundType::bgm)) FadeOutAndRecycle(*info, fadeOutTime);
}

// Fades out the active plays of one type except the spared record; passing null spares none.
void AudioManager::stopAllType(SoundType type, const PlayingInfo* spared) {
    for (PlayingInfo* info : ActiveOfType(type))
        if (info != spared) FadeOutAndRecycle(*info, 1.0f);
}

// Pauses are counted, so that independent callers can overlap. After two calls the count is 2; the
// first UnPauseBGM brings it to 1 and the music stays paused, the second brings it to 0 and
// resumes it.
void AudioManager::PauseBGM() {
    ++m_pauseBGMCount;
    for (PlayingInfo* info : ActiveOfType(SoundType::bgm)) Pause(info->Source);
}

void AudioManager::UnPauseBGM() {
    --m_pauseBGMCount;
    if (m_pauseBGMCount > 0) return;
    for (PlayingInfo* info : ActiveOfType(SoundType::bgm)) UnPause(info->Source);
}

void AudioManager::SwitchBGMGroup(const std::string& from, const std::string& to) {
    for (PlayingInfo* info : ActiveOfType(SoundType::bgm)) {
        // Groups are matched by name, and a source without an output group is skipped. The play
        // itself goes on; only its mixer output changes.
        const engine::AudioMixerGroup* group = info->Source->outputAudioMixerGroup();
        if (group && group->name == from) info->Source->SetOutput(audioMixer(), FindGroup(to));
    }
}

// ---- timeline sounds ----

int32_t AudioManager::PlayByTml(SoundType type, engine::AudioClip* clip, glm::vec3 position, bool isLoop, float volume,
                                const std::string& groupPath, int32_t limitCount, bool useTimescale, float startTime,
                                bool endByAudio) {
    if (!clip) engine::Log::Error("【声音】战斗音效Clip为空");
    if (clip && limitCount > 0) {
        int32_t count = 0;
        // Counts active records that carry this very clip, paused ones included. With a limit of 2
        // and two such records, the new sound is refused with 0.
        for (const auto& [source, info] : m_ActiveSrcs)
            if (source->clip() == clip) ++count;
        if (count >= limitCount) return 0;
    }
    PlayingInfo* info = TakeTimeline(type);
    engine::AudioSource* source = info->Source;
    source->SetClip(clip);
    source->transform()->SetPosition(position);
    info->Clip->Volume = volume;
    info->Clip->StartTime = startTime;
    info->GroupPath = groupPath;
    if (isLoop) info->Clip->PlayTimes = 0;
    // Entered before the start, so the uid is already in the set if the play ends while starting.
    // ReleaseAllTmlAudio stops the uids found here.
    if (endByAudio) _tmlAudioSet.insert(info->Uid);
    const int32_t uid = info->Uid;
    if (!StartRecord(*info, false, useTimescale, endByAudio)) {
        RetrieveSource(source);
        return 0;
    }
    // The play can be over by the time StartRecord returns. The uid is handed out only while the
    // record still belongs to it; otherwise the caller gets 0, which the ByTml calls below ignore.
    return info->Uid == uid && m_ActiveSrcs.count(source) ? uid : 0;
}

void AudioManager::StopByTml(int32_t sourceId) {
    if (sourceId <= 0) return;
    if (PlayingInfo* info = FindByUid(sourceId)) StopAudioSource(info->Source);
}

void AudioManager::PauseByTml(int32_t sourceId) {
    if (sourceId <= 0) return;
    if (PlayingInfo* info = FindByUid(sourceId)) Pause(info->Source);
}

void AudioManager::UnPauseByTml(int32_t sourceId) {
    if (sourceId <= 0) return;
    if (PlayingInfo* info = FindByUid(sourceId)) UnPause(info->Source);
}

engine::AudioClip* AudioManager::LoadLanguageAudio(const std::string& audioName) {
    const std::string key = FileKey(audioName);
    // Clips are kept by bare file name, so two paths ending in the same name share one entry. A
    // failed load is stored too and is not tried again until ReleaseAllTmlAudio empties the map.
    auto found = _tmlAudioClipDic.find(key);
    if (found != _tmlAudioClipDic.end()) return found->second.Get();
    engine::AudioClip* clip = AudioAssets::Get().LoadSync(key);
    _tmlAudioClipDic[key] = clip;
    return clip;
}

void AudioManager::SetTmlAudioDynamicModule(int32_t value) {
    // Repeating a non-zero value does nothing, but 0 always goes on to release, even when the
    // value was 0 already.
    if (value != 0 && value == _tmlAudioDynamicModule) return;
    _tmlAudioDynamicModule = value;
    ReleaseAllTmlAudio();
}

void AudioManager::ReleaseAllTmlAudio() {
    // Each stop still finds its uid in the set, so a play's clip is released (and forgotten) once.
    const std::vector<int32_t> uids(_tmlAudioSet.begin(), _tmlAudioSet.end());
    // The plays stop before the clips are released, so these sources are not left playing a
    // released clip. The loop runs over a copy because stopping can change the set.
    for (int32_t uid : uids) StopByTml(uid);
    _tmlAudioSet.clear();
    // The map is emptied before the releases start, so a lookup made meanwhile cannot return a
    // clip that is being released.
    auto clips = std::move(_tmlAudioClipDic);
    _tmlAudioClipDic.clear();
    for (const auto& [name, clip] : clips) AudioAssets::Get().ReleaseSync(name);
}

// ---- download-screen music ----

void AudioManager::InitDownloadResAudioInfo() {
    engine::Log::Info("Init");
    if (!downloadResAuddioObj) {
        engine::Log::Info("init 2");
        // Looked up before the new object exists. A listener is added only when the world has
        // none, and it goes away with the object in StopDownloadAudio.
        const bool hasListener = engine::World::Get().FindObjectOfType<engine::AudioListener>() != nullptr;
        engine::SceneObject* object = engine::SceneObject::Create("DownloadResAudioManager");
        auto* source = object->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        source->loop = false;
        engine::DontDestroyOnLoad(object);
        downloadResAuddioObj = object;
        localAudioSource = source;
        if (!hasListener) object->AddComponent<engine::AudioListener>();
        // The object may have been destroyed without StopDownloadAudio, leaving the old
        // subscription. Dropping it keeps a single handler.
        if (downloadConfigToken) engine::AudioSettings::UnsubscribeConfigurationChanged(downloadConfigToken);
        downloadConfigToken = engine::AudioSettings::SubscribeConfigurationChanged([](bool) {
            engine::AudioSource* s = localAudioSource.Get();
            if (!s || !s->isPlaying()) return;
            // PlayLocal starts the clip from the beginning, so the time is saved first and set
            // again afterwards. After a device change the music thus carries on where it was.
            const float t = s->time();
            PlayLocal(true);
            s->SetTime(t);
        });
    }
    PlayLocal(true);
}

void AudioManager::PlayLocal(bool loop) {
    engine::AudioClip* clip = LoadLocalAudioClip();
    engine::AudioSource* source = localAudioSource.Get();
    if (!clip || !source) return;
    source->SetClip(clip);
    source->loop = loop;
    source->Play();
}

engine::AudioClip* AudioManager::LoadLocalAudioClip() {
    IAudioAssets& assets = AudioAssets::Get();
    const std::string name = assets.LoginBgm();
    // No configured login music means no clip, and PlayLocal then leaves the source untouched.
    if (name.empty()) return nullptr;
    return assets.LoadLocal(GetAudioPath(name));
}

void AudioManager::SetLoginBGMVolume(float volume) {
    try {
        if (engine::AudioSource* source = localAudioSource.Get()) source->SetVolume(volume);
    } catch (const std::exception& e) {
        engine::Log::Error(engine::DescribeException(e));
    }
}

void AudioManager::StopDownloadAudio() {
    if (engine::AudioSource* source = localAudioSource.Get()) source->Stop();
    // Both handles are cleared, so a later InitDownloadResAudioInfo builds a new object and
    // PlayLocal does nothing until then.
    localAudioSource = nullptr;
    if (engine::SceneObject* object = downloadResAuddioObj.Get()) engine::DestroyImmediate(object);
    downloadResAuddioObj = nullptr;
    if (downloadConfigToken) engine::AudioSettings::UnsubscribeConfigurationChanged(downloadConfigToken);
    downloadConfigToken = 0;
}

}  // namespace YarvGame::Audio
