// The start-up controller on its own: creation and first frame, the update panel's bar, download questions
// and progress, the volume of the start-up music, and the script-bundle filter.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <filesystem>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/LoaderBridge.h"
#include "assets/resource/LocalResources.h"
#include "engine/android/AndroidBridge.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Application.h"
#include "foundation/config/CustomResConfig.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "engine/io/Files.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "scene/escape/EscapeModule.h"
#include "startup/controller/StartUpFinished.h"
#include "startup/framework/StartUpModule.h"
#include "startup/install/InstallStartUp.h"
#include "startup/panels/StartUpUIManager.h"
#include "tests/startup/ControllerFixture.h"
#include "tests/support/ScriptSurface.h"
#include "ui/panel/PanelManager.h"

using namespace YarvGame::StartUp;
using controllertest::ControllerTest;
using engine::crash::CrashReportAgent;

namespace {

// Short cuts to the state shared through StartUpUIManager. Panel() gives null while no update
// panel exists, so tests assert on it before they reach into its members.
class Controller : public ControllerTest {
protected:
    UIResUpdateCtrl* Panel() { return StartUpUIManager::Instance().uiResUpdateCtrl.Get(); }
    UIResUpdateStateEnum State() { return StartUpUIManager::Instance().GetResUpdateUIState(); }
};

}  // namespace

