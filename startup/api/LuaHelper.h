#pragma once
// The scripts' service facade: each operation forwards to one native service and adapts its arguments
// between the scripts and that service (script functions become callbacks, script tables text-keyed
// maps, milliseconds seconds). Native code calls a few of them too.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/RichTextAssets.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "foundation/shader/TypeRegistry.h"
#include "scene/camera/helpers/AdjustCameraFov.h"

namespace YarvGame {
class ResourceModuleHelper;
namespace Audio {
class AudioManager;
}
namespace Input {
class InputManager;
}
namespace Mirror {
class LuaPlayer;
class LuaGuild;
}  // namespace Mirror
namespace StartUp {
class UI_Waiting_Panel_Manager;
}
}  // namespace YarvGame

namespace LuaFramework {

class Manager;
class PanelManager;
class GameManager;
class LuaManager;
class DownloadManager;

class LuaHelper {
public:
    using LuaMap = std::map<std::string, engine::LuaValue>;

    // ---- the start-up controller, filled by its folder ----

    // Replaces the bundle locator's download (patch) or client-version address list.
    static inline engine::Slot<void(const std::vector<std::string>&)> setLocatorDownloadPathInfo{
        "LuaHelper.setLocatorDownloadPathInfo", "yarv_startup_controller"};
    static inline engine::Slot<void(const std::vector<std::string>&)> setLocatorClientVersionPathInfo{
        "LuaHelper.setLocatorClientVersionPathInfo", "yarv_startup_controller"};
    // Where the downloaded debug configuration is stored.
    static inline engine::Slot<std::string()> debugFilePath{"LuaHelper.debugFilePath", "yarv_startup_controller"};

    // ---- managers and script views ----

    static PanelManager* GetPanelManager();
    static YarvGame::ResourceModuleHelper* GetResManager();
    static YarvGame::Audio::AudioManager* GetAudioManager();
    static Manager* GetBubbleManager();
    static GameManager* GetGameManager();
    static LuaManager* GetLuaManager();
    static DownloadManager* GetDownloadManager();
    static Manager* GetGMEManager();
    static YarvGame::Input::InputManager* GetInputManager();
    static YarvGame::StartUp::UI_Waiting_Panel_Manager* GetNetConnectingControl();
    static YarvGame::Mirror::LuaPlayer* GetMe();
    static YarvGame::Mirror::LuaGuild* GetMyGuild();
    static const ShaderVariantCollector::Type* GetType(const std::string& classname);

    // ---- server clock ----

    static uint64_t GetTickCount();
    // The server clock in whole seconds (its milliseconds divided by 1000, truncated).
    static uint64_t GetCurTime();
    static uint64_t GetCurLocalTime();
    static uint64_t GetGameStartTime();
    static void SetGameStartTime(uint64_t _dStartUtcTime);
    static uint64_t GetGameMergeTime();
    static void UpdateServerTime(uint64_t _dServerUtcTime, uint64_t _dServerLocaltime);

    // ---- network and heartbeat ----

    static int64_t GetHeartBeatDelay();
    static uint64_t GetNetHeartBeatDelay();
    static void SetHeartBeatDelayTimeout(int32_t delayTimeout);
    static uint64_t GetHeartBeatDelayTimeout();
    // Seconds; 0 is ignored.
    static void SetHeartBeatInterval(float timeInternal);
    static void SetReconnectSilentModel(bool silent);
    static void SetMessageBoxReconnectSilentModel(bool silent);
    static void SetReconnectForceSilentModel(bool silent);

    // ---- script logic-frame timers ----

    static double RegisterNormalTimePoint(int32_t time_delay);
    static double RegisterScalableTimePoint(int32_t time_delay);
    static void RegesiterTimerCallBack(std::function<void(double, bool)> call_back);

    // ---- platform SDK and analytics ----

    static void PayItem(const std::string& itemData, std::function<void(int32_t)> payCallback);
    static void CallSDKManagerCustomFunc(const std::string& funcName, const std::vector<engine::LuaValue>& args);
    static void CallSDKHelperCustomFunc(const std::string& funcName, const std::vector<engine::LuaValue>& args);
    static int32_t GetPlatform();
    static int32_t GetChannelID();
    static int32_t GetPlatformFlag() { return 2; }
    static bool IsSupporThirdPay() { return false; }
    static bool IsSupportWebActivity() { return false; }
    static void Logout();
    static void TDCallPlugin(const std::string& activeName, const std::optional<LuaMap>& table);
    static void TDPerformanceReport(const std::optional<LuaMap>& table);
    static void TDSetDynamicSuperProperties(std::function<std::optional<LuaMap>()> lFunc);
    static void TDSetSuperProperties(const std::optional<LuaMap>& table);
    // A time at or below 0 is taken from the server clock.
    static void TDSetCalibrateTime(int64_t timestamp);
    static void SetRoleIDWithGroupIdFromLua(const std::string& r_id);
    // The scripts' analytics event through the launch-funnel statistics; a failure is logged.
    static void LogEvent(const std::string& eventName, const std::optional<LuaMap>& table = std::nullopt);

