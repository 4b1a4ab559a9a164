// The start-up controller's hand-over to the script host: the preload registry, the three waits, the
// close-server notice and step 7; with fixture scripts standing in for the downloaded ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/bundle/IAssetBundleLocator.h"
#include "engine/android/AndroidBridge.h"
#include "engine/log/Log.h"
#include "foundation/client/Client.h"
#include "foundation/language/LanguageModule.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdkdata/YarvData.h"
#include "scene/escape/EscapeModule.h"
#include "startup/login/LoginSubSteps.h"
#include "startup/panels/UI_MessageBox.h"
#include "engine/ui/RichTextAssets.h"
#include "host/frame/AppFacade.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "host/lua/LuaLoader.h"
#include "host/mirror/Mirror.h"
#include "net/packet/Net.h"
#include "platform/install/Install.h"
#include "proto/Packet.pb.h"
#include "startup/framework/StartUpModule.h"
#include "startup/install/InstallStartUp.h"
#include "startup/login/Login.h"
#include "startup/login/SubStepLoginBase.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "startup/steps/WebConfigFiles.h"
#include "tests/startup/ControllerFixture.h"
#include "tests/support/gameserver/GameServerPeer.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"

using namespace YarvGame::StartUp;
using controllertest::ControllerTest;

namespace {

// Main reports readiness; Game.PreloadCustom registers what `preloads` names and finishes it when told.
class HandOverScripts : public LuaFramework::ILuaBundleSource {
public:
    // Copied into the Lua text when Main is loaded, so a test must set it before it starts the
    // hand-over; a later change has no effect on a state that has already loaded Main.
    bool holdPreload = false;
    // Serves the one script the host needs. When the hold is wanted, a line setting the Lua global
    // holdPreload goes in front of the script; otherwise the global stays nil, which Lua treats as
    // false, and PreloadCustom registers nothing.
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        // An empty optional tells the loader that this source does not have the file.
        if (name != "Main") return std::nullopt;
        return std::string(holdPreload ? "holdPreload = true\n" : "") + std::string(R"lua(
calls = ''
local function record(...)
  local t = {...}
  for i = 1, select('#', ...) do
    local v = t[i]
    if type(v) == 'function' then v = 'fn' end
    calls = calls .. tostring(v) .. ','
  end
  calls = calls .. ';'
end
EventManager = { OnGlobalEvent = record }
Game = {
  CommonCSCall = record,
  PreloadCustom = function()
    preloadCalls = (preloadCalls or 0) + 1
    if holdPreload then StartUpController.Instance:SetPreloadState('ScriptAtlas', false) end
  end,
  -- The state closes right after: the call leaves its mark in the native log.
  Clear = function() LuaFramework.LuaHelper.OnCallLuaFunc('Game.Clear', nil) end,
}
EnterGame = {
  Enter = function(hasRole) entered = (entered or '') .. tostring(hasRole) .. ';' end,
  OnReloginEnd = function() entered = (entered or '') .. 'relogin;' end,
}
Player = { OnLogin = function(self, hasRole) playerLogins = (playerLogins or '') .. tostring(hasRole) .. ';' end }
function Main() LuaFramework.LuaHelper.GetGameManager():LuaOK() end
)lua");
    }
};

// Runs the hand-over by hand on a controller whose earlier start-up steps are skipped. A test
// calls OnPreloadAssetsEnd and Step6End, then advances frames so that the scripts load and answer.
// Results are read from Lua globals, from the captured log and from the events sent.
class HandOver : public ControllerTest {
protected:
    void SetUp() override {
        // The base goes first because the lines below use what it provides, such as the loader
        // that receives the templates.
        ControllerTest::SetUp();
        // The SDK, the frame and the back key reach the controller through the installers, as in the client.
        platform::Install();
        InstallStartUp();
        engine::RichTextRegistry::Reset();
        // The fixture shares ownership with the loader so that a test can still set holdPreload
        // after SetUp and before Main is loaded.
        scripts = std::make_shared<HandOverScripts>();
        LuaFramework::LuaLoader::SetBundleSource(scripts);
        // The four start-up templates; the rich-text one carries its collector.
        engine::SceneObject* tmp = engine::SceneObject::CreateTemplate("PreloadTMPAssets");
        // The fixture owns the font and the collector gets a plain pointer to it. The font has to
        // outlive that use, which is why TearDown resets the rich-text registry while this member
        // still exists.
        font = std::make_unique<engine::RichTextFontAsset>("GameFont");
        tmp->AddComponent<YarvGame::Runtime::Common::RichTextAssetsCollecter>()->cachedFontAssets = {font.get()};
        loader->templates["PreloadTMPAssets"] = tmp;
        // These three need no components: the preload asks for them by name, so an empty object
        // under each name is enough.
        for (const char* name : {"ShaderCollectionProxy", "ConfigHolder", "ShaderList"})
            loader->templates[name] = engine::SceneObject::CreateTemplate(name);
        controller = Create(true);  // no chain of its own: the test runs the hand-over
        // The tool path runs in this frame. With no development server set it logs an error and
        // stops without a locator, as the first ToolPath test shows, so nothing competes with the
        // steps a test calls itself.
        Frame();
        controller->OnStart();
    }
    // The registry, the Android activity and the SDK manager are static and outlive the fixture,
    // so they are reset here to keep one test's fonts, scripted replies and flags out of the next.
    void TearDown() override {
        engine::RichTextRegistry::Reset();
        ControllerTest::TearDown();
        engine::android::Activity::Reset();
        YarvGame::Platform::SDKManager::Reset();
    }