// Creation alone registers the instance and the wake time; the events, crash settings and scene
// objects are expected only after one frame. The checks before Frame() pin that split, so set-up
// moved into creation fails here.
TEST_F(Controller, FirstFrameSetsUpTheClientInOrderAndStartsTheLogo) {
    // Set before the controller exists, because the number comes back as "chan-1007" in the
    // ConfigDefault crash setting below.
    YarvGame::Client::ChannelToLocateGroup = 1007;
    StartUpController* c = Create();
    EXPECT_EQ(StartUpController::Instance(), c);
    EXPECT_TRUE(c->sceneObject()->keptAcrossLoads());
    EXPECT_GT(c->GameAwakeTime(), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(CrashReportAgent::Settings().empty());

    Frame();
    const std::vector<int> events = Events();
    // Only the first five events are compared, so later ones in the same frame do not matter. The
    // min keeps the end iterator inside the vector when fewer were sent; the comparison then fails
    // instead of reading past the end.
    std::vector<int> first(events.begin(), events.begin() + std::min<size_t>(5, events.size()));
    EXPECT_EQ(first, (std::vector<int>{100010, 100020, 100030, 100040, 101000}));
    // Compared as a whole list, so the order counts as well as the values: the three configuration
    // settings come before InitWithAppId, and the exception handler is enabled last.
    std::vector<engine::crash::Setting> crash{
        {"ConfigDebugMode", "false"},
        {"ConfigCrashReporter", "1,3"},
        {"ConfigDefault", "chan-1007," + engine::Platform::Info()->applicationVersion + ",unknown,0"},
        {"InitWithAppId", "f3e91b7a25"},
        {"EnableExceptionHandler", ""}};
    EXPECT_EQ(CrashReportAgent::Settings(), crash);
    EXPECT_NE(engine::SceneObject::Find("CameraRig"), nullptr);
    EXPECT_NE(YarvGame::EscapeModule::GetInst(), nullptr);
    EXPECT_NE(engine::SceneObject::Find("_PanelManager"), nullptr);
    EXPECT_EQ(engine::Application::backgroundLoadingPriority(), engine::ThreadPriority::Low);
    EXPECT_TRUE(StartUpModule::messageOkCallBack && StartUpModule::messageOkCancelCallBack &&
                StartUpModule::OnLogoutCallBack && StartUpModule::OnGotoStep2CallBack);
    EXPECT_EQ(engine::android::Activity::CallCount("InitSDK"), 1u);
}

// Create(true) selects the tool path. Three frames are run so that set-up merely delayed by a
// frame or two would also show up as an event, a crash setting or a running step.
TEST_F(Controller, TheToolPathRunsNoneOfTheFirstFrame) {
    Create(true);
    Frames(3);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(CrashReportAgent::Settings().empty());
    EXPECT_EQ(StartUpModule::RunningStepCount(), 0u);
}

TEST_F(Controller, ScriptBundlesArePickedByPrefixAndWordSize) {
    using YarvGame::AssetBundleModule::AssetBundleLoader;
    using YarvGame::AssetBundleModule::AssetBundleManager;
    // The factories are positional, and only the middle one is given, since this test needs
    // nothing but the loader. The loader holds isLua64, which is switched below to change the
    // filter's answer.
    AssetBundleManager::SetPartFactories({nullptr, [] { return std::make_unique<AssetBundleLoader>(); }, nullptr});
    struct Case {
        const char* name;
        bool on64, on32;
    };
    // A name passes when it has the lua_ prefix and its _64 ending agrees with the loader's word
    // size: "lua_ui_64" passes only with isLua64 set, "lua_ui" only without. Both lua_config names
    // are refused either way, "ui_64" fails on the prefix, and the bare "lua_" counts as a 32-bit
    // name.
    const Case cases[] = {
        {"lua_config_64", false, false}, {"lua_config", false, false}, {"lua_ui_64", true, false},
        {"lua_ui", false, true},         {"ui_64", false, false},      {"lua_", false, true},
    };
    for (bool lua64 : {true, false}) {
        AssetBundleLoader::Get()->isLua64 = lua64;
        for (const Case& k : cases)
            EXPECT_EQ(StartUpController::FilterLuaBundle(k.name), lua64 ? k.on64 : k.on32) << k.name << " 64:" << lua64;
    }
    // The manager and its loader are process-wide, so they are removed before another test can
    // meet this loader's isLua64 value.
    AssetBundleManager::DestroyForTests();
}

// m_ToPectValue is in percent while the panel's tween target is a fraction from 0 to 1. Opening
// the panel already sets both to full, 100 and 1.0, so each later part has to set its own starting
// value.
TEST_F(Controller, TheBarTargetIsRoundedUpAndTheTweenStopsAtTheFullBar) {
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(c->m_ToPectValue, 100);
    EXPECT_FLOAT_EQ(Panel()->myTweenTarget, 1.0f);

    // A running tween takes a new target only after its own; stop it where it is to read the next one.
    c->SetProcessBarValue(c->GetCurrentProcessBarValue());
    c->m_ToPectValue = 90.2f;
    // The target rises by one and ends on a whole number: 90.2 becomes 92, not 91.2, and the panel
    // gets 92 / 100 = 0.92.
    c->UpdateProcessBar2PectValue(1, 1);
    EXPECT_EQ(c->m_ToPectValue, 92);
    EXPECT_FLOAT_EQ(Panel()->myTweenTarget, 0.92f);

    // The tween towards 0.92 is now running and would hold back the next target, so it is stopped
    // again.
    c->SetProcessBarValue(c->GetCurrentProcessBarValue());
    c->m_ToPectValue = 150;
    c->UpdateProcessBar2PectValue(1, 1);
    // The stored percentage is not capped, only the panel's fraction is: 150 becomes 151, yet the
    // tween target stays at 1.0.
    EXPECT_EQ(c->m_ToPectValue, 151);
    EXPECT_FLOAT_EQ(Panel()->myTweenTarget, 1.0f);
}

// The update panel's reset button reaches the controller through the installed start-up: it asks first.
TEST_F(Controller, ThePanelsResetButtonAsksTheControllerToClearTheCache) {
    YarvGame::StartUp::InstallStartUp();
    // Switches the reset button on in the debug configuration before the panel is opened; the
    // button is then asserted active before it is pressed.
    ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"show_clear_cache_btn":true})")));
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    ASSERT_NE(Panel(), nullptr);
    Frame();  // the panel's first frame binds its buttons
    Panel()->SetButtonRestCacheIsShow(true);
    ASSERT_TRUE(Panel()->buttonResetCache.Get()->activeSelf());
    Panel()->buttonResetCache.Get()->GetComponent<engine::Button>()->Press();
    // The manager reports the question as showing straight after the press, while the panel object
    // is looked up only after two more frames.
    EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());
    Frame();
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_title), "B8:{0}");
    EXPECT_FALSE(LuaFramework::GameManager::m_bOnClearCache) << "nothing is cleared before the OK";
}

