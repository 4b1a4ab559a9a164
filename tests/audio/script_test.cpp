// What the scripts see of the audio manager, and a click played from a script.

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/audio/AudioFixture.h"
#include "tests/support/ScriptSurface.h"

namespace audiotest {
namespace {

// Checks the names scripts may use first and then runs a real chunk, so a renamed method shows up
// as a surface difference, not just as a failing script line.
TEST_F(AudioTest, TheScriptsPlayStopAndSwitchThroughTheManager) {
    // CheckSurface answers with the differences as text; an empty answer means that every listed
    // name was found.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"AudioManager", {"Init", "Clear", "Play", "Stop", "StopAudioSource", "Pause", "UnPause", "PlayAtTimeSpmples",
            "SetGroupVolume", "FadeSetGroupVolume", "GetActiveAudioSourcesByType", "GetActiveAudioIdsByType",
            "GetTypeData", "CameraModuleMode", "SetAudioListenerPosCameraModule", "SetAudioListenerPos", "SwitchBGM",
            "StopBGM", "PauseBGM", "UnPauseBGM", "SwitchBGMGroup", "LoadLanguageAudio", "ReleaseAllTmlAudio",
            "TmlAudioDynamicModule", "PlayByTml", "StopByTml", "PauseByTml", "UnPauseByTml", "InitDownloadResAudioInfo",
            "PlayLocal", "LoadLocalAudioClip", "GetAudioPath", "SetLoginBGMVolume", "StopDownloadAudio", "audioMixer"}},
        {"YarvGame.SoundType", {"bgm", "amb", "ui", "skill", "system", "voice"}},
        {"AudioSource", {"clip", "volume", "pitch", "loop", "time", "timeSamples", "isPlaying", "Play", "Stop"}},
    })"),
              "");
    assets->AddClip("click", 0.5f);
    // No clip is registered for m5 and no music is delivered. The switch to 5 still makes its id
    // active, which is all the check after the script needs.
    Init(R"(,[201,"ui","UI",["click"],[100],[1]],[5,"bgm","BGM",["m5"],[100],[0]])",
         R"(,[1,"type_bgm_fast_forward",[2]])");
    engine::LuaState lua;
    // The classes are published before the manager is pushed, so that the pushed value has its
    // class and the chunk can reach AudioManager and YarvGame.SoundType by name.
    lua.PublishClasses();
    engine::LuaStack<AudioManager*>::Push(lua.L(), manager);
    lua_setglobal(lua.L(), "mgr");
    // The values cross in both directions: the volume 100 arrives as 1, the id list becomes a Lua
    // table counted from 1, a Lua table is accepted as the id list of SwitchBGM, and a type
    // without a definition gives nil.
    lua.DoString(R"lua(
        local s = mgr:Play(201)
        assert(s.isPlaying and s.volume == 1)
        assert(YarvGame.SoundType.skill == 3)
        local ids = mgr:GetActiveAudioIdsByType(YarvGame.SoundType.ui)
        assert(#ids == 1 and ids[1] == 201)
        mgr:SwitchBGM({5}, false, 0.5)
        mgr:StopAudioSource(s)
        mgr.TmlAudioDynamicModule = 2
        assert(mgr.TmlAudioDynamicModule == 2)
        AudioManager.CameraModuleMode = false
        assert(AudioManager.GetAudioPath("x") == "Audio/x")
        assert(mgr:GetTypeData(YarvGame.SoundType.bgm).fastForward == 2)
        assert(mgr:GetTypeData(YarvGame.SoundType.amb) == nil)
    )lua");
    EXPECT_EQ(manager->GetActiveAudioIdsByType(SoundType::bgm), std::vector<int32_t>{5});
    // The click was stopped by passing its source back from the script, which shows that a source
    // handed to Lua still identifies its play.
    EXPECT_EQ(manager->GetActiveAudioIdsByType(SoundType::ui), std::vector<int32_t>{});
    // The flag is static, so the script sets it on the class and C++ reads the same value without
    // an instance.
    EXPECT_FALSE(AudioManager::CameraModuleMode);
}

TEST_F(AudioTest, TheInstallerMakesTheManagerTheClickSoundOfViews) {
    assets->AddClip("click", 0.5f);
    Init(R"(,[201,"ui","UI",["click"],[100],[1]])");
    // Views know only this interface. The call must lead to the same play by id that Play(201)
    // would start.
    LuaFramework::ISoundPlayer* player = manager;
    player->PlaySound(201);
    EXPECT_EQ(manager->GetActiveAudioIdsByType(SoundType::ui), std::vector<int32_t>{201});
}

}  // namespace
}  // namespace audiotest
