/*
 * Binds the audio manager and one field of its sound type data to the Lua script layer. Apart from
 * a few small lambdas, the entries forward straight to C++ members, so a script call runs the same
 * code as a C++ call. The lambdas turn the pointer from GetTypeData into an optional copy and wrap
 * the static CameraModuleMode. Assigning TmlAudioDynamicModule goes through its setter, so a plain
 * assignment in a script can also stop timeline sounds and release their clips.
 */
#include <optional>

#include "audio/manager/AudioManager.h"
#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(AudioManager) {
    using engine::AudioSource;
    using YarvGame::Audio::AudioManager;
    using YarvGame::Audio::SoundType;
    using YarvGame::Audio::SoundTypeData;
    // Registers the type that GetTypeData below hands to scripts. One field is bound, so another
    // field that a script needs has to be added here.
    engine::LuaClass<SoundTypeData>("YarvGame.Audio.SoundTypeData").Field("fastForward", &SoundTypeData::fastForward);
    // The quoted names are what scripts call, so they must stay the same even when a C++ member is
    // renamed. Play and SwitchBGM are overloaded, and the address of an overloaded member is
    // ambiguous until a cast names one signature; a new overload needs its own cast and entry.
    engine::LuaClass<AudioManager>("AudioManager")
        .Property("audioMixer", &AudioManager::audioMixer)
        .Method("Init", &AudioManager::Init)
        .Method("Clear", &AudioManager::Clear)
        .Method("Play", static_cast<AudioSource* (AudioManager::*)(int32_t)>(&AudioManager::Play))
        .Method("Play", static_cast<AudioSource* (AudioManager::*)(int32_t, glm::vec3)>(&AudioManager::Play))
        .Method("Play", static_cast<AudioSource* (AudioManager::*)(int32_t, glm::vec3, float)>(&AudioManager::Play))
        .Method("Stop", &AudioManager::Stop)
        .Method("StopAudioSource", &AudioManager::StopAudioSource)
        .Method("Pause", &AudioManager::Pause)
        .Method("UnPause", &AudioManager::UnPause)
        .Method("PlayAtTimeSpmples", &AudioManager::PlayAtTimeSpmples)
        .Method("SetGroupVolume", &AudioManager::SetGroupVolume)
        .Method("FadeSetGroupVolume", &AudioManager::FadeSetGroupVolume)
        .Method("GetActiveAudioSourcesByType", &AudioManager::GetActiveAudioSourcesByType)
        .Method("GetActiveAudioIdsByType", &AudioManager::GetActiveAudioIdsByType)
        .Method("GetTypeData",
                [](AudioManager& m, SoundType type) -> std::optional<SoundTypeData> {
                    // A null pointer becomes an empty optional. Otherwise the script gets a copy,
                    // so changing fastForward on it leaves the manager's data as it was.
                    const auto* data = m.GetTypeData(type);
                    if (!data) return std::nullopt;
                    return *data;
                })
        .StaticProperty(
            "CameraModuleMode", [] { return AudioManager::CameraModuleMode; },
            [](bool on) { AudioManager::CameraModuleMode = on; })
        .Static("SetAudioListenerPosCameraModule", &AudioManager::SetAudioListenerPosCameraModule)
        .Static("SetAudioListenerPos", &AudioManager::SetAudioListenerPos)
        .Method("SwitchBGM",
                static_cast<void (AudioManager::*)(const std::vector<int32_t>&, bool, float)>(&AudioManager::SwitchBGM))
        .Method("SwitchBGM",
                static_cast<AudioSource* (AudioManager::*)(int32_t, bool, float)>(&AudioManager::SwitchBGM))
        .Method("StopBGM", &AudioManager::StopBGM)
        .Method("PauseBGM", &AudioManager::PauseBGM)
        .Method("UnPauseBGM", &AudioManager::UnPauseBGM)
        .Method("SwitchBGMGroup", &AudioManager::SwitchBGMGroup)
        .Method("PlayByTml", &AudioManager::PlayByTml)
        .Method("StopByTml", &AudioManager::StopByTml)
        .Method("PauseByTml", &AudioManager::PauseByTml)
        .Method("UnPauseByTml", &AudioManager::UnPauseByTml)
        .Method("LoadLanguageAudio", &AudioManager::LoadLanguageAudio)
        .Method("ReleaseAllTmlAudio", &AudioManager::ReleaseAllTmlAudio)
        .Property("TmlAudioDynamicModule", &AudioManager::TmlAudioDynamicModule,
                  &AudioManager::SetTmlAudioDynamicModule)
        .Static("InitDownloadResAudioInfo", &AudioManager::InitDownloadResAudioInfo)
        .Static("PlayLocal", &AudioManager::PlayLocal)
        .Static("LoadLocalAudioClip", &AudioManager::LoadLocalAudioClip)
        .Static("GetAudioPath", &AudioManager::GetAudioPath)
        .Static("SetLoginBGMVolume", &AudioManager::SetLoginBGMVolume)
        .Static("StopDownloadAudio", &AudioManager::StopDownloadAudio);
}