    // ---- text filter ----

    static bool HasFilterWord(const std::string& text);
    static std::string FilterWord(const std::string& text, const std::string& mask = "*");
    static bool IsValidName(const std::string& text);

    // ---- device and screen ----

    static void Select3DPhySimulation(bool IsOn);
    static void Select2DPhySimulation(bool IsOn);
    // Adds or removes (by the function's identity) a script listener; an empty one is ignored.
    static void BindDimensionChangeListener(bool bind, const engine::LuaFunction& listener);
    static void BindResolutionChangedListener(bool bind, const engine::LuaFunction& listener);
    static float GetDeviceMemory();
    static std::string GetSystemLanguageName();
    // A four-corner vertex colour gradient of the rich-text package; the caller owns it.
    static std::shared_ptr<engine::RichTextColorGradient> GetColorGradientByFourColor(glm::vec4 topLeft,
                                                                                      glm::vec4 topRight,
                                                                                      glm::vec4 bottomLeft,
                                                                                      glm::vec4 bottomRight);
    // One field-of-view controller per camera kind for the process: the first camera object of a kind
    // gets it (added when missing); every call lets it adapt the given camera object.
    static void AdjustCameraFov(int32_t _iType, engine::SceneObject* cameraObj);
    static inline std::map<int32_t, engine::Handle<YarvGame::AdjustCameraFovCtrl>> cameraFovCtrlDic;

    // ---- bundles, downloads and update addresses ----

    static bool IsLoadingAB();
    static bool IsDownloadingAB(bool isSpecify = false);
    static std::optional<std::string> GetDownloadFilePath(const std::string& fileName);
    // Receives (isSuccess, code); at once (false, 0) when bundles are not downloaded.
    static void CheckDownLoadPatch(std::function<void(bool, int32_t)> func);
    static void ClearDownload();
    static void SetDownloadPathAndClientVersionPath(const std::string& downloadUrls,
                                                    const std::string& clientVersionUrls);
    // The table's values, empty ones and repeats dropped, become the locator's download addresses.
    static void SetDownloadPath(const std::optional<std::vector<engine::LuaValue>>& urlTable);
    static void SetDownloadPath(const std::string& gameResourceVersion, const std::string& cdn);
    static void SetClientVersionPath(const std::string& gameResourceVersion, const std::string& cdn);
    static void SetPoolModuleParams(bool m_GCPoolActive, bool m_GCImmediately, float m_GCInterval, float m_GCTime);
    static void SetCanUnload(bool can_unload);

    // ---- files and configuration ----

    static bool CheckFileExist(const std::string& filePath);
    // The names (no folder, no extension, no repeats) of the folder's own "*.lua" files; none for a
    // missing folder.
    static std::optional<std::vector<std::string>> GetFilesByLua(const std::string& dirPath);
    static std::optional<std::string> LoadFile(const std::string& _sFileName, const std::string& _sExt = ".json");
    static std::string GetStreamingTxtCfgByFileName(const std::string& fileName);
    static std::string GetServerDebugFileContent();

    // ---- notices, login and review ----

    // JSON of the notices of type 1..5; "{}" for any other type.
    static std::string GetServerNoticeInfo(int32_t noticeType);
    static std::string GetServerNoticeSourceStr();
    static void CallServerNoticeCloseCallBack();
    static std::string GetServerNameByID(int32_t _iID);
    static std::string GetServerVersion();
    static bool IsInternalLoginMode();
    // The configuration variant is a review one: its name holds "review" or "_sp" (case as written).
    static bool IsReviewMode();

    // ---- message boxes ----

    static void ShowMessageBoxOK(const std::string& hint, std::function<void()> okFunc);
    static void ShowMessageBox_OKCancel(const std::string& hint, std::function<void()> okFunc,
                                        std::function<void()> cancelFunc, const std::string& okBtnText = "",
                                        const std::string& cancelBtnText = "");

    // ---- diagnostics ----

    static void LuaTraceback();
    static void OnCallLuaFunc(const std::string& data, std::function<void(std::string)> func);
    static void OnJsonCallFunc(const std::string& data, std::function<void(std::string)> func);
    static void BuglyExceptionTest();

    // ---- device ----

    // Configures the automatic landscape flip: on or off, seconds between checks, the acceleration that flips.
    static void SetScreenOrientationConfig(bool iEnable, float fCheckOffTime, float fSensitivity);
    // The orientation control's GetInst().SetConfig; while empty the configuration is dropped with a warning.
    static inline engine::Slot<void(bool iEnable, float fCheckOffTime, float fSensitivity)> screenOrientationConfig{
        "LuaHelper.screenOrientationConfig", "yarv_platform_display"};
};

}  // namespace LuaFramework