    // Gives null once a teardown has closed the state, which the logout test relies on. Script
    // dereferences the result without a check, so it may be called only while a state is open.
    engine::LuaState* Lua() {
        return LuaFramework::AppFacade::Instance().GetManager<LuaFramework::LuaManager>("LuaManager")->Lua();
    }
    void Script(const std::string& code) { Lua()->DoString(code, "test"); }
    // Keeps the sending order and any repeats, so comparing the result with a full list also
    // catches a step 7 event sent twice or out of turn.
    std::vector<int> Step7Events() {
        std::vector<int> ids;
        for (int id : Events())
            if (id >= 107000 && id <= 107999) ids.push_back(id);
        return ids;
    }
    // Null until the login step is built and again after a return to step 2. Check it before using
    // it.
    Login::Login* LoginStep() { return Login::Login::Inst; }

    // Built with the fixture, before SetUp, so it also holds lines from the set-up. A test that
    // must look at later lines alone has to clear it first.
    engine::ScopedLogCapture log;
    std::shared_ptr<HandOverScripts> scripts;
    std::unique_ptr<engine::RichTextFontAsset> font;
    StartUpController* controller = nullptr;
};

// The plain path. With no script preload pending, the scripts are asked for the login panel within
// three frames, but the login step waits until they report the panel ready.
TEST_F(HandOver, ReadyScriptsBringTheLoginStepInOrder) {
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    // Unloading is refused from the moment step 6 ends, before a single frame has run, and allowed
    // again once the login step exists.
    EXPECT_FALSE(controller->CanUnload());
    Frames(3);
    ASSERT_TRUE(LuaFramework::GameManager::initialize);
    EXPECT_EQ(Lua()->GetPath("preloadCalls").AsNumber(), 1);
    // The recorder puts a comma after each argument and a semicolon after each call, so a call
    // with 'ShowLoginUI' and true is stored as "ShowLoginUI,true,;". Searching for the part
    // without the tail tolerates further arguments.
    EXPECT_NE(Lua()->GetPath("calls").AsString().find("ShowLoginUI,true"), std::string::npos);
    EXPECT_EQ(LoginStep(), nullptr) << "no login step before the panel reports ready";
    // The rich-text template was installed under the controller.
    EXPECT_NE(YarvGame::Runtime::Common::RichTextAssetsCollecter::GetFontByName("GameFont"), nullptr);

    Script("StartUpController.Instance:SetLoginUIInitialized(true)");
    Frames(2);
    ASSERT_NE(LoginStep(), nullptr);
    EXPECT_TRUE(controller->CanUnload());
    // The whole list is compared, so a new, dropped or reordered event in the 107000 to 107999
    // range fails here and this list must change with it.
    EXPECT_EQ(Step7Events(),
              (std::vector<int>{107000, 107010, 107020, 107050, 107060, 107070, 107080, 107090, 107100, 107500}));
    size_t shown = 0;
    for (const auto& line : log->Texts(engine::LogLevel::Normal))
        if (line.find("启动流程到登录显示，耗时:") != std::string::npos) ++shown;
    // The line giving the time from start-up to the login display must appear exactly once, so the
    // stopwatch is not reported again in later frames.
    EXPECT_EQ(shown, 1u);
    ASSERT_NE(LoginStep()->CurrentSubStep(), nullptr);
    // typeid on the dereferenced pointer compares the object's real class, so a class derived from
    // the expected step would not pass.
    EXPECT_EQ(typeid(*LoginStep()->CurrentSubStep()), typeid(Login::SubStepInputUserNamePassword));
}

TEST_F(HandOver, AScriptPreloadHoldsTheLoginPanelUntilItIsDone) {
    // Must come before the hand-over, since the flag is written into Main's text at load time.
    // PreloadCustom then registers 'ScriptAtlas' as unfinished.
    scripts->holdPreload = true;
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    ASSERT_EQ(Lua()->GetPath("preloadCalls").AsNumber(), 1);
    // One long frame shows that passing time does not release the wait; it takes the script's own
    // report that the entry is done.
    Frame(2.0f);
    EXPECT_EQ(Lua()->GetPath("calls").AsString().find("ShowLoginUI"), std::string::npos);
    EXPECT_FALSE(controller->CanUnload());
    // Marks the same name as finished. With no entry left open, the login panel is requested
    // within the next two frames.
    Script("StartUpController.Instance:SetPreloadState('ScriptAtlas', true)");
    Frames(2);
    EXPECT_NE(Lua()->GetPath("calls").AsString().find("ShowLoginUI,true"), std::string::npos);
    // A name never registered only logs.
    Script("StartUpController.Instance:SetPreloadState('Nope', true)");
    // An unknown name is not added to the registry. The error names it together with the state
    // that was passed.
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Error,
                      "SetPreloadState preloadName:Nope,state:True error,m_customPrelodDic not contains Nope."));
}

TEST_F(HandOver, AFailedRichTextTemplateIsLoggedAndTheOverlayStillLoads) {
    // SetUp registered this template, so taking it out before the hand-over makes its load fail
    // while the other three still succeed.
    loader->templates.erase("PreloadTMPAssets");
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "PreloadTMPAssets"));
    // The failed load must count as finished. If it stayed open in the registry, the wait for the
    // preloads would not end and the scripts would not start.
    EXPECT_TRUE(LuaFramework::GameManager::initialize) << "the registry completed: the overlay loaded";
    EXPECT_EQ(YarvGame::Runtime::Common::RichTextAssetsCollecter::GetFontByName("GameFont"), nullptr);
}

