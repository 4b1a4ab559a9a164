/*
 * Takes the game from process start to the login steps and brings it back to step 2 on logout or
 * on request. The first start runs Awake, then Start, which initialises the services in OnStart
 * and enters step 1. A return goes through GoBackStep2, resets the game manager in a routine if
 * there is one, then clears the preload flags and runs OnStart again without rebuilding step 1.
 * The _isLogout flag keeps two returns from overlapping. Callbacks that need the controller hold a
 * handle and test it, because the UI and module singletons they are given to can outlive the
 * object.
 */
#include "startup/controller/StartUpController.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/ResourceModule.h"
#include "audio/manager/AudioManager.h"
#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/crash/CrashReport.h"
#include "engine/io/Application.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "foundation/client/Client.h"
#include "foundation/config/CustomResConfig.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "foundation/language/LanguageModule.h"
#include "foundation/language/LanguageService.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "startup/teardown/GameManagerReset.h"
#include "host/lua/Util.h"
#include "host/mirror/Mirror.h"
#include "net/packet/Net.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/device/DeviceTool.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdk/YarvSDKMgr.h"
#include "scene/camera/CameraModule.h"
#include "scene/escape/EscapeModule.h"
#include "startup/controller/ControllerServices.h"
#include "startup/framework/StartUpModule.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/panels/UI_Waiting_Panel_Manager.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "ui/panel/PanelManager.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UITools.h"
#include "ui/root/UIManager.h"

