// What the scripts see of the video components, and the clip player that reports to script functions.

#include "audio/video/VideoPlayerCtrl.h"
#include "engine/script/LuaClass.h"
#include "tests/audio/VideoFixture.h"
#include "tests/support/ScriptSurface.h"

namespace videotest {
namespace {

using engine::LogLevel;
using YarvGame::Audio::VideoPlayerCtrl;

// Checks the video components from the script side: which names they expose, how subtitle rows and
// callbacks cross between Lua and C++, and how a clip player reports its progress. The clip tests
// share a Lua string, calls, to which the registered functions append, so one comparison proves
// both which callbacks ran and in what order. Time moves through Frame, and each expected frame
// number follows from the steps taken before it.
class ClipPlayerTest : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        clipA = engine::VideoClip::Create("a", 1.0);
        clipB = engine::VideoClip::Create("b", 1.0);
        engine::SceneObject* root = engine::SceneObject::Create("ClipPlayer");
        // The object stays inactive while it is put together, so playOnAwake is already off and
        // rawImage already set when activation reaches the components.
        root->SetActive(false);
        clipPlayer = root->AddComponent<engine::VideoPlayer>();
        clipPlayer->playOnAwake = false;
        raw = root->AddComponent<engine::RawImage>();
        ctrl = root->AddComponent<VideoPlayerCtrl>();
        ctrl->rawImage = raw;
        root->SetActive(true);
        clipPlayer->SetTargetTexture(movieTexture.get());
        lua->Lua()->SetGlobal("ctrl", engine::LuaObject(ctrl));
        // The callbacks concatenate onto this global, and in Lua that raises an error on nil, so
        // it must be a string before the first one runs.
        Run("calls = ''");
    }
    void Run(const std::string& code) { lua->DoString(code); }
    std::string Calls() { return lua->Lua()->GetPath("calls").AsString(); }
    void Register() {
        Run(R"(
            ctrl:RegisterCallBack(function() calls = calls .. 'start;' end,
                                  function(f) calls = calls .. 'frame ' .. f .. ';' end,
                                  function() calls = calls .. 'end;' end))");
    }

    std::unique_ptr<engine::VideoClip> clipA, clipB;
    engine::VideoPlayer* clipPlayer = nullptr;
    engine::RawImage* raw = nullptr;
    VideoPlayerCtrl* ctrl = nullptr;
};

TEST_F(VideoTest, TheScriptsSeeTheVideoComponentsAndTheirTable) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"YarvVideoCtrl", {"GetVideoPlayer", "GetVideoClipURL", "GetRawImage", "Init", "UpdateSubTittle", "Release",
            "Prepare", "Play", "Pause", "ReleaseRT", "Clear", "ParseConfig", "titleConfig", "subTitleIndex",
            "videoPlayer", "videoRawImage", "subTitle", "movieRTPath", "renderTexture", "subTitleId",
            "subTitleConfigName", "AnalysisSubtitleTime"}},
        {"VideoPlayerCtrl", {"Play", "Stop", "Pause", "SetPlaybackSpeed", "RegisterCallBack", "rawImage", "isPlaying",
            "isPause", "startCallback", "updateCallback", "endCallback", "isRegistered", "videoPlayer"}},
        {"YarvGame.SubTitleConfig", {"New", "subStart", "subEnd", "subContent", "Count"}},
        {"YarvGame.ResourceModuleHelper", {"LoadVariantConfigBytes", "LoadConfigBytes"}},
        {"VideoPlayer", {"url", "clip", "isPlaying", "isPrepared", "frame", "frameCount", "time", "playbackSpeed",
            "targetTexture", "texture", "SetDirectAudioVolume", "Prepare", "Play", "Pause", "Stop"}},
    })"),
              "");
    Subtitles(R"(,[4,["0:0:1:0"],["0:0:2:0"],[40]])");
    PackageVideo("cg.mp4");
    lua->Lua()->SetGlobal("v", engine::LuaObject(video));
    // Init leaves titleConfig nil; the first UpdateSubTittle fetches the row. Frame 45 lies
    // between 30 and 60, the one-second and two-second marks at thirty frames a second. The script
    // then puts in its own row covering 0 to 100 and sets the index back to 0, so frame 50 shows
    // content 9.
    lua->DoString(R"(
        v:Init(4)
        assert(v.titleConfig == nil)
        v:UpdateSubTittle(45)
        local row = v.titleConfig
        assert(row.subContent[1] == 40 and row.subStart[1] == 30)
        mine = YarvGame.SubTitleConfig.New()
        mine.subStart = {0}; mine.subEnd = {100}; mine.subContent = {9}
        v.titleConfig = mine
        v.subTitleIndex = 0
        v:UpdateSubTittle(50)
        assert(YarvVideoCtrl.AnalysisSubtitleTime("0:1:2:15") == 1875)
        ready = 0
        v:Prepare("cg.mp4", true, function() ready = ready + 1 end)
        v:Prepare("cg.mp4", function() ready = ready + 10 end)
        assert(v:GetVideoClipURL("cg.mp4", "", true) == v.GetVideoPlayer.url)
    )");
    EXPECT_EQ(label->text(), "text 9");
    EXPECT_EQ(YarvVideoCtrl::SubTitleDict().at(4)->subContent, std::vector<int32_t>{40}) << "the table's row stays";
    EXPECT_EQ(player->url(), "") << "the second Prepare looks among the downloads";
    Frame();
    // The callbacks add 1 and 10, so 11 means that each ran exactly once: a second Prepare does
    // not drop the callback of the first.
    EXPECT_EQ(lua->Lua()->GetPath("ready").AsNumber(), 11) << "both calls hear of the second video's failure";
    lua->DoString("ok, err = pcall(function() YarvVideoCtrl.ParseConfig('x') end)");
    EXPECT_EQ(lua->Lua()->GetPath("ok").AsBool(), true) << "a table is loaded: nothing is read";
    // Clear empties the shared table, so the same call now has to read 'x' and fails. The message
    // is searched for, not compared whole, since a Lua error may carry a position in front.
    lua->DoString("YarvVideoCtrl.Clear() ok, err = pcall(function() YarvVideoCtrl.ParseConfig('x') end)");
    EXPECT_EQ(lua->Lua()->GetPath("ok").AsBool(), false);
    EXPECT_NE(lua->Lua()->GetPath("err").AsString().find("[字幕]SubContent文件为空或不存在：:x"), std::string::npos);
}