TEST_F(HandOver, AFirstCloseServerNoticeBuildsNoLoginStepAndLeavingItReturnsToStepTwo) {
    // Loaded before the hand-over because step 7 looks at the notice when it decides between the
    // login step and the notice panel.
    NoticeConfig::Load(std::string(R"([{"type":1,"show":true,"title":"维护","content":"C"}])"));
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    EXPECT_EQ(LoginStep(), nullptr);
    // No login step exists here, yet unloading is allowed: showing the notice also ends the
    // hand-over's waits.
    EXPECT_TRUE(controller->CanUnload());
    const std::vector<int> events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 107090), 0) << "the stopwatch is not stopped";
    // The pass number rises when the controller starts again from step 2, so it is stored now and
    // compared after the jump.
    const int pass = controller->Pass();
    EXPECT_NE(Lua()->GetPath("calls").AsString().find("OnShowNoticeUI,true,1"), std::string::npos);
    // The scripts leave the notice by going back to step 2.
    Script("StartUpController.Instance:JumpToStep2()");
    // The return takes several frames to tear down and restart. Thirty is a generous allowance,
    // and the check needs just the rise in the pass number, not an exact frame.
    Frames(30);
    EXPECT_GT(controller->Pass(), pass);
}

// Logs out in the middle of the wait for the panel. The wait has to end by itself; otherwise it
// could later build a login step on top of the new pass.
TEST_F(HandOver, ALogoutWhileWaitingForTheLoginPanelEndsTheWait) {
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    // Confirms that the wait is really in progress; without this the checks below could pass for a
    // controller that was already done.
    ASSERT_FALSE(controller->CanUnload());
    const int pass = controller->Pass();
    StartUpModule::GotoStep2(nullptr);
    Frames(30);
    EXPECT_TRUE(controller->CanUnload());
    EXPECT_EQ(LoginStep(), nullptr);
    EXPECT_GT(controller->Pass(), pass);
    // The teardown let the scripts clear themselves, then closed their state.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "OnCallLuaFunc length:>>10"));
    EXPECT_EQ(Lua(), nullptr);
    EXPECT_FALSE(LuaFramework::GameManager::initialize);
}

// The scripts' download addresses reach the controller's bundle locator: empty entries and repeats dropped
// from a list, a joined text split keeping its empty entries, the other forms only logged.
TEST_F(HandOver, TheScriptsDownloadAddressesReachTheLocator) {
    // The static address is needed just for the CustomInitGame call and is cleared right after it,
    // so that a restarted controller or a later test does not pick it up.
    StartUpController::developmentBundleServer = "http://127.0.0.1:9";
    controller->CustomInitGame();  // the tool path makes the locator at once
    StartUpController::developmentBundleServer.clear();
    ASSERT_NE(controller->Locator(), nullptr);
    // Reads the locator anew at each use, so the checks compare its current list with the copies
    // kept in first and clientVersion.
    const auto download = [this] { return controller->Locator()->DownloadPath(); };
    const std::vector<std::string> first = download();
    const std::vector<std::string> clientVersion = controller->Locator()->ClientVersionPath();

    // Both entries are dropped as empty, which leaves no address. The old list is then kept and an
    // error is logged instead of an empty list being installed.
    Script("LuaFramework.LuaHelper.SetDownloadPath({'', ''})");
    EXPECT_EQ(download(), first);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "SetDownloadPath,downloadUrls:is null"));
    Script("LuaFramework.LuaHelper.SetDownloadPath({'http://a/', '', 'http://b/', 'http://a/'})");
    EXPECT_EQ(download(), (std::vector<std::string>{"http://a/", "http://b/"}));
    // The form that takes one list changes the download addresses and leaves the client version
    // addresses alone.
    EXPECT_EQ(controller->Locator()->ClientVersionPath(), clientVersion);
    EXPECT_TRUE(log->Contains("设置新的下载补丁的地址:http://b/"));
    Script("LuaFramework.LuaHelper.SetDownloadPath(nil)");
    // Two strings are a resource version and a CDN name, not addresses, so this form is logged and
    // the list set above stays in force.
    Script("LuaFramework.LuaHelper.SetDownloadPath('1.0', 'cdn')");
    EXPECT_EQ(download(), (std::vector<std::string>{"http://a/", "http://b/"}));
    EXPECT_TRUE(log->Contains("SetDownloadPath,gameResourceVersion:1.0,cdn:cdn"));

    Script("LuaFramework.LuaHelper.SetDownloadPathAndClientVersionPath('http://a/;;http://b/', 'http://v/')");
    // The text is cut at every semicolon. Two in a row give an empty middle entry, so three
    // entries arrive here where the list form would have kept two.
    EXPECT_EQ(download(), (std::vector<std::string>{"http://a/", "", "http://b/"}));
    EXPECT_EQ(controller->Locator()->ClientVersionPath(), std::vector<std::string>{"http://v/"});
    EXPECT_TRUE(log->Contains("SetClientVersionPath,downloadUrls:http://a/;;http://b/,clientVersionUrls:http://v/"));
}

