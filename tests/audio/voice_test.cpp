// The voice-message facade: every operation answers neutrally, whatever it is given, and nothing fires.

#include <gtest/gtest.h>

#include "audio/install/Install.h"
#include "audio/voice/GMEManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/frame/StartUpCommand.h"
#include "tests/support/ScriptSurface.h"

namespace {

using YarvGame::Audio::GMEManager;

// Drives the voice manager almost wholly through Lua, as scripts would, and checks that its
// operations return neutral values and that its events accept functions without calling them.
// SetUp places the manager on a scene object and hands it to the script state as gme. TearDown
// clears the provided managers, the facade, the world and the slots, all of which are shared
// between tests; the Lua state is a member and therefore outlives the scene objects.
class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = engine::SceneObject::Create("GameManager")->AddComponent<GMEManager>();
        lua.PublishClasses();
        lua.SetGlobal("gme", engine::LuaObject(manager));
    }
    void TearDown() override {
        LuaFramework::StartUpCommand::ClearProvidedManagers();
        LuaFramework::AppFacade::ResetInstance();
        engine::World::Reset();
        engine::Slots::ResetAll();
    }
    // The value passes through tostring and the global result, so comparisons are made on text: a
    // number 0 arrives as "0" and a boolean as "true" or "false".
    std::string Eval(const std::string& expression) {
        lua.DoString("result = tostring(" + expression + ")");
        return lua.GetPath("result").AsString();
    }

    engine::LuaState lua;
    GMEManager* manager = nullptr;
};

TEST_F(VoiceTest, EveryOperationGivesItsNeutralResultBeforeInitAfterUnInitAndWithEmptyTexts) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"GMEManager", {"Init", "UnInit", "ClearEvent", "RegisterAuthBuffer", "SetMessageLength", "StartRecoding",
            "StartStreamRecoding", "PauseRecord", "ResumeRecord", "StopRecord", "CancelRecord", "GetMicLevel",
            "GetMicVolume", "SetMicVolume", "GetSpeakerLevel", "GetSpeakerVolume", "SetSpeakerVolume",
            "UploadRecordedFile", "DownloadRecordedFile", "PlayRecordedFile", "StopPlayFile", "GetFileSize",
            "GetVoiceFileDuration", "SpeechToText", "IsAudioExists", "CheckMicPermission", "OnAudioComplete",
            "OnAudioStreamComplete", "OnAudioStreamRunning", "OnAudioDownloadComplete", "OnAudioPlayComplete",
            "OnAppPause", "OnAudioUploadComplete", "OnAudioToTextComplete"}},
    })"),
              "");
    // The function all makes the same calls in three situations: before any Init, after an Init
    // with empty texts, and after UnInit. Each round appends 17 numeric results and one boolean to
    // r. The volumes set to -1 and 1000 must not show up in the values read back. ipairs stops at
    // the first nil, so an operation that returned nothing would shorten the list and fail the
    // comparison. The values go through tostring before joining, because table.concat does not
    // accept booleans.
    const char* calls = R"(
        local r = {}
        local function all(text)
            gme:RegisterAuthBuffer(text) gme:SetMessageLength(0) gme:StartRecoding(text)
            gme:SetMicVolume(-1) gme:SetSpeakerVolume(1000)
            for _, v in ipairs({ gme:StartStreamRecoding(text), gme:PauseRecord(), gme:ResumeRecord(),
                gme:StopRecord(), gme:CancelRecord(), gme:GetMicLevel(), gme:GetMicVolume(), gme:GetSpeakerLevel(),
                gme:GetSpeakerVolume(), gme:UploadRecordedFile(text), gme:DownloadRecordedFile(text, text),
                gme:PlayRecordedFile(text), gme:StopPlayFile(), gme:GetFileSize(text),
                gme:GetVoiceFileDuration(text), gme:SpeechToText(text), gme:CheckMicPermission() }) do
                r[#r + 1] = v
            end
            r[#r + 1] = gme:IsAudioExists(text)
            gme:ClearEvent()
        end
        all("")
        gme:Init("", "")
        all("/sdcard/voice.amr")
        gme:Init("open-id", "\0\1\2")
        gme:UnInit()
        all("")
        gme:UnInit()
        results = table.concat((function() local t = {} for i, v in ipairs(r) do t[i] = tostring(v) end return t end)(), ",")
    )";
    lua.DoString(calls);
    // One round: 17 zeros and the false from IsAudioExists. Three equal rounds show that neither
    // Init nor UnInit, even when repeated, changes an answer.
    std::string once = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,false";
    EXPECT_EQ(lua.GetPath("results").AsString(), once + "," + once + "," + once);
}

