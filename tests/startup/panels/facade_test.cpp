/*
 * Checks where StartUpUIManager sends start-up requests: to the message box, the Lua scripts, the
 * update panel or the waiting overlay. The tests call the one shared facade and press box buttons
 * through their Button component. Results are read from the box labels, from the log, or from
 * Calls(), which gives the script calls in order as one string. After Profile() a box appears two
 * frames late, so frames must run between asking for it and reading it.
 */
#include "audio/install/Install.h"
#include "audio/manager/AudioManager.h"
#include "engine/android/AndroidBridge.h"
#include "engine/io/Application.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "startup/panels/PanelServices.h"
#include "platform/install/Install.h"
#include "scene/install/Install.h"
#include "startup/install/InstallStartUp.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/steps/NoticeConfig.h"
#include "tests/startup/PanelFixture.h"
#include "ui/panel/PanelManager.h"

namespace {

using engine::LogLevel;
using YarvGame::StartUp::MessageType;
using YarvGame::StartUp::PanelServices;
using YarvGame::StartUp::StartUpUIManager;
using YarvGame::StartUp::UI_MessageBox_Manager;
using YarvGame::StartUp::UIResUpdateCtrl;
using YarvGame::StartUp::UIResUpdateStateEnum;

// Preloads the waiting overlay for each test, which is why the update-panel test counts two open
// panels after opening one.
class FacadeTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        YarvGame::StartUp::UI_Waiting_Panel_Manager::GetInstance()->Preload();
        // Keeps the overlay's own visibility call out of the string from Calls(), which the tests
        // compare exactly.
        Ignore("OnWaittingPanelVisible");
    }
    static StartUpUIManager& Facade() { return StartUpUIManager::Instance(); }
};

TEST_F(FacadeTest, ParseMessageTypeMapsKindsAndCodesToTexts) {
    struct Case {
        int32_t type, code;
        std::string text;
    };
    // Only type 3 is tried with codes: 10320 gives B27:10320 and 10501 gives B28:10501, while
    // 10400 falls back to B21 and loses its number. A {0} left in the text means no argument was
    // filled in. Types 0 and 25 end in the unknown-error text with their own number.
    for (const Case& c : {Case{1, 0, "B20:{0}"}, Case{2, 0, "B20:{0}"}, Case{3, 10320, "B27:10320"},
                          Case{3, 10311, "B27:10311"}, Case{3, 10352, "B27:10352"}, Case{3, 10501, "B28:10501"},
                          Case{3, 10502, "B28:10502"}, Case{3, 10400, "B21:{0}"}, Case{4, 0, "B1:{0}"},
                          Case{10, 0, "B25:{0}"}, Case{11, 0, "未知错误:VerifyErrorGameRelogin"}, Case{7, 0, "B21:{0}"},
                          Case{23, 0, "B21:{0}"}, Case{0, 0, "未知错误:0"}, Case{25, 0, "未知错误:25"}}) {
        EXPECT_EQ(StartUpUIManager::parseMessageType(static_cast<MessageType>(c.type), c.code), c.text)
            << c.type << "/" << c.code;
    }
}

// The route depends on the method as well as the kind: NetNotReachable opens the local box from
// ShowMessageBoxOK but goes to the scripts from ShowMessageBoxOKCancel.
TEST_F(FacadeTest, LocalKindsShowTheBoxAndOthersGoToTheScriptsByName) {
    int ok = 0;
    Facade().ShowMessageBoxOK(MessageType::NetNotReachable, 0, [&] { ++ok; });
    ASSERT_NE(BoxPanel(), nullptr);  // no profile: at once
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "B1:{0}");
    EXPECT_EQ(LabelText(BoxPanel()->text_title), "B22:{0}");
    EXPECT_FALSE(Active(BoxPanel()->btn_cancel));
    BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(ok, 1);
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());  // OK closes the box and runs the callback

    Facade().ShowMessageBoxOKCancel(MessageType::NetNotReachable, 0, [&] { ++ok; }, {});
    Facade().ShowMessageBoxOK(MessageType::LogoutKickOut, 0, [&] { ++ok; });
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
    // The kind travels as its name, a set callback as a function and an empty one as nil, so the
    // cancel left out above shows up as the final nil.
    EXPECT_EQ(Calls(),
              "OnCallUILoginFunction,ShowMessageBoxOKCancel,NetNotReachable,fn,nil;"
              "OnCallUILoginFunction,ShowMessageBoxOK,LogoutKickOut,fn;");
    // The script got the callback itself.
    lua->Lua()->DoString("lastFn()");
    // The count goes from 1 to 2 because lastFn is the OK callback of the latest request. The
    // script may run it long after ShowMessageBoxOK has returned, so what it captures must still
    // be alive then.
    EXPECT_EQ(ok, 2);
}