// Step 7 waiting for the account, the SDK's replies handed to the controller.
class SdkLogin : public HandOver {
protected:
    // Carries the hand-over on to a live login step at account input, the state in which an SDK
    // reply is expected.
    void SetUp() override {
        HandOver::SetUp();
        auto& strings = YarvGame::Language::LanguageModule::Instance().StringConfigDict;
        for (int id : {3708, 8001, 8002, 8003, 4409}) strings["COMMON"][id] = "I" + std::to_string(id);
        for (int id : {38, 12}) strings["HINT"][id] = "H" + std::to_string(id);
        controller->OnPreloadAssetsEnd();
        controller->Step6End();
        Frames(3);
        Script("StartUpController.Instance:SetLoginUIInitialized(true)");
        Frames(2);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can use
        // the login step without checking it again.
        ASSERT_NE(LoginStep(), nullptr);
    }
    void TearDown() override {
        YarvGame::Platform::SDKManager::loginSDKCBInfo.reset();
        HandOver::TearDown();
    }
    // False when the login step has no current sub-step. The login step itself must exist, as it
    // is dereferenced unchecked.
    bool AtAccountInput() {
        StartUpSubStep* s = LoginStep()->CurrentSubStep();
        return s && typeid(*s) == typeid(Login::SubStepInputUserNamePassword);
    }
    // With a null code the reply is still a valid object but has no channel_code entry, which is a
    // different case from a code the controller does not know.
    static std::unique_ptr<YarvGame::Platform::YarvData> Reply(const char* channelCode) {
        auto data = std::make_unique<YarvGame::Platform::YarvData>();
        if (channelCode) data->SetData("channel_code", std::string(channelCode));
        return data;
    }
    // The quit asks the SDK to exit.
    static size_t Exits() { return engine::android::Activity::CallCount("ExitGame"); }
};

// A success carries no data of its own here. The SDK's whole JSON text comes from loginSDKCBInfo
// and becomes the password, while the account is the fixed word "undefined". A second success
// during verification is refused, with a log line as its trace.
TEST_F(SdkLogin, ASuccessHandsTheSdkDataToTheLoginStepOnce) {
    ASSERT_TRUE(AtAccountInput());
    YarvGame::Platform::SDKManager::loginSDKCBInfo = R"({"user_id":"u1","session_id":"s-secret"})";
    controller->OnSDKLoginComplete(true, nullptr);
    Frame();
    EXPECT_EQ(Login::Login::Account, "undefined");
    EXPECT_EQ(Login::Login::Password, R"({"user_id":"u1","session_id":"s-secret"})");
    EXPECT_EQ(Login::Login::SDKId, 42);
    EXPECT_FALSE(AtAccountInput()) << "the account login began";
    EXPECT_TRUE(controller->SdkAccountVerifying());
    controller->OnSDKLoginComplete(true, nullptr);
    EXPECT_TRUE(log->Contains("[SDK]-------sdkAccountVerifying----------------"));
    EXPECT_FALSE(log->Contains("s-secret")) << "the SDK's login data is never logged";
}

// The Android side's replies, through the SDK bridge, to the controller.
TEST_F(SdkLogin, TheAndroidLoginReplyHandsItsAccountToTheLoginStepWithoutItsToken) {
    using engine::android::Activity;
    using YarvGame::Platform::SDKManager;
    // The account panel was already shown in SetUp and may have used the bridge, so both sides are
    // cleared to count logins from zero and to let InitSDK take the reply scripted below.
    Activity::Reset();
    SDKManager::Reset();
    Activity::ScriptMessage("InitSDK", {"YarvSDKEventHandler", "InitHandler", R"({"result_code":100})"});
    Activity::ScriptText("GetVersion", "2.1");
    Activity::ScriptMessage("Login", {"YarvSDKEventHandler", "LoginHandler",
                                      R"({"result_code":100,"user_id":"u1","access_token":"TOKEN-1"})"});
    controller->OnLoginUIShow();
    // Stops as soon as account input is left, or after 40 frames of 0.05, which is 2.0 of game
    // time. A reply that does not come therefore fails the checks instead of hanging the test.
    for (int i = 0; i < 40 && AtAccountInput(); ++i) Frame(0.05f);
    EXPECT_EQ(Activity::CallCount("Login"), 1u);
    EXPECT_EQ(Login::Login::Account, "undefined");
    ASSERT_TRUE(SDKManager::loginSDKCBInfo);
    EXPECT_EQ(Login::Login::Password, *SDKManager::loginSDKCBInfo);
    EXPECT_NE(Login::Login::Password.find("TOKEN-1"), std::string::npos);
    EXPECT_TRUE(controller->SdkAccountVerifying());

    EXPECT_FALSE(log->Contains("TOKEN-1"));
    Activity::Reset();
    SDKManager::Reset();
}

// A failed SDK login runs the SDK's fail listener, once, and reaches the controller, whose box names the
// channel's reason; its OK asks the SDK again, and the next failure brings the box of its own reason.
TEST_F(SdkLogin, AFailedSdkLoginRunsTheFailListenerOnceAndShowsTheChannelsBox) {
    using engine::android::Activity;
    using YarvGame::Platform::SDKManager;
    Activity::Reset();
    SDKManager::Reset();
    // Gets one entry for each run of the listener, so its size counts the calls and its value
    // tells whether a box was already showing.
    std::vector<bool> boxAtFailure;
    SDKManager::SetLoginFailedListener([&] { boxAtFailure.push_back(UI_MessageBox_Manager::IsShowing()); });
    Activity::ScriptMessage("InitSDK", {"YarvSDKEventHandler", "InitHandler", R"({"result_code":100})"});
    // Waits for at most 40 frames until the SDK has been asked the given number of times. The
    // final comparison is for equality, so one login too many fails as well.
    auto theSdkAsked = [this](size_t logins) {
        for (int i = 0; i < 40 && Activity::CallCount("Login") < logins; ++i) Frame(0.05f);
        return Activity::CallCount("Login") == logins;
    };
    controller->OnLoginUIShow();
    ASSERT_TRUE(theSdkAsked(1));
    SDKManager::SDKController()->ReceiveMessage("NotifyLogin", R"({"result_code":"202","channel_code":"201102"})");
    // Checked before the next frame runs: the listener is called while the message is being
    // received, and the box follows a frame later.
    EXPECT_EQ(boxAtFailure, std::vector<bool>{false}) << "the listener runs before the controller hears";
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "I8002");

    // OK on a retryable failure starts another SDK login, which raises the count to two before the
    // second failure is sent.
    BoxPanel()->m_ActionOk();
    ASSERT_TRUE(theSdkAsked(2));
    SDKManager::SDKController()->ReceiveMessage("NotifyLogin", R"({"result_code":"202","channel_code":"201101"})");
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "I8001");
    EXPECT_EQ(boxAtFailure.size(), 1u) << "the listener is used up by the first failure";
}

