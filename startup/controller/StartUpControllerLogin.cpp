// The start-up controller from the hand-over to the script host to entering the game: the preload
// registry and its waits, the login step, the SDK login, the scripts' login buttons and the relogin hooks.

#include <string>
#include <typeindex>
#include <utility>

#include "proto/Packet.pb.h"
#include "assets/resource/ResourceModule.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "foundation/client/Client.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "foundation/language/LanguageService.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/Main.h"
#include "host/lua/Util.h"
#include "host/mirror/Mirror.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdk/YarvSDKMgr.h"
#include "platform/sdkdata/YarvData.h"
#include "scene/escape/EscapeModule.h"
#include "startup/controller/StartUpController.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/Login.h"
#include "startup/login/LoginSubSteps.h"
#include "startup/login/Relogin.h"
#include "startup/login/RoleController.h"
#include "startup/login/SubStepLoginBase.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/panels/UI_Waiting_Panel_Manager.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"

namespace YarvGame::StartUp {

namespace {

using Version::VersionLocationAndUpdate;
using LoginStep = Login::Login;

// Carries the controller from the end of step 6 into the game. Three chained routines wait for the
// preloads, for the game manager and the scripts' own preloads, and for the login panel; the last
// one builds the login step. From then on the SDK callbacks and script buttons write their data
// into the static fields of the login step and call ContinueSubStep() to move it on. Logout and
// restart cut across this flow: SeeLogout() latches a logout for the waiting routine, a changed
// pass_ ends routines of an older run, and canUnload is false while a wait is in progress.
void Event(StatisticsEvents id) { YarvStatistics::LogActivation(id); }

// Same idea as its namesake in the chain, but built on the login statistics sub-step, for use in
// the list of BuildStep7().
std::shared_ptr<StartUpSubStep> Statistics(StatisticsEvents id) {
    auto sub = std::make_shared<Login::SubStepUploadLoginStatistics>();
    sub->startCallback = [id] { Event(id); };
    return sub;
}

// No address list for the zone: an empty one, which the login sub-steps report as a failed connection.
std::vector<std::string> LoginUrls(int32_t zone) {
    return VersionLocationAndUpdate::GetLoginUrls(zone).value_or(std::vector<std::string>{});
}
// A zone without game servers gives an empty list too. Both functions are handed to the sub-steps
// by address, so the list is looked up for the zone given in the call.
std::vector<std::string> GameServerUrls(int32_t zone) {
    return VersionLocationAndUpdate::GetGameServerUrls(zone).value_or(std::vector<std::string>{});
}

std::string Text(Language::TextType type, int id) {
    return Language::LanguageService::Instance().GetLanguageText(type, id);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Preload registry and the hand-over waits

void StartUpController::CustomPreload() {
    // Cleared first because CheckPreloadCustomOK() starts from this flag: a prefab that finishes
    // early cannot make the check pass before the waiting panels are in.
    preloadNetConOK = false;
    m_customPrelodDic.clear();
    engine::Handle<StartUpController> self(this);
    const int pass = pass_;
    CustomPreloadPrefab("PreloadTMPAssets", [self, pass](engine::Object* loaded) {
        StartUpController* c = self.Get();
        // An answer belonging to an older run stops here, so it neither installs rich-text assets
        // nor preloads the panels for the new run.
        if (!c || c->pass_ != pass) return;
        // A null object and one of another type both end up as a null prefab and take the error
        // branch. The panel preload below runs in either case, so a failed prefab does not block
        // the login.
        auto* prefab = dynamic_cast<engine::SceneObject*>(loaded);
        if (prefab) {
            // Runs before the assignment below, which overwrites the member that refers to the
            // previous copy.
            c->TryRemoveRichTextAssets();
            // The collector on the copy puts the fonts and sprite sets into the rich-text registry.
            c->m_richTextAssetsObj = engine::Instantiate(prefab, c->transform(), false);
        } else {
            engine::Log::Error("[StartUpStepController]PreloadTMPAssets load failed, no rich-text assets installed");
        }
        // The panels are loaded after the rich-text prefab has been dealt with, not beside it.
        UI_Waiting_Panel_Manager::GetInstance()->Preload([self, pass] {
            StartUpController* c = self.Get();
            if (!c || c->pass_ != pass) return;
            c->preloadNetConOK = true;
            // preloadNetConOK is not part of the registry, so it needs its own check. If the
            // panels finish after the last prefab, nothing else would recompute preloadCustomOK.
            c->CheckPreloadCustomOK();
        });
    });
    // These three need no work of their own after loading, so the callback is empty and they just
    // count towards the registry.
    for (const char* name : {"ShaderCollectionProxy", "ConfigHolder", "ShaderList"}) CustomPreloadPrefab(name, nullptr);
}

// Registers the name as pending before the load starts, because SetPreloadState() accepts a
// finished state for known names only.
void StartUpController::CustomPreloadPrefab(const std::string& name, std::function<void(engine::Object*)> callback) {
    SetPreloadState(name, false);
    engine::Handle<StartUpController> self(this);
    ResourceModule::LoadPrefabAsync(
        name,
        [self, name, callback = std::move(callback)](engine::Object* loaded) {
            // The callback runs before the name is marked done, so the wait cannot pass while the
            // callback's work is still open. The mark is set whatever object arrived, null
            // included.
            if (callback) callback(loaded);
            if (StartUpController* c = self.Get()) c->SetPreloadState(name, true);
        },
        false);
}

// False registers a name or sets it back to pending without recomputing the overall flag; true
// completes a known name and then checks the whole registry.
void StartUpController::SetPreloadState(const std::string& preloadName, bool state) {
    if (!state) {
        m_customPrelodDic[preloadName] = false;
        return;
    }
    // find instead of the index operator: the latter would add an unknown name as a new entry,
    // while here it is logged and the registry stays as it was.
    auto it = m_customPrelodDic.find(preloadName);
    if (it == m_customPrelodDic.end()) {
        engine::Log::Error(
            engine::Format("SetPreloadState preloadName:{0},state:{1} error,m_customPrelodDic not contains {2}.",
                           preloadName, state, preloadName));
        return;
    }
    it->second = true;
    CheckPreloadCustomOK();
}

// Ands the panel flag with the registry entries. With the panels in and three of four prefabs done
// the result is false; with an empty registry it is just preloadNetConOK.
void StartUpController::CheckPreloadCustomOK() {
    bool ok = preloadNetConOK;
    for (const auto& [name, done] : m_customPrelodDic) ok = ok && done;
    preloadCustomOK = ok;
}

// The routines below test their condition before they wait for it: a wait lasts into the next frame even
// when the condition already holds, and the login panel would come a frame later for each of them.
std::function<bool()> StartUpController::ReadyOrLogout(bool (*ready)(const StartUpController&)) {
    // Builds the condition for a wait. It also becomes true on logout and when the controller is
    // gone, so the routine can end instead of waiting for a state that may not come. The caller
    // must therefore check after the wait which of the reasons applied.
    engine::Handle<StartUpController> self(this);
    return [self, ready] {
        StartUpController* c = self.Get();
        return !c || c->SeeLogout() || ready(*c);
    };
}

// Latches the logout: once _isLogout has been seen true, hasCallLogout stays set even if _isLogout
// is false again by the time the routine resumes. The routine that handles the logout clears it.
bool StartUpController::SeeLogout() {
    if (_isLogout) hasCallLogout = true;
    return hasCallLogout;
}

// Waits for the bundle preload and the custom preload, then creates the game manager. canUnload is
// false during the wait and set back to true on the logout path as well as on the normal one.
engine::Routine StartUpController::WaitPreloadOK() {
    const int pass = pass_;
    engine::Handle<StartUpController> self(this);
    hasCallLogout = false;
    canUnload = false;
    {
        const std::function<bool()> ready =
            ReadyOrLogout([](const StartUpController& c) { return (c.preloadAssetsOK && c.preloadCustomOK); });
        if (!ready()) co_await engine::WaitUntil(ready);
    }
    // The handle is tested before pass_, which is a member and cannot be read once the controller
    // is gone. canUnload is left alone here, as it may already belong to a newer run.
    if (!self || pass_ != pass) co_return;
    Event(StatisticsEvents::DC_STEP7_PRELOAD_OK);
    // The logout is consumed: the latch is reset so it does not end a later wait, and the game
    // manager is not created.
    if (hasCallLogout) {
        hasCallLogout = false;
        canUnload = true;
        co_return;
    }
    canUnload = true;
    Event(StatisticsEvents::DC_STEP7_GAME_MANAGER_INIT_START);
    LuaFramework::Main::CreateGameManagerObj();
    // When AddManager yields null, Init is skipped; the next routine then goes on only once
    // GameManager::initialize is true or a logout is seen.
    if (auto* gm = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager")) gm->Init();
    StartRoutine(WaitToGameManagerInitialized());
}

// Has two waits in a row: one for the initialised game manager, and one for the preloads that the
// scripts request in PreloadCustom. Only after both are the configs loaded and the login panel
// opened.
engine::Routine StartUpController::WaitToGameManagerInitialized() {
    const int pass = pass_;
    engine::Handle<StartUpController> self(this);
    hasCallLogout = false;
    canUnload = false;
    {
        const std::function<bool()> ready = ReadyOrLogout([](const StartUpController& c) {
            return (LuaFramework::GameManager::initialize && c.preloadAssetsOK && c.preloadCustomOK);
        });
        if (!ready()) co_await engine::WaitUntil(ready);
    }
    if (!self || pass_ != pass) co_return;
    Event(StatisticsEvents::DC_STEP7_GAME_MANAGER_INIT_END);
    if (hasCallLogout) {
        hasCallLogout = false;
        canUnload = true;
        co_return;
    }
    // Flag and registry are emptied before the scripts are called, so the second wait covers just
    // the names registered from here on. preloadNetConOK keeps its value, as the panels are loaded
    // already.
    preloadCustomOK = false;
    m_customPrelodDic.clear();
    LuaFramework::Util::CallMethod("Game", "PreloadCustom");
    Event(StatisticsEvents::DC_STEP7_LUA_PRELOAD_CUSTOM_START);
    // Needed for the case where the scripts register nothing: no completion would then trigger a
    // check and preloadCustomOK would stay false. With an empty registry this call sets it to
    // preloadNetConOK at once.
    CheckPreloadCustomOK();
    {
        const std::function<bool()> ready = ReadyOrLogout([](const StartUpController& c) { return c.preloadCustomOK; });
        if (!ready()) co_await engine::WaitUntil(ready);
    }
    if (!self || pass_ != pass) co_return;
    Event(StatisticsEvents::DC_STEP7_LUA_PRELOAD_CUSTOM_END);
    if (hasCallLogout) {
        hasCallLogout = false;
        canUnload = true;
        co_return;
    }
    canUnload = true;
    ConfigFacade::Load();
    StartUpUIManager::Instance().ShowLoginUI(true);
    Event(StatisticsEvents::DC_STEP7_INIT_LOGIN_UI_START);
    StartRoutine(WaitToLoginUIInitialized());
    SetProcessBarValue(1);
}

// Last wait before the login step: either a close-server notice takes the place of the login, or
// the routine waits for the panel and then builds step 7.
engine::Routine StartUpController::WaitToLoginUIInitialized() {
    const int pass = pass_;
    engine::Handle<StartUpController> self(this);
    canUnload = false;
    if (CheckNeedShowCloseServerNotice()) {
        // The notice's callback goes back to step 2, so the version and notice configs are fetched
        // again before another attempt at the login.
        StartUpUIManager::Instance().ShowCloseServerNotice([] { StartUpModule::GotoStep2(nullptr); });
        canUnload = true;
        co_return;
    }
    hasCallLogout = false;
    {
        const std::function<bool()> ready =
            ReadyOrLogout([](const StartUpController& c) { return StartUpUIManager::Instance().loginUIInitialized; });
        if (!ready()) co_await engine::WaitUntil(ready);
    }
    if (!self || pass_ != pass) co_return;
    // Stopped before the logout check, so the elapsed time is logged for both outcomes.
    _timeWatch.Stop();
    engine::Log::Info(engine::Format("启动流程到登录显示，耗时:{0}", _timeWatch.ElapsedSeconds()));
    Event(StatisticsEvents::DC_STEP7_INIT_LOGIN_UI_END);
    if (hasCallLogout) {
        hasCallLogout = false;
        canUnload = true;
        co_return;
    }
    canUnload = true;
    // The update screen is closed after the login panel has reported itself initialised, so there
    // is something to see behind it.
    StartUpUIManager::Instance().CloseResUpdateUI();
    StartUpUIManager::Instance().RefreshLoginServerList();
    Event(StatisticsEvents::DC_MAINPAGE);
    BuildStep7();
}

// Debug mode suppresses the notice, and so does having neither source text nor notices. Otherwise
// the first close-server notice decides alone: if it has show false and a second one has show
// true, the result is false.
bool StartUpController::CheckNeedShowCloseServerNotice() {
    if (DebugMode()) return false;
    if (NoticeConfig::SourceInfoStr.empty() && NoticeConfig::GetNotices().empty()) return false;
    auto notices = NoticeConfig::GetNoticeByType(NoticeInfoType::CloseServerNotice);
    return !notices.empty() && notices.front().show;
}

// Assembles the login step: UI switches, callbacks into the controller through a handle, and
// address lookups by zone. The controller itself does not keep the step; other methods reach it
// through LoginStep::Inst and check that for null.
void StartUpController::BuildStep7() {
    auto login = std::make_shared<LoginStep>();
    login->sdkChannel = Client::SDKChannel();
    login->sdkId = Client::SDKID();
    login->ShowWaitingUI = [](bool show) { StartUpUIManager::Instance().ShowWaitingUI(show); };
    login->ShowGameLoginUI = [](bool show) { StartUpUIManager::Instance().ShowGameLoginUI(show); };
    login->ShowUserNamePasswordUI = [](bool show) { StartUpUIManager::Instance().ShowUserNamePasswordUI(show); };
    engine::Handle<StartUpController> self(this);
    login->OnEnterGameCallBack = [self](bool hasRole) {
        if (StartUpController* c = self.Get()) c->OnEnterGame(hasRole);
    };
    login->OnServerVersionSync = [self](const std::string& version) {
        if (StartUpController* c = self.Get()) c->OnServerVersionSync(version);
    };
    login->ModifyTokenHandler = [self](Packet::Token& token) {
        if (StartUpController* c = self.Get()) c->ModifyToken(token);
    };
    login->OnLoginSubStepEnd = [self](StartUpSubStep* sub, Login::RoutineProcessErrorCode code) {
        // The code is passed on as a plain number. OnLoginStepEnd() uses the sub-step's type to
        // notice the end of the account login.
        if (StartUpController* c = self.Get()) c->OnLoginStepEnd(sub, static_cast<int32_t>(code));
    };
    login->getServerState = &VersionLocationAndUpdate::GetServerState;
    login->checkInternalLoginMode = &VersionLocationAndUpdate::IsInternalLoginMode;

    auto account = std::make_shared<Login::SubStepAccountLogin>();
    account->getLoginUrls = &LoginUrls;
    auto roles = std::make_shared<Login::SubStepRolesSync>();
    roles->getLoginUrls = &LoginUrls;
    roles->OnRolesSyncCallBack = [](bool ok, int32_t err) { StartUpUIManager::Instance().OnRolesSync(ok, err); };
    auto game = std::make_shared<Login::SubStepGameLogin>();
    game->getGameServerUrls = &GameServerUrls;
    auto queue = std::make_shared<Login::SubStepLoginQueue>();
    queue->ShowLoginQueueUI = [](bool show, int32_t n) { StartUpUIManager::Instance().ShowLoginQueueUI(show, n); };
    auto reverify = std::make_shared<Login::SubStepGameReverify>();
    reverify->GoBackAction = [self](int32_t code) {
        if (StartUpController* c = self.Get()) c->OnReloginGoBack(code);
    };
    auto relogin = std::make_shared<Login::SubStepGameRelogin>();
    relogin->getGameServerUrls = &GameServerUrls;
    // The order is the login path: account input, account login, role list, zone choice, game
    // login, waiting and queue, then the relogin part and the ready state. SDKAccountVerify() and
    // OnBtnQuitQueueClick() find their places by sub-step type, so those types have to stay in the
    // list.
    login->BindSubSteps(
        {std::make_shared<Login::SubStepInputUserNamePassword>(),
         Statistics(StatisticsEvents::DC_INPUT_USER_NAME_PASSWORD_FINISH), account,
         Statistics(StatisticsEvents::DC_ACCOUNT_LOGIN_FINISH), roles, std::make_shared<Login::SubStepSelectZone>(),
         Statistics(StatisticsEvents::DC_SELECT_ZONE_FINISH), game, Statistics(StatisticsEvents::DC_GAME_LOGIN_FINISH),
         std::make_shared<Login::SubStepLoginWait>(), queue, std::make_shared<Login::SubStepAutoCheckRelogin>(),
         reverify, relogin, std::make_shared<Login::SubStepLoginReady>()});
    Event(StatisticsEvents::DC_STEP7_LOGIN_START);
    StartUpModule::Step7_Login(login);
    Login::RoleController::Instance().SetFillCreateRoleReqCallBack([self](Packet::CreateRoleReq& req) {
        if (StartUpController* c = self.Get()) c->FillCreateRole(req);
    });
}

// ---------------------------------------------------------------------------------------------------------
// SDK login

void StartUpController::OnLoginUIShow() { StartRoutine(WaitToSDKLogin()); }

// Shows the waiting panel for a fixed pause and hides it again before the SDK opens its login. A
// restart during the pause ends the routine, so the SDK is not called for the old run.
engine::Routine StartUpController::WaitToSDKLogin() {
    const int pass = pass_;
    UI_Waiting_Panel_Manager::GetInstance()->ShowUI(FloatType::NORMALWAITTING);
    co_await engine::WaitRealSeconds(kSdkLoginWait);
    if (pass_ != pass) co_return;
    UI_Waiting_Panel_Manager::GetInstance()->HideUI(FloatType::NORMALWAITTING);
    LoginWithSDK();
}

void StartUpController::LoginWithSDK() {
    using Platform::SDKManager;
    engine::Log::Info(engine::Format("[SDK]------LoginWithSDK------hasReceiveRelogin:{0},isShouldRelogin:{1}",
                                     SDKManager::hasReceiveRelogin, SDKManager::isShouldRelogin));
    // With either flag set the SDK's own login is skipped and the data it has already delivered is
    // verified again.
    if (SDKManager::hasReceiveRelogin || SDKManager::isShouldRelogin) {
        engine::Log::Info("[SDK]------SDKLogin------the account is verified again");
        SDKAccountVerify();
        return;
    }
    engine::Log::Info("[SDK]------SDKLogin------");
    SDKManager::Login();
}

// Success leads straight to the account verification. A failure picks a text and decides whether
// OK in the message box tries again or quits the game.
void StartUpController::OnSDKLoginComplete(bool success, const Platform::YarvData* msgData) {
    if (success) {
        SDKAccountVerify();
        return;
    }
    using Language::TextType;
    std::string text = Text(TextType::HINT, 38);
    bool retry = true;
    // The channel code is read only when there is data and the client's SDK type matches; in other
    // cases the general text and the retry remain.
    if (msgData && Client::SDKType() == Platform::SDKManager::SDKType) {
        int32_t code = 0;
        try {
            code = msgData->GetInt(Platform::YarvSDKMgr::AttrName::CHANNEL_CODE);
        } catch (const engine::Exception&) {
            code = 0;  // missing or not a number: the general text
        }
        // Of the three codes handled, 101101 is the one that rules out a retry: it shows text 8003
        // and OK quits. 201102 and 201101 change the text to 8002 and 8001 and still allow another
        // login.
        if (code == 101101) {
            text = Text(TextType::INTERFACE, 8003);
            retry = false;
        } else if (code == 201102) {
            text = Text(TextType::INTERFACE, 8002);
        } else if (code == 201101) {
            text = Text(TextType::INTERFACE, 8001);
        }
    }
    // retry is captured by value because the box is answered after this method has returned.
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(Text(TextType::INTERFACE, 3708), text, [retry] {
        if (retry) {
            engine::Log::Info("[SDK]------SDKLogin Retry From MessageBox------");
            // CloseThen returns a function, and the trailing call runs it at once: the box closes
            // and then the SDK login starts.
            UI_MessageBox_Manager::CloseThen([] { Platform::SDKManager::Login(); })();
        } else {
            EscapeModule::Quit();
        }
    });
}

// Feeds the SDK's login data into the login step. It acts when the step waits at account input or
// has no current sub-step, and ignores the call while a verification is running, so a repeated SDK
// callback does not move the step on twice.
void StartUpController::SDKAccountVerify() {
    LoginStep* login = LoginStep::Inst;
    StartUpSubStep* current = login ? login->CurrentSubStep() : nullptr;
    // typeid compares the exact dynamic type, so a class derived from the input sub-step would not
    // count. The null test in front is needed because typeid on a dereferenced null pointer
    // throws.
    const bool waitingForAccount = current && typeid(*current) == typeid(Login::SubStepInputUserNamePassword) &&
                                   current->state == SubStepState::Wait;
    // Back at account input means the account login was left without ending (its Cancel, a jump, a stop):
    // the verification the flag guarded is over.
    if (sdkAccountVerifying && waitingForAccount) sdkAccountVerifying = false;
    if (sdkAccountVerifying) {
        engine::Log::Info("[SDK]-------sdkAccountVerifying----------------");
        return;
    }
    // The login is already somewhere else, for example at zone selection; continuing now would
    // skip a sub-step that waits for other input.
    if (current && !waitingForAccount) {
        engine::Log::Info(engine::Format("[SDK]-------Current step : {0} or state : {1} is invalid ----------------",
                                         current->name, static_cast<int32_t>(current->state)));
        return;
    }
    if (!login) return;
    // The SDK path has no typed account name, so a fixed text fills the field and the login data
    // below identifies the user.
    LoginStep::Account = "undefined";
    // The SDK's login data is the account's secret: it goes to the login step, never to the log.
    LoginStep::Password = Platform::SDKManager::loginSDKCBInfo.value_or("");
    LoginStep::SDKId = Client::SDKID();
    LoginStep::SDKChannel = Client::SDKChannel();
    // Set before the step continues: should the account login end within that call,
    // OnLoginStepEnd() clears the flag, and setting it afterwards would leave it stuck at true.
    sdkAccountVerifying = true;
    login->ContinueSubStep();
}

// The flag is cleared whatever the code is, so a failed account login can be followed by a new
// attempt.
void StartUpController::OnLoginStepEnd(StartUpSubStep* loginStep, int32_t code) {
    if (loginStep && typeid(*loginStep) == typeid(Login::SubStepAccountLogin)) sdkAccountVerifying = false;
}

void StartUpController::OnSDKLoginRetryClick() {
    engine::Log::Info(
        engine::Format("[SDK]-----OnSDKLoginRetryClick------sdkAccountVerifying:{0}", sdkAccountVerifying));
    // A restart during a running verification would throw that attempt away, so the click is
    // ignored until the flag is cleared.
    if (!sdkAccountVerifying) LoginStep::Restart();
}

// ---------------------------------------------------------------------------------------------------------
// Login buttons, entering the game, relogin

void StartUpController::OnBtnAccountLoginClick(int32_t serverId, const std::string& account,
                                               const std::string& password) {
    // The chosen server is applied before the input check, so in internal mode it is kept even if
    // account or password is empty.
    if (VersionLocationAndUpdate::IsInternalLoginMode()) VersionLocationAndUpdate::SetLoginServer(serverId);
    if (account.empty() || password.empty() || !LoginStep::Inst) return;
    LoginStep::Account = account;
    LoginStep::Password = password;
    LoginStep::Inst->ContinueSubStep();
}

// Player mirror and zone are set before the step continues, so the game login that follows starts
// from a fresh player and the chosen zone.
void StartUpController::OnBtnGameLogin(int32_t serverId) {
    engine::Log::Info(engine::Format("[Login]OnBtnGameLogin:{0}", serverId));
    Mirror::Player::Self().Init();
    LoginStep::Zone = serverId;
    if (LoginStep::Inst) LoginStep::Inst->ContinueSubStep();
    Event(StatisticsEvents::DC_SERVER_LOGIN);
}

// After the logout the step returns to the zone choice. That lies behind the account login in the
// list, so the user picks a zone again without entering an account.
void StartUpController::OnBtnQuitQueueClick() {
    LoginStep::Logout();
    if (LoginStep::Inst) LoginStep::Inst->GoStep<Login::SubStepSelectZone>();
}

// Tells the parties in a fixed order: the optional hook, the scripts, the player mirror, then the
// SDK. With hasRole false the SDK call and the finishing events are left out.
void StartUpController::OnEnterGame(bool hasRole) {
    OutLog(engine::Format("[Login]OnEnterGame,hasRole:{0}", hasRole));
    Event(hasRole ? StatisticsEvents::DC_STEP7_ENTER_GAME_WITH_ROLE
                  : StatisticsEvents::DC_STEP7_ENTER_GAME_WITHOUT_ROLE);
    if (enteringGame) enteringGame(hasRole);
    LuaFramework::Util::CallMethod("EnterGame", "Enter", {engine::LuaValue(hasRole)});
    Mirror::Player::Self().OnLogin(hasRole);
    if (hasRole) Platform::SDKManager::OnRoleLogin();
    // The text bundles are released after the scripts and the mirror have handled the entry.
    ResourceModuleHelper::UnloadTextBundles();
    if (hasRole) {
        Event(StatisticsEvents::DC_STEP7_LOGIN_FINISH);
        // Closes the activation statistics, so it follows the last event, DC_STEP7_LOGIN_FINISH.
        YarvStatistics::SetActivationFinish();
    }
}

// Counterpart of OnEnterGame() for a relogin: the scripts get OnReloginEnd instead of Enter.
// Afterwards the normal handler is put back, since ContinueRelogin() replaced it and a later full
// login must run OnEnterGame() again.
void StartUpController::OnEnterGameRelogin(bool hasRole) {
    LuaFramework::Util::CallMethod("EnterGame", "OnReloginEnd");
    Mirror::Player::Self().OnLogin(hasRole);
    engine::Handle<StartUpController> self(this);
    if (LoginStep::Inst) {
        LoginStep::Inst->OnEnterGameCallBack = [self](bool role) {
            if (StartUpController* c = self.Get()) c->OnEnterGame(role);
        };
    }
}

void StartUpController::OnServerVersionSync(const std::string& version) {
    LuaFramework::Util::CallMethod("EnterGame", "OnServerVersionSync", {engine::LuaValue(version)});
}

void StartUpController::ModifyToken(Packet::Token& token) {
    Platform::ThinkingBridging::FillLoginToken(token);
    // Written after the analytics data has been filled in, so this value for the system stands in
    // the token.
    token.set_os(engine::Platform::PlatformName());
}

void StartUpController::FillCreateRole(Packet::CreateRoleReq& req) {
    Platform::ThinkingBridging::FillCreateRoleReq(req);
}

void StartUpController::OnPlayerLogin(const Packet::PlayerBaseInfoSync& packet) {
    Platform::SDKManager::OnPlayerLogin(packet.createtime());
}

// Id, name and creation time come from the player mirror, which must already hold the new role
// when this is called.
void StartUpController::OnRoleCreate() {
    const Mirror::Player& self = Mirror::Player::Self();
    Platform::SDKManager::OnRoleCreate(self.Id, self.NickName, self.CreateTime);
}

void StartUpController::OnReloginGoBack(int32_t gobackCode) {
    LuaFramework::Util::CallMethod("EnterGame", "OnReloginGoBack", {engine::LuaValue(gobackCode)});
}

// The handler is exchanged before the step continues, because entering the game may follow from
// that very call and would otherwise run the full OnEnterGame().
void StartUpController::ContinueRelogin() {
    if (!LoginStep::Inst) return;
    engine::Handle<StartUpController> self(this);
    LoginStep::Inst->OnEnterGameCallBack = [self](bool hasRole) {
        if (StartUpController* c = self.Get()) c->OnEnterGameRelogin(hasRole);
    };
    LoginStep::Inst->ContinueSubStep();
}

void StartUpController::Logout() { Platform::SDKManager::Logout(); }

// Asks first: OK closes the box and logs out through the handle, while Cancel has an empty
// follow-up and just closes it.
void StartUpController::SwitchAccount() {
    using Language::TextType;
    engine::Handle<StartUpController> self(this);
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(
        Text(TextType::INTERFACE, 4409), Text(TextType::HINT, 12), UI_MessageBox_Manager::CloseThen([self] {
            if (StartUpController* c = self.Get()) c->Logout();
        }),
        UI_MessageBox_Manager::CloseThen({}), nullptr, nullptr, true, "", "", false, true, true, true, false);
}

}  // namespace YarvGame::StartUp
