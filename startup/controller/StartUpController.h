#pragma once
// The component that drives the client from its first frame until the scripts take over. It sits on the
// scene object "StartUp" of the first scene, stays alive across scene loads and exists once. It owns no
// step logic: it builds each start-up step, hands it the callbacks it needs, starts it through the
// start-up module and, in the step's end callback, builds the next one. It also decides what the update
// panel shows during steps 2 to 6 (bar targets, download questions and progress) and answers the panel's
// reset-cache button. Main thread only.
//
// A return to step 2 ends the current pass: every routine of the controller started before it does
// nothing more when it wakes (each one holds the pass number it was started in).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/resource/AsyncHandler.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "startup/framework/StartUpStep.h"
#include "startup/panels/UIResUpdateCtrl.h"

namespace YarvGame {
class ZQAssetBundleConfig;
class ZQAssetBundleLocator;
}  // namespace YarvGame

namespace YarvGame::Language {
struct LanguageConfigGroup;
}

namespace YarvGame::Platform {
class YarvData;
}

namespace Packet {
class Token;
class CreateRoleReq;
class PlayerBaseInfoSync;
}  // namespace Packet

namespace YarvGame::StartUp {

class StartUpController : public engine::Component, public IAsyncHandler {
public:
    static constexpr const char* kObjectName = "StartUp";
    static constexpr const char* kLoginScene = "Scenes_Login";
    static constexpr const char* kLogPrefix = "[StartUpStepController]";
    // The pause before steps 4 and 6, in real seconds, that lets the panel show the finished bar.
    static constexpr float kStepPause = 0.5f;
    // How long the waiting overlay shows, in real seconds, once the login panel is up and before the SDK
    // login is asked for.
    static constexpr float kSdkLoginWait = 0.2f;

    // The one controller; set when the component is created, cleared when it is destroyed.
    static StartUpController* Instance();
    // Name of the debug configuration file step 3 downloads from the group folder. Scripts may change it;
    // a name that is not one plain path segment is refused when the file is stored.
    static inline std::string debugFileName = "debug.json";
    // The crash-report agent's application id, a setting of the build.
    static inline std::string crashReportAppId = "f3e91b7a25";

    StartUpController();
    // The controller on a new "StartUp" object with `languages` and a bundle configuration that takes its
    // bundles from the resource server and downloads them without asking through a panel of its own.
    static StartUpController* CreateWithDownloads(std::shared_ptr<const Language::LanguageConfigGroup> languages);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    bool CanUnload() override { return canUnload; }

    // ---- first frame and chain ----
    void OnStart();
    void BuildStep1();
    void Step1End();
    void Step2End();
    void Step3End();
    void Step4End();
    void Step5End();
    void Step6End();
    engine::Routine LoadLoginScene();
    engine::Routine OnStep3EndShow(std::shared_ptr<StartUpStep> step);
    engine::Routine OnStep5EndShow(std::shared_ptr<StartUpStep> step);
    void ShowOneLogo(int32_t id) {}
    static void LogoUIAlignBGCallBack(engine::Transform* trans, engine::SceneObject* rootObj);
    bool CheckABEncryption() const;
    static bool CheckIsServerMaintenanceDuring();
    void InitDebugConfig();
    std::string DebugFilePath() const;
    static void SetABVariants(ZQAssetBundleLocator& locator, const std::string& config, const std::string& language,
                              const std::string& vo);
    static bool FilterLuaBundle(const std::string& bundleName);
    static void OutLog(const std::string& text);
    // The marker file of the debug mode; it grants skipping the maintenance notices, so it counts only
    // in builds with developer switches.
    static bool DebugMode();

    // ---- update panel, progress bar, cache reset ----
    void ShowResUpdateUI();
    void SetLoginBGMVolume();
    // The value under `key` as a float: -1 when absent, 0 when it does not parse.
    static float GetVolumeSize(const nlohmann::json& dict, const std::string& key);
    void SetProcessBarValue(float value);
    float GetCurrentProcessBarValue() const;
    void SetProcessBarValueTween(float from, float to, float duaration, bool isInfiniteMode,
                                 float infiniteModeHalfLife);
    void UpdateProcessBar2PectValue(float addPectValue, float duaration);
    void OnAssetsNeedUpdate(int64_t size, std::function<void()> callBack);
    // The size up to which bundle downloads start without asking, in bytes; 0 without a debug
    // configuration (every download asks).
    static int64_t SilentDownloadLimit();
    void OnAssetsUpdate(int32_t downloadGroupID, float progress, float downloadSpeed, int64_t nowSize,
                        int64_t totalSize);
    void OnAssetsUpdateEnd(int32_t downloadGroupID);
    void OnBundleNeedUpdate(const std::string& url);
    void ResetCache();

    // ---- hand-over to the script host, login panel and step 7 ----
    void CustomPreload();
    // Registers `name` as not done and loads its template; `callback` gets the object (none when the
    // load failed), then the name is done.
    void CustomPreloadPrefab(const std::string& name, std::function<void(engine::Object*)> callback);
    void SetPreloadState(const std::string& preloadName, bool state);
    void CheckPreloadCustomOK();
    engine::Routine WaitPreloadOK();
    engine::Routine WaitToGameManagerInitialized();
    engine::Routine WaitToLoginUIInitialized();
    // The close-server notice replaces the login panel: its first entry is shown. Never in debug mode.
    static bool CheckNeedShowCloseServerNotice();
    void BuildStep7();