TEST_F(SdkLogin, TheSdkLogoutReplyMakesTheGameLoopReturnToStepTwo) {
    using engine::android::Activity;
    using YarvGame::Platform::SDKManager;
    // Clears the bridge's earlier calls so that the logout count below starts at zero, and must
    // come before the reply is scripted because it would wipe that too.
    Activity::Reset();
    SDKManager::Reset();
    Activity::ScriptMessage("Logout", {"YarvSDKEventHandler", "LogoutHandler", R"({"result_code":100})"});
    // What the return tells the player's scripts, and whether they could still hear it.
    std::vector<std::string> playerCalls;
    YarvGame::Mirror::MirrorServices::callMethod.Fill(
        [&](const std::string& func, const std::vector<engine::LuaValue>&) {
            // Joins three facts into one text: the function called, whether the Lua state was
            // still open, and whether the game manager was resetting. "Player.OnLogout open
            // refusing" means the script could still run while clicks were already being turned
            // away.
            playerCalls.push_back(func + (Lua() ? " open" : " closed") +
                                  (LuaFramework::GameManager::OnReseting() ? " refusing" : " clickable"));
        });
    const int pass = controller->Pass();
    Script("StartUpController.Instance:Logout()");
    EXPECT_EQ(Activity::CallCount("Logout"), 1u);
    Frames(30);
    EXPECT_TRUE(log->Contains("OnLogout start"));
    EXPECT_TRUE(log->Contains("OnLogout finish"));
    EXPECT_EQ(playerCalls,
              (std::vector<std::string>{"Player.OnLogout open refusing", "Player.OnRelease open refusing"}));
    // The scripts cleared themselves before the process action ran.
    const auto lines = log->Lines();
    // Gives the first line containing the text, or the end of the list when there is none.
    const auto at = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const auto& l) { return l.text.find(text) != std::string::npos; });
    };
    // The 10 is the length of "Game.Clear", the name the fixture's Clear function passes. An
    // absent clear line would yield the end position and fail this comparison; an absent process
    // line would pass here but fail the next one.
    EXPECT_LT(at("OnCallLuaFunc length:>>10"), at("OnLogout process"));
    EXPECT_LT(at("OnLogout process"), at("OnLogout finish"));
    EXPECT_GT(controller->Pass(), pass);
    EXPECT_EQ(LoginStep(), nullptr);
    // The game loop has to use up this flag; left set, it would ask for another logout in the new
    // pass.
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    Activity::Reset();
    SDKManager::Reset();
}

// Three known codes choose their own texts. An unknown number, a text that is not a number and a
// reply without a code share the general hint. Code 101101 alone turns OK into an exit; the others
// ask the SDK again.
TEST_F(SdkLogin, FailureBoxesByChannelCode) {
    struct Case {
        const char* code;
        const char* text;
        bool retry;
    };
    for (const Case& c : {Case{"101101", "I8003", false}, Case{"201102", "I8002", true}, Case{"201101", "I8001", true},
                          Case{"7", "H38", true}, Case{"x", "H38", true}, Case{nullptr, "H38", true}}) {
        // Exits counts calls since the last clear, so clearing for each case lets the expected
        // number be a plain 0 or 1.
        engine::android::Activity::ClearCalls();
        auto reply = Reply(c.code);
        controller->OnSDKLoginComplete(false, reply.get());
        Frame();
        auto* box = BoxPanel();
        ASSERT_NE(box, nullptr) << (c.code ? c.code : "none");
        EXPECT_EQ(LabelText(box->text_content), c.text) << (c.code ? c.code : "none");
        EXPECT_EQ(LabelText(box->text_title), "I3708");
        box->m_ActionOk();
        Frame();
        if (c.retry) {
            EXPECT_EQ(Exits(), 0u);
            EXPECT_TRUE(log->Contains("[SDK]------SDKLogin Retry From MessageBox------"));
            EXPECT_EQ(BoxPanel(), nullptr) << c.code;
        } else {
            EXPECT_EQ(Exits(), 1u) << "OK starts the SDK's exit flow";
            EXPECT_NE(BoxPanel(), nullptr) << "and the box stays";
            // The exit case leaves its box open, so it is removed here; otherwise the next case
            // could read the old box.
            UI_MessageBox_Manager::GetInst()->ClearAll();
            Frame();
        }
    }
}

TEST_F(SdkLogin, AnotherSdkTypeShowsTheGeneralText) {
    source->packageFiles["PkgCustomCfg.json"] = R"({"sdktype":5,"sdkid":42})";
    // The reset follows the replaced package file so that the client takes its SDK type from the
    // new content and not from values it already holds.
    YarvGame::Client::Reset();
    auto reply = Reply("101101");
    controller->OnSDKLoginComplete(false, reply.get());
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    // Code 101101 gives "I8003" under the fixture's usual SDK type, so the general text here shows
    // that the channel texts depend on the type and not on the code alone.
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "H38");
}