TEST_F(FacadeTest, NetworkErrorOkCancelRunsCancelFromTheCloseButton) {
    int cancel = 0;
    // NetworkError opens the local box in the two-button form too. The close button counts as
    // cancel here, and the OK callback can stay empty because it is not reached.
    Facade().ShowMessageBoxOKCancel(MessageType::NetworkError, 10501, {}, [&] { ++cancel; });
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "B28:10501");
    BoxPanel()->btn_close.Get()->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(cancel, 1);
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
}

// The second box is requested while the first is still handling its press. Closing the first must
// neither take the new one down with it nor leave the old one waiting in m_Stack.
TEST_F(FacadeTest, ABoxAskedForFromAnOkShowsOnceThePressedBoxHasClosed) {
    struct Case {
        const char* what;
        MessageType again;
        int32_t code;
        std::string text;
    };
    const Case cases[] = {{"the retry fails again", MessageType::NetworkError, 10320, "B27:10320"},
                          {"another question", MessageType::NetNotReachable, 0, "B1:{0}"}};
    auto pressOk = [] { BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press(); };
    for (bool blurred : {false, true}) {
        // The blurred round comes second because nothing in this test switches the profile off
        // again; the other order would delay the plain round as well.
        if (blurred) Profile();  // the panel comes two frames after it is asked for
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (blurred ? ", blurred" : ""));
            int asked = 0;
            Facade().ShowMessageBoxOK(MessageType::NetworkError, 10320, [&] {
                ++asked;
                // The inner request has an empty callback, so the chain ends after two boxes and
                // asked stays at 1.
                Facade().ShowMessageBoxOK(c.again, c.code, {});
            });
            // Needed in the blurred round, where the panel does not exist before the second frame;
            // the plain round shows it at once and just runs the same frames.
            Frames(2);
            ASSERT_NE(BoxPanel(), nullptr);
            pressOk();
            EXPECT_EQ(asked, 1);
            Frames(2);
            ASSERT_NE(BoxPanel(), nullptr);
            EXPECT_EQ(LabelText(BoxPanel()->text_content), c.text);
            // The pressed box does not come back after the new one.
            pressOk();
            Frames(2);
            EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
            // IsShowing alone would miss a box that is still queued; such a leftover could surface
            // in the next case.
            EXPECT_TRUE(UI_MessageBox_Manager::m_Stack.empty());
        }
    }
}

// The carrier network gets its own text, B16, while the local network and no network share B24.
// What sets the last two apart is the close button, visible only when nothing is reachable.
TEST_F(FacadeTest, TheAssetQuestionFollowsTheReachability) {
    struct Case {
        engine::NetworkReachability reach;
        std::string text;
        bool close;
    };
    // The quit is the back key's, which asks the SDK's exit flow.
    scene::Install();
    platform::Install();
    // CallCount is a running total, so the test compares the difference and not the value itself.
    const size_t exitsBefore = engine::android::Activity::CallCount("ExitGame");
    for (const Case& c : {Case{engine::NetworkReachability::ReachableViaLocalAreaNetwork, "B24:50", false},
                          Case{engine::NetworkReachability::ReachableViaCarrierDataNetwork, "B16:50", false},
                          Case{engine::NetworkReachability::NotReachable, "B24:50", true}}) {
        engine::Application::SetInternetReachability(c.reach);
        int ok = 0;
        // The size is passed in bytes and shown in units of 1024 * 1024: 52428800 becomes the 50
        // in B24:50. The LL suffix makes the product 64 bits wide.
        Facade().ShowAssetsNeedUpdateMessageBox(50LL * 1024 * 1024, [&] { ++ok; });
        ASSERT_NE(BoxPanel(), nullptr);
        EXPECT_EQ(LabelText(BoxPanel()->text_content), c.text);
        EXPECT_EQ(LabelText(BoxPanel()->text_title), "B23:{0}");
        EXPECT_EQ(Active(BoxPanel()->btn_close), c.close);
        // Cancel asks for the exit but leaves the box open, which lets the same pass go on to
        // press OK. Three passes with one cancel each make the 3 exits checked at the end.
        BoxPanel()->btn_cancel.Get()->GetComponent<engine::Button>()->Press();
        EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());  // quitting is the back key's business
        BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press();
        EXPECT_EQ(ok, 1);
        EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
        Frame();
    }
    EXPECT_EQ(engine::android::Activity::CallCount("ExitGame") - exitsBefore, 3u);
}