TEST_F(ClipPlayerTest, PlaysAClipAndReportsStartFramesAndEndToTheScripts) {
    Register();
    Frame();
    EXPECT_FALSE(log->Contains(LogLevel::Error, "rawImage=null"));
    Run("ctrl:Play(nil)");
    EXPECT_TRUE(log->Contains(LogLevel::Error, "VideoClip is null"));
    ctrl->Play(clipA.get());
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "开始播放视频:a"));
    EXPECT_TRUE(ctrl->isPlaying);
    Frame();  // prepared, started, first frame
    Frame();
    Frame(0.5f);
    EXPECT_EQ(raw->texture.Get(), movieTexture.get());
    ctrl->Play(clipB.get());
    EXPECT_EQ(clipPlayer->clip.Get(), clipA.get()) << "a playing video keeps its clip";
    Frame(0.6f);
    // Half a second moves the video from frame 3 to 18, which is 30 frames a second, and the 3
    // before it is a step of 0.1 s. The last step brings the total to 1.2 s, past the clip's 1.0,
    // and yields the end without another frame.
    EXPECT_EQ(Calls(), "start;frame 0;frame 3;frame 18;end;");

    ctrl->Stop();
    EXPECT_FALSE(ctrl->isPlaying);
    Run("ctrl:Play(clip)");  // nil again: the error, nothing else
    // Cleared so that the start message for b can come from the next call alone, not from the
    // attempt made while a was playing.
    log->Clear();
    ctrl->Play(clipB.get());
    EXPECT_EQ(clipPlayer->clip.Get(), clipB.get()) << "a stopped player takes the new clip";
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "开始播放视频:b"));
    ctrl->SetPlaybackSpeed(2);
    EXPECT_EQ(clipPlayer->playbackSpeed(), 2);
    Frame();
    Frame();
    ctrl->Pause(true);
    EXPECT_TRUE(ctrl->isPause);
    Run("calls = ''");
    Frame(0.1f);
    EXPECT_EQ(Calls(), "") << "no frames while paused";
    ctrl->Pause(false);
    Frame(0.1f);
    // At double speed a step of 0.1 s is 0.1 x 2 x 30 = 6 frames: 6 before the pause and 6 after
    // it. The paused step adds nothing.
    EXPECT_EQ(Calls(), "frame 12;");
}

TEST_F(ClipPlayerTest, ASecondRegistrationReplacesTheFunctionsAndDestructionLetsThemGo) {
    Register();
    // The weak table does not keep f alive and the local ends with the chunk, so after this the
    // player's registration is what holds the function. The nil arguments also replace the old
    // functions: no frame entries follow.
    Run(R"(
        local f = function() calls = calls .. 'START;' end
        weak = setmetatable({ f }, { __mode = 'v' })
        ctrl:RegisterCallBack(f, nil, nil)
    )");
    ctrl->Play(clipA.get());
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Calls(), "START;");
    // Two full collections, so that what finalizers let go in the first can be collected in the
    // second.
    Run("collectgarbage() collectgarbage() kept = weak[1] ~= nil");
    EXPECT_TRUE(lua->Lua()->GetPath("kept").AsBool());
    engine::DestroyImmediate(ctrl->sceneObject());
    Run("collectgarbage() collectgarbage() kept = weak[1] ~= nil");
    EXPECT_FALSE(lua->Lua()->GetPath("kept").AsBool());
}

TEST_F(ClipPlayerTest, WithoutARawImageItSaysSoAndADisabledPlayerUnsubscribes) {
    ctrl->rawImage = nullptr;
    Frame();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "rawImage=null,请设置对应的RawImage组件"));
    EXPECT_TRUE(ctrl->isRegistered);
    EXPECT_EQ(clipPlayer->started.listenerCount(), 1u);
    ctrl->SetEnabled(false);
    EXPECT_FALSE(ctrl->isRegistered);
    EXPECT_EQ(clipPlayer->started.listenerCount(), 0u);
    EXPECT_EQ(clipPlayer->loopPointReached.listenerCount(), 0u);
    ctrl->SetEnabled(true);
    // Enabling again gives one listener, not two, because disabling took the earlier one away.
    EXPECT_EQ(clipPlayer->started.listenerCount(), 1u);
}

}  // namespace
}  // namespace videotest