namespace YarvGame::StartUp {

using Version::VersionLocationAndUpdate;

namespace {

// A single name inside its folder: no separators, no "." or "..", nothing a path would read otherwise.
bool IsPlainSegment(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A colon is refused besides the separators because Windows reads "C:x" as a drive path, and a
    // zero byte because C file functions would cut the name there.
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

void Activation(StatisticsEvents id) { YarvStatistics::LogActivation(id); }

// The function-local static is built on first use, so the handle does not depend on the
// initialisation order of other globals.
engine::Handle<StartUpController>& TheInstance() {
    static engine::Handle<StartUpController> instance;
    return instance;
}

}  // namespace

// Null before the first Awake and after the current controller is destroyed, so callers must test
// the result.
StartUpController* StartUpController::Instance() { return TheInstance().Get(); }

// With kDeveloperSwitches false the result is false and the debug setting in Util is not even
// asked.
bool StartUpController::DebugMode() { return kDeveloperSwitches && LuaFramework::Util::IsDebugMode(); }

// ---------------------------------------------------------------------------------------------------------
// Stopwatch of the start-up time

void StartUpController::Watch::Start() {
    // A second Start keeps the first starting point. OnStart calls this again on a return to step
    // 2, and a measurement still in progress must not lose its beginning.
    if (running) return;
    running = true;
    startNs = engine::Time::MonotonicNanoseconds();
}

void StartUpController::Watch::Stop() {
    if (!running) return;
    // Intervals add up: a run of 2 s, a stop and another run of 3 s give 5 s. Nothing here sets
    // the sum back to zero.
    elapsedNs += engine::Time::MonotonicNanoseconds() - startNs;
    running = false;
}

double StartUpController::Watch::ElapsedSeconds() const {
    // A running interval is included without stopping the watch, so the value can be read at any
    // moment: 1,000,000,000 ns stored plus 500,000,000 ns running gives 1.5.
    int64_t ns = elapsedNs + (running ? engine::Time::MonotonicNanoseconds() - startNs : 0);
    return static_cast<double>(ns) / 1e9;
}

// ---------------------------------------------------------------------------------------------------------
// Creation and first frame

StartUpController* StartUpController::CreateWithDownloads(
    std::shared_ptr<const Language::LanguageConfigGroup> languages) {
    auto config = std::make_shared<ZQAssetBundleConfig>();
    config->IncludeAssetBundle = true;
    config->selectDownloadMode = AssetBundleModule::DownloadABMode::DownloadABNoUI;
    // The languages and the bundle configuration are assigned after AddComponent returns, so
    // nothing that runs inside that call may rely on them.
    auto* controller = engine::SceneObject::Create(kObjectName)->AddComponent<StartUpController>();
    controller->languageConfigGroup = std::move(languages);
    controller->assetBundleConfig = std::move(config);
    return controller;
}

// The list of extra configuration files starts with the name debugFileName holds at construction,
// "debug.json" unless it was changed before.
StartUpController::StartUpController() : otherConfigFileNames{debugFileName} {}

void StartUpController::Awake() {
    // The static initialiser registers the reset once per process, even when a later controller
    // goes through Awake again.
    static const bool registered = [] {
        engine::World::RegisterReset("StartUpController", &StartUpController::ResetStatics);
        return true;
    }();
    (void)registered;
    // The controller that woke last becomes the instance and replaces an earlier one; OnDestroy
    // takes this into account.
    TheInstance() = engine::Handle<StartUpController>(this);
    Language::TextFinder::Inst();
    UITools::EnableMultiTouch(false);
    engine::DontDestroyOnLoad(sceneObject());
    gameAwakeTime = engine::Time::UtcNowMilliseconds();
    Device::DeviceRating::UpdateMemory();
    Platform::ThinkingBridging::Init(sceneObject());
}

void StartUpController::Start() {
    // The skill editor takes its own path: neither OnStart nor step 1 runs for it from here.
    if (isSkillEditor) {
        CustomInitGame();
        return;
    }
    OnStart();
    BuildStep1();
}

void StartUpController::OnDestroy() {
    AsyncHandler::Remove(GetInstanceID(), this);
    // The global handle is cleared when it points to this object or is already dead. If a newer
    // controller has taken the place in Awake, its handle stays.
    if (TheInstance().Get() == this || !TheInstance()) TheInstance() = nullptr;
}

// Called by Start and again by GoBackStep2_1 after each return, so whatever is added here must
// bear running more than once in a process.
void StartUpController::OnStart() {
    _timeWatch.Start();
    Activation(StatisticsEvents::DC_INIT_START);

    using engine::crash::CrashReportAgent;
    CrashReportAgent::ConfigDebugMode(false);
    CrashReportAgent::ConfigCrashReporter(1, 3);
    const auto info = engine::Platform::Info();
    // The channel, version and user are set before InitWithAppId, so the crash agent already
    // starts with them. Without platform information the version is an empty string.
    CrashReportAgent::ConfigDefault(fmt::format("chan-{0}", Client::ChannelToLocateGroup),
                                    info ? info->applicationVersion : std::string(), "unknown", 0);
    CrashReportAgent::InitWithAppId(crashReportAppId);
    CrashReportAgent::EnableExceptionHandler();
    Activation(StatisticsEvents::DC_BUGLY_INIT);

    Activation(StatisticsEvents::DC_GAME_INIT_START);
    // Registered under the instance ID; OnDestroy removes the entry with the same ID and pointer,
    // so the two calls must stay matched.
    AsyncHandler::Add(GetInstanceID(), this);
    engine::Application::SetBackgroundLoadingPriority(engine::ThreadPriority::Low);
    CameraModule::Generate();
    UIManager::GetInst();
    EscapeModule::GetInst();
    LuaFramework::PanelManager::GetInst(nullptr);
    ControllerServices::CreateScreenOrientationControl();
    StartUpUIManager::Instance().Init();

    engine::Handle<StartUpController> self(this);
    // The UI manager keeps this function beyond the call. Capturing the handle instead of the raw
    // pointer makes a late login event do nothing once the controller is gone.
    StartUpUIManager::Instance().OnLoginUIShow = [self] {
        if (StartUpController* c = self.Get()) c->OnLoginUIShow();
    };
    InitStartUpModule();
    Platform::SDKManager::Instance().Init();
    Activation(StatisticsEvents::DC_GAME_INIT_FINISH);
}

// Hands the start-up module its four ways out: two kinds of message box, logout and the return to
// step 2. If the controller no longer exists, the last one still runs the callback, so whoever
// waits for the return is not left hanging.
void StartUpController::InitStartUpModule() {
    engine::Handle<StartUpController> self(this);
    StartUpModule::Init(
        [](MessageType type, int32_t code, std::function<void()> ok) {
            StartUpUIManager::Instance().ShowMessageBoxOK(type, code, std::move(ok));
        },
        [](MessageType type, int32_t code, std::function<void()> ok, std::function<void()> cancel) {
            StartUpUIManager::Instance().ShowMessageBoxOKCancel(type, code, std::move(ok), std::move(cancel));
        },
        [self] {
            if (StartUpController* c = self.Get()) c->OnLogout();
        },
        [self](std::function<void()> callback) {
            if (StartUpController* c = self.Get())
                c->GotoStep2(std::move(callback));
            else if (callback)
                callback();
        });
}

void StartUpController::LogoUIAlignBGCallBack(engine::Transform*, engine::SceneObject* rootObj) {
    if (!rootObj) return;
    auto* scaler = rootObj->GetComponent<engine::CanvasScaler>();
    ScalerAdjust* adjust = ScalerAdjust::Inst();
    // Unless both the canvas scaler and the global adjustment exist, the logo canvas keeps its own
    // settings.
    if (!scaler || !adjust) return;
    scaler->referenceResolution = adjust->ModeReferResolution;
    // The scaler's match value is 1 to follow the screen height and 0 to follow the width, with
    // nothing in between.
    scaler->matchWidthOrHeight = adjust->IsMatchHeight() ? 1.0f : 0.0f;
}

engine::Routine StartUpController::LoadLoginScene() {
    // Unloading stays blocked through the scene change and the frame after it, which gives the new
    // scene a frame to come up before canUnload is true again.
    canUnload = false;
    engine::SceneManager::Get().LoadScene(kLoginScene);
    co_await engine::NextFrame();
    canUnload = true;
}

bool StartUpController::CheckABEncryption() const {
    if (!assetBundleConfig) {
        engine::Log::Error("CheckABEncryption assetBundleConfig is null");
        return false;
    }
    // A non-empty key is what marks the bundles as encrypted; a missing configuration counts as
    // not encrypted and is logged.
    return !assetBundleConfig->DESKey.empty();
}

// One visible notice of the closing type is enough to report maintenance. Debug mode answers false
// before the notices are looked at.
bool StartUpController::CheckIsServerMaintenanceDuring() {
    if (DebugMode()) {
        engine::Log::Info("<color=#FF0000>Debug模式，跳过服务器维护</color>");
        return false;
    }
    for (const ClientNoticeInfo& notice : NoticeConfig::GetNoticeByType(NoticeInfoType::CloseServerNotice))
        if (notice.show) return true;
    return false;
}

std::string StartUpController::DebugFilePath() const {
    // No separator is added after DataPath, so that path must end with one. Group "g1" and file
    // "debug.json" give the data path followed by "g1/debug.json".
    return LuaFramework::Util::DataPath() + locatedGroup + "/" + debugFileName;
}

// Works on the bytes that step 3 left in memory. The copy on disk is a side result: if it cannot
// be written, the configuration is still applied.
void StartUpController::InitDebugConfig() {
    std::optional<std::vector<uint8_t>> bytes = VersionLocationAndUpdate::GetOhterConfigData(debugFileName);
    if (!bytes) {
        engine::Log::Error("[StartUpStepController] step 3 brought no " + debugFileName +
                           "; the debug configuration stays as it was");
        return;
    }
    // The group comes from the web configuration and the file name from the scripts: the file is stored
    // only where both stay one folder below the data root.
    if (IsPlainSegment(locatedGroup) && IsPlainSegment(debugFileName)) {
        // CreateFile may throw; catching it here turns a full disk or a denied folder into a log
        // entry, and the method goes on to Init.
        try {
            LuaFramework::Util::CreateFile(
                DebugFilePath(), std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        } catch (const std::exception& e) {
            engine::Log::Error("[StartUpStepController] the debug configuration could not be stored: " +
                               engine::DescribeException(e));
        }
    } else {
        engine::Log::Error(fmt::format(
            "[StartUpStepController] the debug configuration is not stored: group \"{0}\" or file \"{1}\" is not "
            "a plain name",
            locatedGroup, debugFileName));
    }
    DebugConfig::Init(*bytes);
}

void StartUpController::SetABVariants(ZQAssetBundleLocator& locator, const std::string& config,
                                      const std::string& language, const std::string& vo) {
    // If the locator carries another kind of configuration the cast gives null. Both review names
    // are then empty, which also empties Client::ReviewUI, and no review variant is added.
    ZQAssetBundleConfig* bundleConfig = dynamic_cast<ZQAssetBundleConfig*>(locator.Config());
    const std::string reviewUI = bundleConfig ? bundleConfig->ReviewUI : std::string();
    const std::string reviewArt = bundleConfig ? bundleConfig->ReviewArtContent : std::string();
    Client::ReviewUI = reviewUI;
    locator.SetConfigType(config);
    locator.SetLanguage(language);
    std::vector<std::string>& variants = locator.MutableVariants();
    if (!reviewUI.empty()) variants.push_back(reviewUI);
    if (!reviewArt.empty()) variants.push_back(reviewArt);
    // Added even when empty, unlike the two review names before it.
    variants.push_back(vo);
}

// True for a script bundle whose word size matches the loader: in 64-bit mode "lua_ui_64" passes
// and "lua_ui" does not, in 32-bit mode the other way round. Names starting with "lua_config" and
// names without the "lua_" prefix give false.
bool StartUpController::FilterLuaBundle(const std::string& bundleName) {
    if (bundleName.rfind("lua_", 0) != 0 || bundleName.rfind("lua_config", 0) == 0) return false;
    const AssetBundleModule::AssetBundleLoader* loader = AssetBundleModule::AssetBundleLoader::Get();
    // Before a loader exists, the pointer size of the running process decides.
    const bool lua64 = loader ? loader->isLua64 : sizeof(void*) == 8;
    return (bundleName.find("_64") != std::string::npos) == lua64;
}

void StartUpController::OutLog(const std::string& text) { engine::Log::Info(std::string(kLogPrefix) + text); }

// ---------------------------------------------------------------------------------------------------------
// Update panel, progress bar, cache reset

void StartUpController::ShowResUpdateUI() {
    engine::Handle<StartUpController> self(this);
    // The panel arrives through a callback and may be null, so the bar is reset inside it rather
    // than straight after the request.
    StartUpUIManager::Instance().ShowResUpdateUI([self](UIResUpdateCtrl* ctrl) {
        if (ctrl) ctrl->SetReviewMode(true);
        if (StartUpController* c = self.Get()) c->SetProcessBarValue(0);
        Activation(StatisticsEvents::DC_LOADINGPAGE_INIT);
    });
    Audio::AudioManager::InitDownloadResAudioInfo();
    SetLoginBGMVolume();
    StartUpUIManager::Instance().ChangeResUpdateUIState(UIResUpdateStateEnum::ConnectServer);
    // The target is cleared first so that adding 100 gives exactly 100; a target of 60 left from
    // an earlier run would grow to 160.
    m_ToPectValue = 0;
    UpdateProcessBar2PectValue(100, 1);
}

// Returns -1 for a missing key and 0 for a value that is not a number, so the caller can tell the
// two apart.
float StartUpController::GetVolumeSize(const nlohmann::json& dict, const std::string& key) {
    auto it = dict.find(key);
    if (it == dict.end()) return -1;
    // A string is taken as it is because dump would put quotes around it and the parse would fail;
    // the text "0.5" and the number 0.5 both give 0.5.
    std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    double value = 0;
    if (!engine::TryParseDouble(text, value)) return 0;
    return static_cast<float>(value);
}

// Applies the player's saved volume to the login music and video. Each early return leaves the
// current volume untouched, as when nothing has been saved yet.
void StartUpController::SetLoginBGMVolume() {
    try {
        CustomResourceMgr& mgr = CustomResourceMgr::Instance();
        const std::string cacheKey = mgr.GetCacheKey();
        const std::string bgmKey = mgr.GetBGMKey();
        const std::string globalKey = mgr.GetAudioGlobalKey();
        if (cacheKey.empty() || bgmKey.empty() || globalKey.empty()) return;
        if (!Resource::YarvPlayerPrefs::HasKey(cacheKey)) return;
        const std::string text = Resource::YarvPlayerPrefs::GetString(cacheKey);
        if (text.empty()) return;
        // With exceptions turned off, broken JSON comes back as a discarded value, which the
        // object test below rejects.
        nlohmann::json dict = nlohmann::json::parse(text, nullptr, false);
        if (!dict.is_object()) return;
        const float b = GetVolumeSize(dict, bgmKey);
        const float c = GetVolumeSize(dict, globalKey);
        if (b == -1 || c == -1) return;
        // The music volume is scaled by the global one: 0.5 and 0.8 give 0.4.
        Audio::AudioManager::SetLoginBGMVolume(b * c);
        StartUpUIManager::Instance().SetVideoVolume(b * c);
        OutLog(fmt::format("SetLoginBGMVolume bgm:{0} global:{1}", b, c));
    } catch (const std::exception& e) {
        engine::Log::Error("SetLoginBGMVolume Error:" + engine::DescribeException(e));
    }
}

void StartUpController::SetProcessBarValue(float value) {
    StartUpUIManager::Instance().SetResUpdateProcessBarValue(value);
}

float StartUpController::GetCurrentProcessBarValue() const {
    return StartUpUIManager::Instance().GetResUpdateProcessBarValue();
}

void StartUpController::SetProcessBarValueTween(float from, float to, float duaration, bool isInfiniteMode,
                                                float infiniteModeHalfLife) {
    StartUpUIManager::Instance().StartResUpdateProcessBarTween(from, to, duaration, isInfiniteMode,
                                                               infiniteModeHalfLife);
}

void StartUpController::UpdateProcessBar2PectValue(float addPectValue, float duaration) {
    // The target is a percentage, rounded up to a whole number: 30 plus 12.4 becomes 43. The bar
    // itself runs from 0 to 1, so the tween goes to 0.43.
    m_ToPectValue = std::ceil(m_ToPectValue + addPectValue);
    const float current = GetCurrentProcessBarValue();
    // Just the tween's end is capped; m_ToPectValue may pass 100 and has to be reset before a new
    // phase.
    const float to = std::min(m_ToPectValue, 100.0f);
    OutLog(fmt::format("curBarValue: {0}, toBarValue: {1}, addPectValue: {2}", current, to, addPectValue));
    SetProcessBarValueTween(current, to * 0.01f, duaration, true, 10);
}

// The number of bytes that may be downloaded without asking. Without a debug configuration, or
// with a limit of zero or less, it is 0 and any real download asks first.
int64_t StartUpController::SilentDownloadLimit() {
    DebugConfig* debug = DebugConfig::Instance();
    if (!debug || debug->max_mb_download_silently <= 0) return 0;
    // The shift turns megabytes into bytes, 5 into 5,242,880. Widening comes first because 2048 MB
    // would no longer fit in 32 bits.
    return static_cast<int64_t>(debug->max_mb_download_silently) << 20;
}

void StartUpController::OnAssetsNeedUpdate(int64_t size, std::function<void()> callBack) {
    OutLog(fmt::format("OnAssetsNeedUpdate,size:{0}", size));
    StartUpUIManager& ui = StartUpUIManager::Instance();
    // A size equal to the limit still downloads silently.
    if (size > SilentDownloadLimit()) {
        m_ToPectValue = 0;
        SetProcessBarValue(GetCurrentProcessBarValue());
        engine::Handle<StartUpController> self(this);
        // The download starts from this callback once the box reports back. It needs the
        // controller just for the bar, so callBack runs even if the controller has gone.
        ui.ShowAssetsNeedUpdateMessageBox(size, [self, size, callBack = std::move(callBack)] {
            StartUpUIManager& panel = StartUpUIManager::Instance();
            panel.ChangeResUpdateUIState(UIResUpdateStateEnum::ResUpdating);
            if (StartUpController* c = self.Get()) c->SetProcessBarValue(0);
            panel.SetResUpdateInfo(0, 0, size);
            if (callBack) callBack();
        });
        return;
    }
    // This state must be set before callBack starts the download, since OnAssetsUpdate reads it to
    // keep progress off the panel.
    ui.ChangeResUpdateUIState(UIResUpdateStateEnum::DownloadSliently);
    if (callBack) callBack();
}

void StartUpController::OnAssetsUpdate(int32_t, float progress, float downloadSpeed, int64_t nowSize,
                                       int64_t totalSize) {
    StartUpUIManager& ui = StartUpUIManager::Instance();
    if (ui.GetResUpdateUIState() == UIResUpdateStateEnum::DownloadSliently) return;
    SetProcessBarValue(progress);
    ui.SetResUpdateInfo(downloadSpeed, nowSize, totalSize);
}

void StartUpController::OnAssetsUpdateEnd(int32_t) {
    // The bar goes back to empty because the loading phase that follows uses it again from the
    // start.
    SetProcessBarValue(0);
    StartUpUIManager::Instance().ChangeResUpdateUIState(UIResUpdateStateEnum::LoadResource);
    AssetBundleModule::DownloadErrorEntityManager::Instance().Clear();
}

void StartUpController::OnBundleNeedUpdate(const std::string& url) {
    StartUpUIManager::Instance().ShowBundleNeedUpdateMessageBox(url);
}

// Asks before clearing the downloaded cache. The flag in GameManager blocks a second request from
// the moment of consent until the clearing reports its end.
void StartUpController::ResetCache() {
    if (LuaFramework::GameManager::m_bOnClearCache) return;
    auto close = [] {
        if (UI_MessageBox_Manager* box = UI_MessageBox_Manager::GetInst()) box->CloseUI();
    };
    auto ok = [close] {
        // Tested again because a clearing may have begun while this box was open.
        if (LuaFramework::GameManager::m_bOnClearCache) return;
        StartUpUIManager::Instance().PauseResUpdateVideo(false);
        engine::Log::Info("ResetCache----->OK");
        Activation(StatisticsEvents::DC_CLEAR_CACHE_CLICK);
        LuaFramework::GameManager::m_bOnClearCache = true;
        // The updater is stopped before the clearing begins, so a running download does not write
        // into the cache while it is being emptied.
        if (auto* updater = AssetBundleModule::AssetBundleManager::updater()) updater->Stop();
        // The flag is released in this callback alone; as long as ClearCache has not called it,
        // further reset requests are ignored.
        StartUpModule::ClearCache([] {
            AssetBundleModule::DownloadStepCacheManager::Reset();
            LuaFramework::GameManager::m_bOnClearCache = false;
            Activation(StatisticsEvents::DC_CLEAR_CACHE_FINISH);
        });
        close();
    };
    Language::LanguageModule& language = Language::LanguageModule::Instance();
    if (UI_MessageBox_Manager* box = UI_MessageBox_Manager::GetInst())
        box->ShowMessageBox_OKCancel(language.GetBundleString(8), language.GetBundleString(9), ok, close, {}, {}, true,
                                     "", "", false, true, true, true, false);
}

// ---------------------------------------------------------------------------------------------------------
// Return to step 2

void StartUpController::OnLogout() {
    // A logout during a running return is dropped without notice, whereas GotoStep2 runs its
    // callback at once in that case.
    if (_isLogout) return;
    _isLogout = true;
    OutLog("OnLogout start");
    // The second function runs as part of the game manager's reset, so the player is released
    // there and not before the reset starts.
    GoBackStep2([] { OutLog("OnLogout finish"); },
                [] {
                    OutLog("OnLogout process");
                    Mirror::Player::Self().OnLogout();
                    Mirror::Player::Self().Release();
                });
}

void StartUpController::GotoStep2(std::function<void()> endCallback) {
    if (_isLogout) {
        if (endCallback) endCallback();
        return;
    }
    _isLogout = true;
    OutLog("GotoStep2");
    // No process callback is passed: unlike a logout, this route does not itself log out or
    // release the player.
    GoBackStep2(std::move(endCallback), nullptr);
}

// Goes through the module, which received this controller's GotoStep2 in InitStartUpModule, so the
// call needs no instance.
void StartUpController::JumpToStep2() { StartUpModule::GotoStep2(nullptr); }

// Common path of both returns. With a game manager, the reset runs as a routine and GoBackStep2_1
// follows at its end. Without one there is nothing to reset, processCallback is not called and the
// rest happens at once.
void StartUpController::GoBackStep2(std::function<void()> endCallback, std::function<void()> processCallback) {
    if (UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::GetInstance()) overlay->ClosedUI();
    if (ResourceModule* resources = ResourceModule::GetInst(nullptr)) {
        resources->ResourceLoadOk(false);
        resources->ResourceLoading(false);
    }
    if (LuaFramework::AppFacade::Instance().GetManager<LuaFramework::GameManager>("GameManager")) {
        engine::Handle<StartUpController> self(this);
        StartRoutine(Reset2Launcher(
            [self, endCallback = std::move(endCallback)] {
                if (endCallback) endCallback();
                if (StartUpController* c = self.Get()) c->GoBackStep2_1();
            },
            std::move(processCallback)));
    } else {
        // Reset2Launcher normally releases this guard; it does not run in this branch, so the
        // guard is released here.
        _isLogout = false;
        if (endCallback) endCallback();
        GoBackStep2_1();
    }
    // Does not wait for the reset routine started above.
    if (Platform::YarvSDKMgr::Inst().IsLogin()) Platform::SDKManager::Instance().LogoutDoNotNeedRep();
}

// Both callbacks are taken by value so that they live in the coroutine's frame; references could
// dangle after the first suspension.
engine::Routine StartUpController::Reset2Launcher(std::function<void()> endCallback,
                                                  std::function<void()> processCallback) {
    engine::Handle<StartUpController> self(this);
    auto* gm = LuaFramework::AppFacade::Instance().GetManager<LuaFramework::GameManager>("GameManager");
    if (gm) {
        // During the reset the caller's work comes first and the update panel is shown after it;
        // the routine waits for the whole reset before going on.
        engine::RoutineHandle reset = StartRoutine(
            LuaFramework::GameManagerReset::Reset(*gm, [self, processCallback = std::move(processCallback)] {
                if (processCallback) processCallback();
                if (StartUpController* c = self.Get()) c->ShowResUpdateUI();
            }));
        co_await reset;
    }
    // Released before the callback, so a return requested from there on is accepted.
    _isLogout = false;
    if (endCallback) endCallback();
}

// Clears what the previous session left: open boxes, the connection, the start-up UI and the
// rich-text assets. It then enters the end of step 1 directly, since step 1 itself is not
// repeated.
void StartUpController::GoBackStep2_1() {
    if (UI_MessageBox_Manager* box = UI_MessageBox_Manager::GetInst()) box->ClearAll();
    Network::Net::Instance().Close();
    StartUpUIManager::Instance().CloseStartUpUI();
    TryRemoveRichTextAssets();
    StartUpUIManager::Instance().loginUIInitialized = false;
    // If these flags stayed true, the new pass would take the earlier preloading and account check
    // for its own.
    preloadAssetsOK = false;
    preloadCustomOK = false;
    sdkAccountVerifying = false;
    // Raised before Step1End, so whatever that call starts already sees the new number.
    ++pass_;
    Step1End();
    OnStart();
}

void StartUpController::TryRemoveRichTextAssets() { Runtime::Common::TryRemoveRichTextAssets(m_richTextAssetsObj); }

// Run by the world's reset, registered in Awake. The file name is static and can be changed at run
// time, so without this a changed name would carry over into the next world.
void StartUpController::ResetStatics() {
    TheInstance() = nullptr;
    debugFileName = "debug.json";
}

}  // namespace YarvGame::StartUp