TEST_F(FacadeTest, ThePackageBoxOpensOnlyWebAddressesAndStays) {
    // The box takes the notice configuration's first package-update notice.
    YarvGame::StartUp::InstallStartUp();
    // Three entries test the choice: "Other" comes first but has type 2, and "Later" has type 4
    // but comes second among those, so "New" must win.
    YarvGame::StartUp::NoticeConfig::Load(std::string(R"([
        {"type": 2, "title": "Other", "content": "x", "btn_text": "y"},
        {"type": 4, "title": "New", "content": "Install it", "btn_text": "Go"},
        {"type": 4, "title": "Later", "content": "z", "btn_text": "w"}])"));
    Facade().ShowBundleNeedUpdateMessageBox("https://example.org/app.apk");
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_title), "New");
    EXPECT_EQ(LabelText(BoxPanel()->text_btn_ok), "Go");
    BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{"https://example.org/app.apk"});
    EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());
    // OK has opened the address without closing the box, so the test closes it by hand before
    // asking for the next one.
    UI_MessageBox_Manager::GetInst()->CloseUI();
    Frame();

    // The capture has to start before the press, which is when the refused address is logged.
    engine::ScopedLogCapture cap;
    Facade().ShowBundleNeedUpdateMessageBox("intent:x");
    BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press();
    // The count stays at the 1 from the first address, so intent:x was not opened.
    EXPECT_EQ(engine::Application::OpenedUrls().size(), 1u);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "intent:x"));
    // The loaded notices are static state; without this reset a later test that expects no notice
    // would find "New".
    YarvGame::StartUp::NoticeConfig::Reset();
}

TEST_F(FacadeTest, WithoutANoticeThePackageBoxStillShowsTheAddress) {
    YarvGame::StartUp::InstallStartUp();  // the notice configuration has none
    Facade().ShowBundleNeedUpdateMessageBox("https://example.org/app.apk");
    ASSERT_NE(BoxPanel(), nullptr);
    // Without a notice the title falls back to B22, the same one the ordinary OK box carries, and
    // the address itself fills the content.
    EXPECT_EQ(LabelText(BoxPanel()->text_title), "B22:{0}");
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "https://example.org/app.apk");
    EXPECT_EQ(LabelText(BoxPanel()->text_btn_ok), "B5:{0}");
}

TEST_F(FacadeTest, LoginScreenRequestsGoToTheScriptsAndAreLogged) {
    int shown = 0;
    // Seven requests follow but only ShowLoginUI runs this hook, so shown ends at 1.
    Facade().OnLoginUIShow = [&] { ++shown; };
    engine::ScopedLogCapture cap;
    Facade().ShowLoginUI(true);
    Facade().ShowUserNamePasswordUI(true);
    Facade().ShowUserNamePasswordUI(false);
    Facade().ShowGameLoginUI(false);
    Facade().ShowLoginQueueUI(true, 12);
    Facade().OnRolesSync(true, 99);
    Facade().RefreshLoginServerList();
    EXPECT_EQ(shown, 1);
    // Two arguments change on the way: ShowUserNamePasswordUI reaches the scripts under the name
    // ShowSDKLoginUI, and the 99 given to OnRolesSync is not passed on.
    EXPECT_EQ(Calls(),
              "OnCallUILoginFunction,ShowLoginUI,true;OnCallUILoginFunction,ShowSDKLoginUI,true;"
              "OnCallUILoginFunction,ShowSDKLoginUI,false;OnCallUILoginFunction,ShowGameLoginUI,false;"
              "OnCallUILoginFunction,ShowLoginQueueUI,true,12;OnCallUILoginFunction,OnRolesSync,true;"
              "OnCallUILoginFunction,RefreshLoginServerList;");
    // The log writes booleans as True and False, while the script calls above have them in lower
    // case.
    for (const char* line : {"[ShowLoginUI]True", "[ShowSDKLoginUI]True", "[ShowGameLoginUI]False",
                             "[ShowLoginQueueUI]True,12", "[OnRolesSync]", "[RefreshLoginServerList]"})
        EXPECT_TRUE(cap->Contains(LogLevel::Normal, line)) << line;
}