// ShowResUpdateUI may be called repeatedly. The first call opens the panel, sends 102000 and
// creates the music object; the second must leave the event list at that single entry and the
// review node active.
TEST_F(Controller, ThePanelOpensOnceInReviewModeWithItsEvent) {
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Events(), std::vector<int>{102000});
    EXPECT_EQ(State(), UIResUpdateStateEnum::ConnectServer);
    EXPECT_TRUE(Panel()->nodeReviewAni_go.Get()->activeSelf());
    EXPECT_NE(engine::SceneObject::Find("DownloadResAudioManager"), nullptr);

    c->ShowResUpdateUI();
    EXPECT_EQ(Events(), std::vector<int>{102000});
    EXPECT_TRUE(Panel()->nodeReviewAni_go.Get()->activeSelf());
}

// The limit is inclusive and counted in bytes. A download at or below it runs the start callback
// at once with no message box; a larger one keeps the callback until the player confirms.
TEST_F(Controller, DownloadsUpToTheSilentLimitStartWithoutAsking) {
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    int started = 0;
    auto start = [&] { ++started; };

    YarvGame::DebugConfig::Init(std::string(R"({"max_mb_download_silently":50})"));
    // Megabytes are turned into bytes by a factor of 1048576, so 50 gives 52428800.
    EXPECT_EQ(StartUpController::SilentDownloadLimit(), 52428800);
    c->OnAssetsNeedUpdate(52428800, start);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(State(), UIResUpdateStateEnum::DownloadSliently);
    EXPECT_EQ(BoxPanel(), nullptr);

    // One byte over the limit is enough to ask. The callback count stays at 1 and the bar's target
    // goes to 0 while the question is open.
    c->OnAssetsNeedUpdate(52428801, start);
    Frame();
    EXPECT_EQ(started, 1);
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(c->m_ToPectValue, 0);
    // Confirming runs the held callback and moves the panel to ResUpdating, the state in which
    // progress is drawn, unlike DownloadSliently.
    BoxPanel()->m_ActionOk();
    EXPECT_EQ(started, 1 + 1);
    EXPECT_EQ(State(), UIResUpdateStateEnum::ResUpdating);

    // Gigabytes do not wrap around.
    YarvGame::DebugConfig::Init(std::string(R"({"max_mb_download_silently":4096})"));
    // 4096 MB is 4294967296 bytes, exactly 2 to the power of 32, which would become 0 in 32-bit
    // arithmetic; hence the 64-bit cast before the shift.
    EXPECT_EQ(StartUpController::SilentDownloadLimit(), int64_t(4096) << 20);
}

TEST_F(Controller, WithoutADebugConfigurationEveryDownloadAsks) {
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    // With no configuration the limit is 0, so even the one-byte download below lies above it and
    // has to ask.
    YarvGame::DebugConfig::Reset();
    int started = 0;
    c->OnAssetsNeedUpdate(1, [&] { ++started; });
    Frame();
    EXPECT_EQ(started, 0);
    EXPECT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(StartUpController::SilentDownloadLimit(), 0);
}

// The same progress report, 4 of 10 or 0.4, is sent in two panel states. The first must leave the
// bar elsewhere and the second must move it, so the state alone decides.
TEST_F(Controller, ProgressIsShownExceptDuringASilentDownload) {
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    StartUpUIManager::Instance().ChangeResUpdateUIState(UIResUpdateStateEnum::DownloadSliently);
    c->OnAssetsUpdate(1, 0.4f, 10, 4, 10);
    EXPECT_NE(Panel()->GetProcessBarValue(), 0.4f);

    StartUpUIManager::Instance().ChangeResUpdateUIState(UIResUpdateStateEnum::ResUpdating);
    c->OnAssetsUpdate(1, 0.4f, 10, 4, 10);
    EXPECT_FLOAT_EQ(Panel()->GetProcessBarValue(), 0.4f);

    auto& errors = YarvGame::AssetBundleModule::DownloadErrorEntityManager::Instance();
    // One recorded error for a bundle shows that the end of an update clears the counts, so
    // failures from one update are not carried into the next.
    errors.Add("a.ab");
    c->OnAssetsUpdateEnd(1);
    EXPECT_EQ(State(), UIResUpdateStateEnum::LoadResource);
    EXPECT_EQ(errors.Count("a.ab"), 0);
}