TEST_F(VoiceTest, ScriptFunctionsSubscribeAndUnsubscribeAndNothingFires) {
    // Adding f twice and g once counts 3, so duplicates are kept. Each Remove takes one entry away
    // and the second Remove of g finds nothing, which leaves 1. Every event ends up with f
    // attached once, so that a call from any operation below would raise fired. The two completion
    // callbacks are plain slots that are assigned, not lists.
    lua.DoString(R"(
        fired = 0
        local f = function() fired = fired + 1 end
        local g = function() fired = fired + 100 end
        for _, name in ipairs({ "OnAudioComplete", "OnAudioStreamComplete", "OnAudioStreamRunning",
                                "OnAudioDownloadComplete", "OnAudioPlayComplete", "OnAppPause" }) do
            local event = gme[name]
            event:Add(f) event:Add(f) event:Add(g)
            assert(event.Count == 3, name)
            event:Remove(f) event:Remove(g) event:Remove(g)
            assert(event.Count == 1, name)
            event:Remove(f)
            assert(gme[name].Count == 0, name)
            event:Add(f)
        end
        gme.OnAudioUploadComplete = function(code, a, b) fired = fired + 1000 end
        gme.OnAudioToTextComplete = function(code, a, b) fired = fired + 1000 end
        gme:Init("id", "auth")
        gme:UploadRecordedFile("x") gme:SpeechToText("x") gme:PlayRecordedFile("x") gme:DownloadRecordedFile("x", "y")
        gme:StartStreamRecoding("x") gme:StopRecord() gme:UnInit()
    )");
    EXPECT_EQ(Eval("fired"), "0");
    // Read from the C++ side, this shows that the script's Add changed the manager's own event and
    // that UnInit does not empty it.
    EXPECT_EQ(manager->OnAudioComplete.Count(), 1u);
    EXPECT_TRUE(manager->OnAudioUploadComplete);
    EXPECT_EQ(Eval("gme.OnAudioToTextComplete ~= nil"), "true");
    lua.DoString("keep = gme.OnAppPause");
    // The script still holds the event in keep while its owner goes, so reading Count has to raise
    // an error that pcall turns into false. The manager pointer is dangling from here on.
    engine::DestroyImmediate(manager->sceneObject());
    lua.DoString("ok = pcall(function() return keep.Count end)");
    EXPECT_EQ(Eval("ok"), "false") << "an event kept past its manager is an error, not a dangling list";
}

TEST_F(VoiceTest, TheInstallerRegistersItAsTheEighthManager) {
    // Removes the manager that SetUp made, so the one found below can come from the installer
    // alone. Install runs before StartUp, since it provides the managers that StartUp then creates
    // on the new GameManager object.
    engine::World::Reset();
    engine::SceneObject::Create("GameManager");
    audio::Install();
    LuaFramework::AppFacade::Instance().StartUp();
    auto* registered = LuaFramework::AppFacade::Instance().GetManager<GMEManager>("GMEManager");
    ASSERT_NE(registered, nullptr);
    // A manager obtained through the facade answers without Init, like the one built by hand in
    // the other tests.
    EXPECT_EQ(registered->StopRecord(), 0);
}

}  // namespace