// While an account is being verified, further SDK results and retries are refused. The flag must
// drop both when the account login ends and when the player is back at account input, or no later
// login could be accepted.
TEST_F(SdkLogin, TheVerifyingFlagEndsWithTheAccountLoginAndWhenBackAtAccountInput) {
    YarvGame::Platform::SDKManager::loginSDKCBInfo = "{}";
    controller->OnSDKLoginComplete(true, nullptr);
    Frame();
    ASSERT_TRUE(controller->SdkAccountVerifying());
    controller->OnSDKLoginRetryClick();  // refused while verifying
    EXPECT_FALSE(AtAccountInput());
    // The account login is left for account input (its Cancel): the next reply is taken.
    LoginStep()->GoStep<Login::SubStepInputUserNamePassword>();
    Frames(2);
    ASSERT_TRUE(AtAccountInput());
    // The log keeps its lines from the start of the test, so it is emptied to make the next check
    // speak about the second reply alone.
    log->Clear();
    controller->OnSDKLoginComplete(true, nullptr);
    Frame();
    EXPECT_FALSE(log->Contains("[SDK]-------sdkAccountVerifying----------------"));
    EXPECT_FALSE(AtAccountInput());
    // A call without a step must be tolerated. The flag is then dropped by the end of an account
    // login step, made by hand here.
    controller->OnLoginStepEnd(nullptr, 0);
    Login::SubStepAccountLogin ended;
    controller->OnLoginStepEnd(&ended, 1);
    EXPECT_FALSE(controller->SdkAccountVerifying());
}

// An empty password does not start the account login and the step stays at input; the same button
// with a password moves it on. The server list is set first so that the login has an address to
// try.
TEST_F(SdkLogin, AccountButtonWithAnEmptyPasswordLeavesTheLoginWaiting) {
    Version::VersionLocationAndUpdate::serverListConfig =
        std::make_shared<ServerListConfig>(std::string_view(R"({"logins":["127.0.0.1:9"]})"));
    Script("StartUpController.Instance:OnBtnAccountLoginClick(1, 'acc', '')");
    Frame();
    EXPECT_TRUE(AtAccountInput());
    Script("StartUpController.Instance:OnBtnAccountLoginClick(1, 'acc', 'pw')");
    Frame();
    EXPECT_FALSE(AtAccountInput());
    EXPECT_EQ(Login::Login::Account, "acc");
}

// Entering without a role, as for role creation, reaches the scripts and sends 107590 but leaves
// the funnel open. The later entry with a role sends 107600 and 107990 and reports the role to the
// SDK. The Lua stubs append their argument, so "false;true;" proves both the order and the number
// of calls.
TEST_F(SdkLogin, EnteringTheGameTellsTheScriptsAndEndsTheFunnelOnlyWithARole) {
    engine::android::Activity::ClearCalls();
    controller->OnEnterGame(false);
    EXPECT_EQ(Lua()->GetPath("entered").AsString(), "false;");
    EXPECT_EQ(Lua()->GetPath("playerLogins").AsString(), "false;");
    EXPECT_TRUE(Sent(107590));
    EXPECT_FALSE(Sent(107600));
    EXPECT_FALSE(Sent(107990));
    EXPECT_EQ(engine::android::Activity::CallCount("SubmitGameData"), 0u) << "no role, no SDK role login";
    controller->OnEnterGame(true);
    EXPECT_EQ(Lua()->GetPath("entered").AsString(), "false;true;");
    EXPECT_EQ(Lua()->GetPath("playerLogins").AsString(), "false;true;");
    // The SDK hears of the role entering the game.
    const auto calls = engine::android::Activity::Calls();
    ASSERT_EQ(engine::android::Activity::CallCount("SubmitGameData"), 1u);
    for (const auto& call : calls)
        if (call.method == "SubmitGameData") {
            ASSERT_EQ(call.args.size(), 1u);
            EXPECT_NE(call.args[0].find(R"("data_type":"1")"), std::string::npos) << call.args[0];
        }
    EXPECT_TRUE(Sent(107600));
    EXPECT_TRUE(Sent(107990));
    EXPECT_TRUE(YarvStatistics::IsActivationFinshed());
    EXPECT_TRUE(log->Contains("[Login]OnEnterGame,hasRole:True"));
}

TEST_F(SdkLogin, ARelogineEndIsToldToTheScriptsWithoutAnEvent) {
    Script("StartUpController.Instance:ContinueRelogin()");
    // The number of events is compared instead of single ids, so an event of any kind sent by the
    // relogin would be noticed.
    const size_t before = Events().size();
    ASSERT_TRUE(LoginStep()->OnEnterGameCallBack);
    // The first entry after ContinueRelogin goes to OnReloginEnd, which gets no role argument, and
    // uses up the relogin mark. That is why the second call goes to Enter with true.
    LoginStep()->OnEnterGameCallBack(true);
    EXPECT_EQ(Lua()->GetPath("entered").AsString(), "relogin;");
    EXPECT_EQ(Events().size(), before);
    // The next entry is an ordinary one again.
    LoginStep()->OnEnterGameCallBack(true);
    EXPECT_EQ(Lua()->GetPath("entered").AsString(), "relogin;true;");
}

// The SDK's account at the login server: the server list's login address is the loopback peer, which
// reads the login request with its own decoder.
class SdkLoginAtTheServer : public SdkLogin {
protected:
    using Activity = engine::android::Activity;
    using SDKManager = YarvGame::Platform::SDKManager;
    using Json = testsupport::GameServerPeer::Json;