// Numbers and numeric strings are both accepted. Unreadable text gives 0, while a missing key
// gives -1, so a caller can tell "silent" from "not stored".
TEST_F(Controller, VolumeValuesAreReadAsNumbersOrZero) {
    const nlohmann::json dict = {{"a", "0.5"}, {"b", 0.8}, {"c", "loud"}};
    EXPECT_FLOAT_EQ(StartUpController::GetVolumeSize(dict, "a"), 0.5f);
    EXPECT_FLOAT_EQ(StartUpController::GetVolumeSize(dict, "b"), 0.8f);
    EXPECT_FLOAT_EQ(StartUpController::GetVolumeSize(dict, "c"), 0.0f);
    EXPECT_FLOAT_EQ(StartUpController::GetVolumeSize(dict, "d"), -1.0f);
}

TEST_F(Controller, TheStoredVolumesSetTheStartUpMusic) {
    // The test owns this asset and the registry is handed a raw pointer, so the registration must
    // be cleared before the function returns.
    auto asset = std::make_unique<YarvGame::CustomResConfig>();
    YarvGame::LoaderBridge::Install();  // the built-in asset comes from the local resources, as in the client
    YarvGame::LocalResources::Register(YarvGame::CustomResourceMgr::resPath, asset.get());
    // Stored before the panel opens, because opening it creates the music object whose volume is
    // read below.
    YarvGame::Resource::YarvPlayerPrefs::SetString(asset->cacheLocalKey,
                                                   R"({"AudioVolumeGroup1":"0.5","AudioGlobal":"0.8"})");
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    engine::SceneObject* music = engine::SceneObject::Find("DownloadResAudioManager");
    ASSERT_NE(music, nullptr);
    // The group volume and the global volume are multiplied: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(music->GetComponent<engine::AudioSource>()->volume(), 0.4f);

    // A missing value leaves the volume alone.
    music->GetComponent<engine::AudioSource>()->SetVolume(1);
    // AudioGlobal is now missing. The volume was set to 1 first, so applying the group value alone
    // would show as 0.5, and treating the missing value as zero would show as silence.
    YarvGame::Resource::YarvPlayerPrefs::SetString(asset->cacheLocalKey, R"({"AudioVolumeGroup1":"0.5"})");
    c->SetLoginBGMVolume();
    EXPECT_FLOAT_EQ(music->GetComponent<engine::AudioSource>()->volume(), 1.0f);
    YarvGame::LocalResources::Clear();
    YarvGame::CustomResourceMgr::loadBuiltIn.Clear();
}

TEST_F(Controller, TheScriptsSeeTheControllerSurface) {
    // The expected result is an empty string, so anything CheckSurface returns instead appears in
    // the failure output. A member renamed or dropped from the script binding has to be changed in
    // this list too.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        { "StartUpController", {
            "OnBtnAccountLoginClick", "OnBtnGameLogin", "OnBtnQuitQueueClick", "JumpToStep2", "IsInternalMode",
            "CloseStartUpUI", "ShowLoginServerNotice", "CheckLoginServerNoticeExist", "GetServerList",
            "SetLoginUIInitialized", "ResetCache", "Logout", "SwitchAccount", "ContinueRelogin", "CustomInitGame",
            "SetPreloadState", "CustomPreloadPrefab", "CanUnload", "GetCurrentProcessBarValue", "SetProcessBarValue",
            "SetProcessBarValueTween", "OnPlayerLogin", "OnRoleCreate", "OnSDKLoginRetryClick",
            "SetLocatorDownloadPathInfo", "SetLocatorClientVersionPathInfo",
            "Instance", "IsPreloadAssetsOK", "GameAwakeTime", "DebugFilePath", "languageConfigGroup",
            "assetBundleConfig", "isSkillEditor", "debugFileName" } },
        { "YarvGame.ZQAssetBundleConfig", { "New", "Configs", "Shaders", "Others", "XORKey", "DESKey",
                                            "IncludeAssetBundle", "AssetDictPath", "selectDownloadMode",
                                            "ResidentResWhiteList", "SetXOR" } },
    })"),
              "");
    StartUpController* c = Create(true);
    c->ShowResUpdateUI();
    // Covers three kinds of access: methods on the instance, a static field written through the
    // class table, and a property read. The path is read after the name is changed, and must equal
    // what C++ computes from that name.
    lua->Lua()->DoString(R"(
        local c = StartUpController.Instance
        c:SetProcessBarValue(c:GetCurrentProcessBarValue())
        StartUpController.debugFileName = 'other.json'
        seen = c.DebugFilePath
    )");
    EXPECT_EQ(StartUpController::debugFileName, "other.json");
    EXPECT_EQ(lua->Lua()->GetPath("seen").AsString(), c->DebugFilePath());
}