// Only the callback given to ShowNoticeUI answers RunCloseCallBack. It runs on both calls before
// CloseNoticeUI, making closed 2, and not on the one after. Had the later close-server notice
// replaced it, its steps of 100 would show in the sum.
TEST_F(FacadeTest, NoticesGoToTheScriptsAndTheCloseCallBackLivesUntilClosed) {
    int closed = 0;
    Facade().ShowNoticeUI(2, [&](engine::SceneObject*) { ++closed; });
    Facade().ShowLoginServerNotice(true);
    Facade().ShowCloseServerNotice([&] { closed += 100; });
    Facade().RunCloseCallBack();
    Facade().RunCloseCallBack();
    Facade().CloseNoticeUI();
    Facade().RunCloseCallBack();
    EXPECT_EQ(closed, 2);
    // The number is the notice kind: ShowNoticeUI passes on its own 2, the login server notice
    // sends 3 and the close-server notice 1.
    EXPECT_EQ(Calls(), "OnShowNoticeUI,true,2;OnShowNoticeUI,true,3;OnShowNoticeUI,true,1;OnCloseNoticeUI,true;");
}

TEST_F(FacadeTest, TheUpdatePanelOpensOnceAndItsForwardersNeedIt) {
    EXPECT_EQ(Facade().GetResUpdateUIState(), UIResUpdateStateEnum::None);
    EXPECT_EQ(Facade().GetResUpdateProcessBarValue(), 1.0f);
    // With no panel open the getters answer None and 1.0, and this change is dropped: it must not
    // be stored and applied when the panel opens.
    Facade().ChangeResUpdateUIState(UIResUpdateStateEnum::ConnectServer);  // nothing to forward to
    int inits = 0;
    Facade().ShowResUpdateUI([&](UIResUpdateCtrl*) { ++inits; });
    // The panel is already open, so this second init callback is not run and inits stays at 1.
    Facade().ShowResUpdateUI([&](UIResUpdateCtrl*) { ++inits; });
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(LuaFramework::PanelManager::OpenPanelCount(), 2u);  // the overlay and the update panel
    Facade().ChangeResUpdateUIState(UIResUpdateStateEnum::ConnectServer);
    Facade().SetResUpdateProcessBarValue(0.25f);
    EXPECT_EQ(Facade().GetResUpdateUIState(), UIResUpdateStateEnum::ConnectServer);
    EXPECT_FLOAT_EQ(Facade().GetResUpdateProcessBarValue(), 0.25f);
    // Closing the panels ends the download-time music.
    audio::Install();
    // The music object must exist before the close; otherwise the null check after CloseStartUpUI
    // would pass without proving anything.
    YarvGame::Audio::AudioManager::InitDownloadResAudioInfo();
    ASSERT_NE(YarvGame::Audio::AudioManager::downloadResAudioObject(), nullptr);
    // One call does three things checked below: it ends the music, closes the update panel so that
    // the state reads None again, and tells the scripts to hide the login screen.
    Facade().CloseStartUpUI();
    EXPECT_EQ(YarvGame::Audio::AudioManager::downloadResAudioObject(), nullptr);
    EXPECT_EQ(Facade().GetResUpdateUIState(), UIResUpdateStateEnum::None);
    EXPECT_EQ(Calls(), "OnCallUILoginFunction,ShowLoginUI,false;");
}

TEST_F(FacadeTest, ReconnectWaitsGoToTheOverlay) {
    // This is the overlay SetUp preloaded. A wait raises its reconnect_count from 0 to 1 and shows
    // it; ending the wait brings the count back to 0 and hides it.
    auto* overlay = YarvGame::StartUp::UI_Waiting_Panel_Manager::GetInstance();
    Facade().ShowWaitingUI(true);
    EXPECT_EQ(overlay->reconnect_count, 1);
    EXPECT_TRUE(overlay->IsShowing());
    Facade().ShowWaitingUI(false);
    EXPECT_EQ(overlay->reconnect_count, 0);
    EXPECT_FALSE(overlay->IsShowing());
}

}  // namespace