    void SetUp() override {
        SdkLogin::SetUp();
        ASSERT_TRUE(peer.running());
        // These are the same eight bytes as the hex text given to the peer member below. The two
        // must be changed together, or the peer cannot read the client's packets.
        YarvGame::Network::Net::Instance().SetDefaultKey({0x5a, 0x11, 0x3c, 0x7e, 0x02, 0x99, 0xd4, 0x60});
        // The peer's port is known at run time only, so the server list is built around it.
        Version::VersionLocationAndUpdate::serverListConfig = std::make_shared<ServerListConfig>(
            std::string(R"({"logins":["127.0.0.1:)") + std::to_string(peer.port()) + R"("]})");
        // Tells the peer in advance how to answer: a login reply with a token and then a roles
        // reply, both with errcode 0, which is what carries the client to the zone choice.
        ASSERT_TRUE(peer.Command({{"op", "login"},
                                  {"login_rep", {{"errcode", 0}, {"token", {{"accid", "77"}, {"signature", "sig"}}}}},
                                  {"roles_rep", {{"errcode", 0}}}}));
        Activity::Reset();
        SDKManager::Reset();
        // This version is copied into the login data, where the tests expect it as "version":
        // "2.1".
        Activity::ScriptText("GetVersion", "2.1");
        Activity::ScriptMessage("InitSDK", {"YarvSDKEventHandler", "InitHandler", R"({"result_code":100})"});
    }
    void TearDown() override {
        Activity::Reset();
        SDKManager::Reset();
        HandOver::TearDown();
    }

    // Frames, with real pauses for the network thread, until the peer has the login request.
    std::optional<Json> FramesUntilTheLoginRequest() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            // The zero timeout makes this a poll. A blocking wait would stop the frames that drive
            // the client towards sending the request.
            if (auto f = peer.WaitFrame(Packet::LOGIN_REQ, std::chrono::milliseconds(0))) return f;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    // Runs frames until the condition holds or 15 seconds of real time pass. The condition is
    // evaluated repeatedly and once more for the result, so it must have no side effects.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The request carries the SDK's account as the login step sends it, and the account login then ends
    // at the zone choice.
    void ExpectTheServerGets(const std::string& password, const std::string& token) {
        auto req = FramesUntilTheLoginRequest();
        // This ends the helper but not the calling test, which carries on with its next line.
        ASSERT_TRUE(req) << "no login request at the login server";
        const Json& body = (*req)["body"];
        // The defaults stand in for absent fields and differ from the expected values, so a field
        // that was not sent fails like a wrong one.
        EXPECT_EQ(body.value("account", ""), "undefined");
        EXPECT_EQ(body.value("password", ""), password);
        EXPECT_EQ(body.value("sdk_id", 0), 42);
        EXPECT_EQ(body.value("platform", 0), YarvGame::Client::SDKChannel());
        EXPECT_TRUE(FramesUntilAt<Login::SubStepSelectZone>())
            << "the login server's token did not carry the login to the zone choice";
        EXPECT_FALSE(controller->SdkAccountVerifying());
        EXPECT_FALSE(log->Contains(token));
        EXPECT_FALSE(log->Contains(password));
    }

    // The Android side answers the SDK login with account u1; it reaches the login server.
    void TheFirstAccountLogsIn() {
        // The reply has no extra_params, which appears as an empty "data" text in the expected
        // password. The comparison is exact, so the two-space indent and the key order of the JSON
        // are part of it.
        Activity::ScriptMessage("Login", {"YarvSDKEventHandler", "LoginHandler",
                                          R"({"result_code":100,"user_id":"u1","access_token":"TOKEN-1"})"});
        ExpectTheServerGets(R"({
  "id": "u1",
  "token": "TOKEN-1",
  "data": "",
  "version": "2.1"
})",
                            "TOKEN-1");
    }
    template <typename SubStep>
    bool FramesUntilAt() {
        return FramesUntil([this] {
            StartUpSubStep* s = LoginStep()->CurrentSubStep();
            return s && typeid(*s) == typeid(SubStep);
        });
    }

    // Constructed before SetUp runs, so its port can be read there.
    testsupport::GameServerPeer peer{"5a113c7e0299d460"};
};

TEST_F(SdkLoginAtTheServer, TheAndroidLoginReplyBecomesTheLoginRequest) {
    // The extra_params value is itself JSON text. It is parsed and nested as an object under
    // "data", so its inner quotes are no longer escaped in the login request.
    Activity::ScriptMessage(
        "Login",
        {"YarvSDKEventHandler", "LoginHandler",
         R"({"result_code":100,"user_id":"u1","access_token":"TOKEN-1","extra_params":"{\"area\":\"c9\",\"n\":3}"})"});
    // The account panel, shown with step 7, asks the SDK on its own.
    ExpectTheServerGets(R"({
  "id": "u1",
  "token": "TOKEN-1",
  "data": {
    "area": "c9",
    "n": 3
  },
  "version": "2.1"
})",
                        "TOKEN-1");
    EXPECT_EQ(Activity::CallCount("Login"), 1u);
}

TEST_F(SdkLoginAtTheServer, AnAndroidReloginReplyLogsOutAndTheNextLoginSendsTheNewAccountWithoutAnAndroidLogin) {
    TheFirstAccountLogsIn();

    // The account is switched inside the SDK: the game loop logs out back to step 2.
    const int pass = controller->Pass();
    // Here extra_params is "x", which is not JSON, so it is passed on as the plain text "x" in the
    // expected request below.
    Activity::SendMessage({"YarvSDKEventHandler", "ReloginHandler",
                           R"({"result_code":100,"user_id":"u2","access_token":"TOKEN-2","extra_params":"x"})"});
    // Both conditions are needed: the pass number shows the restart, and the null login step shows
    // that the old login is gone before the hand-over is run again.
    ASSERT_TRUE(FramesUntil([&] { return controller->Pass() > pass && LoginStep() == nullptr; }));
    EXPECT_FALSE(SDKManager::isSwitchAcc);
    // The switch flag has been used up by the logout, but this one has to survive it: it marks the
    // new account as already received, so the next account panel verifies it without asking the
    // SDK.
    ASSERT_TRUE(SDKManager::hasReceiveRelogin);

    // The hand-over again, up to the account panel, which verifies the new account at once.
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    Script("StartUpController.Instance:SetLoginUIInitialized(true)");
    ASSERT_TRUE(FramesUntil([&] { return LoginStep() != nullptr; }));
    ExpectTheServerGets(R"({
  "id": "u2",
  "token": "TOKEN-2",
  "data": "x",
  "version": "2.1"
})",
                        "TOKEN-2");
    EXPECT_EQ(Activity::CallCount("Login"), 1u) << "the new account needs no SDK login";
}