// The forwards only the scripts use, called as the scripts call them.
TEST_F(Controller, TheScriptsForwardsReachWhatTheyStandFor) {
    using engine::android::Activity;
    // The call counts are kept statically, so they are cleared for the Logout checks below to
    // start from zero.
    Activity::Reset();
    StartUpController* c = Create(true);
    Frame();
    auto run = [&](const std::string& code) {
        lua->Lua()->DoString("local c = StartUpController.Instance\n" + code, "controller script");
    };
    // Reads the global that a case's script assigned. In the internal-mode case that global is the
    // first result of pcall, so false there means the call raised an error, not that it answered
    // no.
    auto seen = [&] { return lua->Lua()->GetPath("seen").AsBool(); };
    struct Case {
        const char* what;
        const char* script;
        std::function<void()> check;
    };
    // Put into the client-version list once a locator exists, so that replacing the download list
    // can be shown to leave the other list alone.
    const std::vector<std::string> kept = {"http://v/1"};
    // The cases form one sequence, not independent checks. CustomInitGame makes the locator that
    // the list cases need, and some checks prepare the next case, so reordering or removing one
    // can break those after it.
    const Case cases[] = {
        {"one controller, one text form", "seen = c == StartUpController.Instance and #tostring(c) > 0",
         [&] { EXPECT_TRUE(seen()); }},
        {"no locator yet: nothing to change", "c:SetLocatorDownloadPathInfo({ 'http://early/' })",
         [&] { EXPECT_EQ(c->Locator(), nullptr); }},
        {"the tool path makes the locator", "c:CustomInitGame()",
         [&] {
             // The address was needed only while CustomInitGame ran; it is static, so it is
             // cleared here to keep it out of later tests.
             StartUpController::developmentBundleServer.clear();
             ASSERT_NE(c->Locator(), nullptr);
             c->Locator()->SetClientVersionPath(kept);
         }},
        {"download list replaced", "c:SetLocatorDownloadPathInfo({ 'http://a/', 'http://b/' })",
         [&] {
             EXPECT_EQ(c->Locator()->DownloadPath(), (std::vector<std::string>{"http://a/", "http://b/"}));
             EXPECT_EQ(c->Locator()->ClientVersionPath(), kept);
         }},
        {"client-version list replaced", "c:SetLocatorClientVersionPathInfo({ 'http://v/2' })",
         [&] {
             EXPECT_EQ(c->Locator()->ClientVersionPath(), std::vector<std::string>{"http://v/2"});
             EXPECT_EQ(c->Locator()->DownloadPath(), (std::vector<std::string>{"http://a/", "http://b/"}));
         }},
        {"no login notice", "seen = c:CheckLoginServerNoticeExist()",
         [&] {
             EXPECT_FALSE(seen());
             // Loaded inside the check so that the next case, with the same script, finds a shown
             // notice of type 3 and answers true.
             NoticeConfig::Load(std::string(R"([{"type":3,"show":true,"title":"t"}])"));
         }},
        {"a login notice", "seen = c:CheckLoginServerNoticeExist()", [&] { EXPECT_TRUE(seen()); }},
        {"the login notice is shown and counted", "c:ShowLoginServerNotice(true)",
         [&] {
             EXPECT_NE(Calls().find("OnShowNoticeUI,true,3;"), std::string::npos) << Calls();
             EXPECT_TRUE(Sent(107520));
         }},
        {"login panel ready", "c:SetLoginUIInitialized(true)",
         [&] { EXPECT_TRUE(StartUpUIManager::Instance().loginUIInitialized); }},
        {"no internal mode before the server list is read", "seen = pcall(c.IsInternalMode, c)",
         [&] { EXPECT_FALSE(seen()); }},
        {"the start-up UI closes", "c:CloseStartUpUI()",
         [&] { EXPECT_NE(Calls().find("ShowLoginUI,false;"), std::string::npos) << Calls(); }},
        {"switching the account asks first", "c:SwitchAccount()",
         [&] {
             ASSERT_NE(BoxPanel(), nullptr);
             // The question alone must not log out: the count is still 0 here and becomes 1 only
             // when the OK button is pressed.
             EXPECT_EQ(Activity::CallCount("Logout"), 0u);
             BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press();
             EXPECT_EQ(Activity::CallCount("Logout"), 1u) << "the SDK logs out";
             EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
         }},
    };
    StartUpController::developmentBundleServer = "http://127.0.0.1:9";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run(k.script);
        // A failed ASSERT inside a lambda leaves only that lambda. This wrapper turns it into a
        // return from the test, so later cases do not run on state that was never set up.
        ASSERT_NO_FATAL_FAILURE(k.check());
    }
    Activity::Reset();
}