    // ---- SDK login, login buttons, entering the game, relogin ----
    void OnLoginUIShow();
    engine::Routine WaitToSDKLogin();
    void LoginWithSDK();
    void OnSDKLoginComplete(bool success, const Platform::YarvData* msgData);
    void SDKAccountVerify();
    void OnLoginStepEnd(StartUpSubStep* loginStep, int32_t code);
    void OnSDKLoginRetryClick();
    void OnBtnAccountLoginClick(int32_t serverId, const std::string& account, const std::string& password);
    void OnBtnGameLogin(int32_t serverId);
    void OnBtnQuitQueueClick();
    void OnEnterGame(bool hasRole);
    // Told when the login step enters the game, just before the scripts' EnterGame.Enter; an observer of
    // the run such as the client's console. Empty by default.
    static inline std::function<void(bool hasRole)> enteringGame;
    void OnEnterGameRelogin(bool hasRole);
    void OnServerVersionSync(const std::string& version);
    void ModifyToken(Packet::Token& token);
    void FillCreateRole(Packet::CreateRoleReq& req);
    void OnPlayerLogin(const Packet::PlayerBaseInfoSync& packet);
    void OnRoleCreate();
    void OnReloginGoBack(int32_t gobackCode);
    void ContinueRelogin();
    void Logout();
    void SwitchAccount();
    bool SdkAccountVerifying() const { return sdkAccountVerifying; }
    // Replace the locator's download or client-version address list; nothing before a locator exists.
    void SetLocatorDownloadPathInfo(const std::vector<std::string>& paths);
    void SetLocatorClientVersionPathInfo(const std::vector<std::string>& paths);
    bool CanUnloadNow() const { return canUnload; }
    const std::map<std::string, bool>& CustomPreloadRegistry() const { return m_customPrelodDic; }

    // ---- tool path ----
    // The development bundle server's base address, a setting of development builds; no built-in value.
    static inline std::string developmentBundleServer;
    void CustomInitGame();
    void SetUsedConfigOrVariants(const std::string& config, const std::string& lanaguage, const std::string& vo);
    const std::vector<std::string>& ConfigOrVariants() const { return configOrVariants; }
    void Step4EndCustom();
    void Step5EndCustom();
    void Step6EndCustom();
    engine::Routine WaitPreloadOKCustom();
    engine::Routine WaitToGameManagerInitializedCustom();

    // ---- return to step 2 ----
    void OnLogout();
    void GotoStep2(std::function<void()> endCallback);
    void JumpToStep2();
    void GoBackStep2(std::function<void()> endCallback, std::function<void()> processCallback);
    engine::Routine Reset2Launcher(std::function<void()> endCallback, std::function<void()> processCallback);
    void GoBackStep2_1();
    void TryRemoveRichTextAssets();

    // ---- read access ----
    bool IsPreloadAssetsOK() const { return preloadAssetsOK; }
    // Step 5's bundle preload has finished.
    void OnPreloadAssetsEnd() { preloadAssetsOK = true; }
    // UTC milliseconds of the component's creation.
    int64_t GameAwakeTime() const { return gameAwakeTime; }
    const std::string& LocatedGroup() const { return locatedGroup; }
    std::shared_ptr<ZQAssetBundleLocator> Locator() const { return locator; }
    bool IsLogout() const { return _isLogout; }
    int Pass() const { return pass_; }

    // Set in the scene (the tests set them); scripts may change them.
    std::shared_ptr<const Language::LanguageConfigGroup> languageConfigGroup;
    std::shared_ptr<ZQAssetBundleConfig> assetBundleConfig;
    bool isSkillEditor = false;
    // The accumulated progress target in percent; it may run past 100, the bar stops at 100 %.
    float m_ToPectValue = 0;

    // Empties the statics (tests).
    static void ResetStatics();

private:
    bool _isLogout = false;
    std::string locatedGroup;
    std::vector<std::string> otherConfigFileNames;
    bool preloadAssetsOK = false;
    bool preloadCustomOK = false;
    bool canUnload = true;
    int64_t gameAwakeTime = 0;
    std::shared_ptr<ZQAssetBundleLocator> locator;
    // From the first frame to the login panel; started again on every pass but never reset.
    struct Watch {
        bool running = false;
        int64_t startNs = 0;
        int64_t elapsedNs = 0;
        void Start();
        void Stop();
        double ElapsedSeconds() const;
    } _timeWatch;
    engine::Handle<engine::SceneObject> m_richTextAssetsObj;
    bool hasCallLogout = false;
    bool preloadNetConOK = false;
    std::map<std::string, bool> m_customPrelodDic;
    bool sdkAccountVerifying = false;
    std::vector<std::string> configOrVariants;
    // The start-up module with the four host callbacks (boxes, logout, back to step 2).
    void InitStartUpModule();
    // The asset update and preload sub-steps, with the preload's end reaching this controller.
    std::shared_ptr<StartUpSubStep> MakeAssetsUpdate(bool maintenance);
    std::shared_ptr<StartUpSubStep> MakeResourceSystem();
    // The condition of a hand-over wait: `ready` holds or a logout is seen through the latch (or the
    // controller is gone).
    std::function<bool()> ReadyOrLogout(bool (*ready)(const StartUpController&));
    std::shared_ptr<StartUpSubStep> MakeAssetsPreload();
    // The latch test every hand-over wait makes first: a logout under way is seen once.
    bool SeeLogout();
    // Bumped by every return to step 2; a routine started in an earlier pass stops when it wakes.
    int pass_ = 0;

    // The bar of a new step: empty, then a first percent, with the panel in `state`.
    void RestartBar(UIResUpdateStateEnum state);
    // A return to step 2 has begun or ended since pass `pass` started.
    bool PassEnded(int pass) const;
    // An end callback that reaches the controller only in the pass it was made in.
    StepEndCallBack EndCallback(void (StartUpController::*next)());
};

}  // namespace YarvGame::StartUp