TEST_F(SdkLoginAtTheServer, TheZoneButtonLogsIntoTheGameServerAndQuittingTheQueueReturnsToTheZoneChoice) {
    const std::string address = "127.0.0.1:" + std::to_string(peer.port());
    // Replaces the list from SetUp with one that also has a game zone. Login and game addresses
    // are the same, so one peer plays both servers.
    Version::VersionLocationAndUpdate::serverListConfig = std::make_shared<ServerListConfig>(
        R"({"logins":[")" + address + R"("],"games":[{"id":1,"name":"Z1","state":3,"urls":[")" + address + R"("]}]})");
    // Repeats the login replies and adds those of the game server. The queue value of 7 in the
    // last reply is what brings the client to the queue step instead of into the game.
    ASSERT_TRUE(peer.Command({{"op", "login"},
                              {"login_rep", {{"errcode", 0}, {"token", {{"accid", "77"}, {"signature", "sig"}}}}},
                              {"roles_rep", {{"errcode", 0}}},
                              {"syn_rep", {{"syn", 41}}},
                              {"ack_rep", {{"errcode", 0}, {"gobackcode", 2}, {"queue", 7}}}}));
    TheFirstAccountLogsIn();

    Script("StartUpController.Instance:OnBtnGameLogin(1)");
    EXPECT_EQ(Login::Login::Zone, 1);
    EXPECT_TRUE(Sent(107580));
    ASSERT_TRUE(FramesUntilAt<Login::SubStepLoginQueue>()) << "the game server's queue count did not bring the queue";
    // No waiting is needed: the queue step is reached through the peer's reply to this very
    // message, so the event must already be recorded.
    auto ack = peer.WaitEvent("login_ack", std::chrono::milliseconds(0));
    ASSERT_TRUE(ack);
    EXPECT_EQ((*ack)["zone"], 1);
    EXPECT_TRUE((*ack)["ack_ok"].get<bool>());

    Script("StartUpController.Instance:OnBtnQuitQueueClick()");
    EXPECT_TRUE(FramesUntilAt<Login::SubStepSelectZone>());
    EXPECT_TRUE(peer.WaitFrame(Packet::LOGOUT_REQ)) << "the game server is told of the logout";
    EXPECT_TRUE(peer.WaitEvent("disconnected"));
}

// The tool path: no funnel, logo or update panel; the development server and the chosen variants.
class ToolPath : public ControllerTest {
protected:
    // The server address is static, and the tests of this class and of HandOver rely on it being
    // empty at their start.
    void TearDown() override {
        StartUpController::developmentBundleServer.clear();
        ControllerTest::TearDown();
    }
    engine::ScopedLogCapture log;
};

TEST_F(ToolPath, WithoutADevelopmentServerItLogsAndStops) {
    StartUpController* c = Create(true);
    // The tool path starts in the first frame after creation, so whatever it depends on has to be
    // set before this.
    Frame();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "CustomInitGame: no development bundle server is set"));
    EXPECT_EQ(c->Locator(), nullptr);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ToolPath, TheDefaultVariantsAndTheDevelopmentAddresses) {
    StartUpController::developmentBundleServer = "http://127.0.0.1:9";
    StartUpController* c = Create(true);
    Frame();
    ASSERT_NE(c->Locator(), nullptr);
    EXPECT_EQ(c->Locator()->ConfigType(), "main");
    EXPECT_EQ(c->Locator()->Language(), "cn");
    // Calling back() on an empty vector is undefined, so the test stops here if there are no
    // variants.
    ASSERT_FALSE(c->Locator()->Variants().empty());
    EXPECT_EQ(c->Locator()->Variants().back(), "vocn");
    // The development address is the common base: the asset and client version paths are appended
    // to it, and each list holds that one entry.
    EXPECT_EQ(c->Locator()->DownloadPath(), std::vector<std::string>{"http://127.0.0.1:9/ProjectZQ/assets"});
    EXPECT_EQ(c->Locator()->ClientVersionPath(),
              std::vector<std::string>{"http://127.0.0.1:9/ProjectZQ/client_version"});
    EXPECT_TRUE(Events().empty()) << "no funnel event on the tool path";
    EXPECT_EQ(StartUpUIManager::Instance().uiResUpdateCtrl.Get(), nullptr) << "no update panel";
}

TEST_F(ToolPath, ChosenVariantsAreOverwrittenInPlace) {
    StartUpController::developmentBundleServer = "http://127.0.0.1:9";
    StartUpController* c = Create(true);
    c->SetUsedConfigOrVariants("a", "b", "c");
    // The second call replaces the three values instead of adding to them, so the list stays at
    // three entries. Both calls come before the first frame, in which the locator is made from
    // them.
    c->SetUsedConfigOrVariants("review", "en", "voen");
    EXPECT_EQ(c->ConfigOrVariants(), (std::vector<std::string>{"review", "en", "voen"}));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "SetUsedConfigOrVariants:config=review,lanaguage=en,vo=voen"));
    Frame();
    ASSERT_NE(c->Locator(), nullptr);
    EXPECT_EQ(c->Locator()->ConfigType(), "review");
    EXPECT_EQ(c->Locator()->Variants().back(), "voen");
}

}  // namespace