TEST_F(Controller, TheScriptsReadAndReplaceBothConfigurations) {
    StartUpController* c = Create(true);
    auto config = std::make_shared<YarvGame::ZQAssetBundleConfig>();
    config->Configs = {"cfg"};
    config->XORKey = 9;
    c->assetBundleConfig = config;
    // Both directions are covered: values set in C++ are read by the script, then objects made by
    // the script replace them. Lists are indexed from 1 on the script side, so Configs[1] is
    // "cfg", and an unset group reads as nil.
    lua->Lua()->DoString(R"(
        local c = StartUpController.Instance
        seenConfig = c.assetBundleConfig.Configs[1]
        seenKey = c.assetBundleConfig.XORKey
        noGroup = c.languageConfigGroup == nil
        local mine = YarvGame.ZQAssetBundleConfig.New()
        mine.Shaders = { 'sh' }
        c.assetBundleConfig = mine
        local group = YarvGame.Language.LanguageConfigGroup.New()
        group.finalString = 'final'
        c.languageConfigGroup = group
        seenFinal = c.languageConfigGroup.finalString
    )");
    EXPECT_EQ(lua->Lua()->GetPath("seenConfig").AsString(), "cfg");
    EXPECT_EQ(lua->Lua()->GetPath("seenKey").AsNumber(), 9);
    EXPECT_TRUE(lua->Lua()->GetPath("noGroup").AsBool());
    ASSERT_NE(c->assetBundleConfig, nullptr);
    EXPECT_EQ(c->assetBundleConfig->Shaders, std::vector<std::string>{"sh"});
    // The empty Configs list shows that the whole object was exchanged, since merging the script's
    // fields into the old one would have kept "cfg".
    EXPECT_TRUE(c->assetBundleConfig->Configs.empty());
    ASSERT_NE(c->languageConfigGroup, nullptr);
    EXPECT_EQ(c->languageConfigGroup->finalString, "final");
    lua->Lua()->DoString("StartUpController.Instance.assetBundleConfig = nil");
    // Assigning nil from a script clears the C++ pointer, so code reading assetBundleConfig has to
    // expect null.
    EXPECT_EQ(c->assetBundleConfig, nullptr);
}

TEST_F(Controller, AnyShownCloseServerNoticeMeansMaintenanceUnlessInDebugMode) {
    EXPECT_FALSE(StartUpController::CheckIsServerMaintenanceDuring());
    // The hidden notice comes first on purpose: a search that stopped at the first notice of type
    // 1 would miss the shown one behind it.
    NoticeConfig::Load(std::string(R"([{"type":1,"show":false,"title":"a"},{"type":1,"show":true,"title":"b"}])"));
    EXPECT_TRUE(StartUpController::CheckIsServerMaintenanceDuring());
    // A shown notice of another type does not count, and neither does a hidden one of type 1; both
    // conditions must hold for the same notice.
    NoticeConfig::Load(std::string(R"([{"type":1,"show":false,"title":"a"},{"type":2,"show":true,"title":"b"}])"));
    EXPECT_FALSE(StartUpController::CheckIsServerMaintenanceDuring());

    // The debug marker skips the maintenance only where developer switches are built in.
    NoticeConfig::Load(std::string(R"([{"type":1,"show":true,"title":"a"}])"));
    // The marker file is written with no content, so its presence is what matters. It is removed
    // at the end because it would change later maintenance checks in the same data folder.
    engine::Files::AtomicWrite(engine::Platform::PersistentDataPath() + "/dm.tmp", "");
    engine::ScopedLogCapture log;
    // Written to hold in both kinds of build: with developer switches the answer is false and the
    // skip is logged; without them maintenance still applies and nothing is logged.
    EXPECT_EQ(StartUpController::CheckIsServerMaintenanceDuring(), !YarvGame::kDeveloperSwitches);
    EXPECT_EQ(log->Contains("Debug模式，跳过服务器维护"), YarvGame::kDeveloperSwitches);
    std::filesystem::remove(engine::Platform::PersistentDataPath() + "/dm.tmp");
}

TEST_F(Controller, VariantsAreAppendedReviewFirstThenTheVoice) {
    auto config = std::make_shared<YarvGame::ZQAssetBundleConfig>();
    config->ReviewUI = "review_ui";
    config->ReviewArtContent = "review_art";
    YarvGame::ZQAssetBundleLocator locator;
    locator.SetConfig(config);
    // An entry already in the list shows that SetABVariants appends instead of replacing: "kept"
    // stays first, followed by the two review variants and the voice.
    locator.MutableVariants() = {"kept"};
    StartUpController::SetABVariants(locator, "cfg", "cn", "vo_cn");
    EXPECT_EQ(locator.Variants(), (std::vector<std::string>{"kept", "review_ui", "review_art", "vo_cn"}));
    EXPECT_EQ(locator.ConfigType(), "cfg");
    EXPECT_EQ(locator.Language(), "cn");
    // The call also copies the review variant into the static Client::ReviewUI, an effect outside
    // the locator that is passed in.
    EXPECT_EQ(YarvGame::Client::ReviewUI, "review_ui");
}

TEST_F(Controller, EncryptionFollowsTheBundleKeyAndAMissingConfigurationSaysNo) {
    StartUpController* c = Create(true);
    engine::ScopedLogCapture log;
    // A missing configuration is reported in the log and answered with false, so callers get a
    // plain answer instead of an exception.
    EXPECT_FALSE(c->CheckABEncryption());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "CheckABEncryption assetBundleConfig is null"));
    c->assetBundleConfig = std::make_shared<YarvGame::ZQAssetBundleConfig>();
    // A freshly made configuration answers no, and setting DESKey on the same object turns the
    // answer to yes, so the key is read at each call and not remembered.
    EXPECT_FALSE(c->CheckABEncryption());
    c->assetBundleConfig->DESKey = "k";
    EXPECT_TRUE(c->CheckABEncryption());
}

TEST_F(Controller, TheReloginFailureBridgeCallsTheFailureModuleOrRaises) {
    // Nothing has supplied the failure module yet, so the bridge has to raise instead of dropping
    // the failure quietly.
    EXPECT_THROW(StartUpFinished::Relogin_ReloginVerifyFail(1), engine::Exception);
    // A table placed in package.loaded is what Lua's require returns without searching for a file,
    // so it can stand in for the module. Its OnFail stores the flag, which shows the argument 7
    // arriving unchanged.
    lua->Lua()->DoString(R"(
        package.loaded['EventImplement.ReloginFail'] = { OnFail = function(flag) failed = flag end }
    )");
    StartUpFinished::Relogin_ReloginVerifyFail(7);
    EXPECT_EQ(lua->Lua()->GetPath("failed").AsNumber(), 7);

    lua->Lua()->DoString("package.loaded['EventImplement.ReloginFail'] = nil");
    // A try block is used because the message is compared too; ADD_FAILURE covers the case in
    // which nothing is thrown. The text names the module that could not be found.
    try {
        StartUpFinished::Relogin_ReloginVerifyFail(2);
        ADD_FAILURE() << "no error for the missing module";
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "没有找到 lua表 -> EventImplement.ReloginFail");
    }
    // Once the script state is closed, the bridge must still end in an engine::Exception, the same
    // type callers handle for a missing module.
    lua->Close();
    EXPECT_THROW(StartUpFinished::Relogin_ReloginVerifyFail(3), engine::Exception);
}
