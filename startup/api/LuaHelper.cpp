#include "startup/api/LuaHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/StreamingAssetsLoader.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/download/MD5Job.h"
#include "assets/bundle/FileRecords.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/patch/AssetBundleCheckPatchUpdate.h"
#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModule.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "audio/manager/AudioManager.h"
#include "engine/common/Format.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/script/LuaClass.h"
#include "foundation/client/Client.h"
#include "foundation/filter/WordFilter.h"
#include "foundation/json/JsonManager.h"
#include "host/download/DownloadManager.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/ManagerName.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "host/mirror/Mirror.h"
#include "host/timer/ScriptTimer.h"
#include "net/http/HttpWebRequestDownloader.h"
#include "net/packet/HeartBeat.h"
#include "net/packet/Net.h"
#include "net/tcp/NetworkHelper.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/device/DeviceTool.h"
#include "platform/sdk/SDKManager.h"
#include "scene/input/InputManager.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/Login.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/panels/UI_Waiting_Panel_Manager.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "startup/steps/WebConfigFiles.h"
#include "ui/panel/PanelManager.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIManager.h"

namespace LuaFramework {

namespace {

using YarvGame::Network::ServerTime;

template <class T>
T* FacadeManager(const char* name) {
    return AppFacade::Instance().GetManager<T>(name);
}

// A script table's text keys with their values, as the analytics bridge takes them.
YarvGame::Platform::AnalyticsProperties ToProperties(const std::optional<LuaHelper::LuaMap>& table) {
    YarvGame::Platform::AnalyticsProperties out = YarvGame::Platform::AnalyticsProperties::object();
    if (!table) return out;
    for (const auto& [key, value] : *table) {
        switch (value.kind()) {
            case engine::LuaValue::Kind::Boolean: out[key] = value.AsBool(); break;
            case engine::LuaValue::Kind::Number: {
                double n = value.AsNumber();
                double whole = 0;
                if (std::modf(n, &whole) == 0.0 && std::fabs(n) < 9.0e15)
                    out[key] = static_cast<int64_t>(n);
                else
                    out[key] = n;
                break;
            }
            case engine::LuaValue::Kind::String: out[key] = value.AsString(); break;
            default: break;  // functions, tables and nil carry nothing an event can hold
        }
    }
    return out;
}

std::string ValueText(const engine::LuaValue& value) {
    switch (value.kind()) {
        case engine::LuaValue::Kind::Boolean: return value.AsBool() ? "True" : "False";
        case engine::LuaValue::Kind::Number: return engine::Format("{0}", value.AsNumber());
        case engine::LuaValue::Kind::String: return value.AsString();
        default: return "";
    }
}

std::vector<std::string> SplitKeepingEmpty(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Script listeners bound to the resolution events, by the function's identity.
struct BoundListener {
    engine::LuaFunction function;
    uint32_t id = 0;
    bool dimension = false;
};
std::vector<BoundListener>& Bound() {
    static std::vector<BoundListener> bound;
    return bound;
}

void Bind(bool bind, const engine::LuaFunction& listener, bool dimension, engine::UiEvent<>& event) {
    auto& bound = Bound();
    if (!bind) {
        for (auto it = bound.begin(); it != bound.end(); ++it) {
            if (it->dimension == dimension && it->function == listener) {
                event.RemoveListener(it->id);
                bound.erase(it);
                return;
            }
        }
        return;
    }
    uint32_t id = event.AddListener([listener] { listener.CallLogged({}); });
    bound.push_back({listener, id, dimension});
}

ScriptTimer* TimerModule(const char* name) {
    GameManager* gm = LuaHelper::GetGameManager();
    if (!gm) return nullptr;
    for (const auto& [moduleName, module] : gm->GameModuleList())
        if (moduleName == name) return dynamic_cast<ScriptTimer*>(module.get());
    return nullptr;
}

}  // namespace

// ---- managers and script views ----

PanelManager* LuaHelper::GetPanelManager() { return PanelManager::GetInst(); }
YarvGame::ResourceModuleHelper* LuaHelper::GetResManager() { return YarvGame::ResourceModuleHelper::GetInst(); }
YarvGame::Audio::AudioManager* LuaHelper::GetAudioManager() {
    return FacadeManager<YarvGame::Audio::AudioManager>(ManagerName::AudioMgr);
}
Manager* LuaHelper::GetBubbleManager() { return FacadeManager<Manager>(ManagerName::BubbleManager); }
GameManager* LuaHelper::GetGameManager() { return FacadeManager<GameManager>(ManagerName::Game); }
LuaManager* LuaHelper::GetLuaManager() { return FacadeManager<LuaManager>(ManagerName::Lua); }
DownloadManager* LuaHelper::GetDownloadManager() {
    return FacadeManager<DownloadManager>(ManagerName::DownloadManager);
}
Manager* LuaHelper::GetGMEManager() { return FacadeManager<Manager>(ManagerName::GMEManager); }
YarvGame::Input::InputManager* LuaHelper::GetInputManager() {
    return FacadeManager<YarvGame::Input::InputManager>(ManagerName::UserInput);
}
YarvGame::StartUp::UI_Waiting_Panel_Manager* LuaHelper::GetNetConnectingControl() {
    return YarvGame::StartUp::UI_Waiting_Panel_Manager::GetInstance();
}
YarvGame::Mirror::LuaPlayer* LuaHelper::GetMe() { return YarvGame::Mirror::Player::Self().GetLua(); }
YarvGame::Mirror::LuaGuild* LuaHelper::GetMyGuild() { return YarvGame::Mirror::Guild::Self().GetLua(); }
const ShaderVariantCollector::Type* LuaHelper::GetType(const std::string& classname) {
    return ShaderVariantCollector::TypeRegistry::GetType(classname);
}

// ---- server clock ----

uint64_t LuaHelper::GetTickCount() { return static_cast<uint64_t>(ServerTime::GetCurTime()); }
uint64_t LuaHelper::GetCurTime() { return static_cast<uint64_t>(ServerTime::GetCurTime()) / 1000; }
uint64_t LuaHelper::GetCurLocalTime() { return static_cast<uint64_t>(ServerTime::GetCurLocalTime()) / 1000; }
uint64_t LuaHelper::GetGameStartTime() { return ServerTime::GetStartTime() / 1000; }
void LuaHelper::SetGameStartTime(uint64_t _dStartUtcTime) { ServerTime::SetStartTime(_dStartUtcTime); }
uint64_t LuaHelper::GetGameMergeTime() { return ServerTime::GetMergeTime() / 1000; }
void LuaHelper::UpdateServerTime(uint64_t _dServerUtcTime, uint64_t _dServerLocaltime) {
    ServerTime::Update(static_cast<double>(_dServerUtcTime), static_cast<double>(_dServerLocaltime));
}

// ---- network and heartbeat ----

int64_t LuaHelper::GetHeartBeatDelay() { return YarvGame::Network::NetworkHelper::GetHeartHeatDelay(); }
uint64_t LuaHelper::GetNetHeartBeatDelay() { return YarvGame::Network::Net::Instance().GetHeartBeatDelay(); }
void LuaHelper::SetHeartBeatDelayTimeout(int32_t delayTimeout) {
    YarvGame::Network::Net::Instance().SetHeartBeatDelayTimeout(delayTimeout);
}
uint64_t LuaHelper::GetHeartBeatDelayTimeout() { return YarvGame::Network::Net::Instance().GetHeartBeatDelayTimeout(); }

void LuaHelper::SetHeartBeatInterval(float timeInternal) {
    if (timeInternal == 0) return;
    const auto ms = static_cast<int64_t>(static_cast<double>(timeInternal) * 1000.0);
    YarvGame::Network::NetworkHelper::SetHeartBeatInterval(ms);
    engine::Log::Error(engine::Format("设置服务器和客户端ping的时间间隔{0}毫秒", ms));
}

void LuaHelper::SetReconnectSilentModel(bool silent) {
    YarvGame::StartUp::UI_Waiting_Panel_Manager::GetInstance()->SetSilentMode(silent);
    SetMessageBoxReconnectSilentModel(silent);
    engine::Log::Info(engine::Format("设置重连静默模式{0}", silent));
}

void LuaHelper::SetMessageBoxReconnectSilentModel(bool silent) {
    YarvGame::StartUp::UI_MessageBox_Manager::SetMessageBoxSilentModel(silent);
    engine::Log::Info(engine::Format("设置MessageBox重连静默模式{0}", silent));
}

void LuaHelper::SetReconnectForceSilentModel(bool silent) {
    YarvGame::StartUp::UI_Waiting_Panel_Manager::GetInstance()->SetForceSilentMode(silent);
}

// ---- script logic-frame timers ----

double LuaHelper::RegisterNormalTimePoint(int32_t time_delay) {
    GameManager* gm = GetGameManager();
    const double point = (gm ? gm->GetLogicFrame() : 0) + static_cast<double>(time_delay);
    if (ScriptTimer* timer = TimerModule("NormalScriptTimer")) timer->Register(static_cast<uint64_t>(point));
    return point;
}

double LuaHelper::RegisterScalableTimePoint(int32_t time_delay) {
    GameManager* gm = GetGameManager();
    const double point = (gm ? gm->GetBattleLogicFrame() : 0) + static_cast<double>(time_delay);
    if (ScriptTimer* timer = TimerModule("ScalableScriptTimer")) timer->Register(static_cast<uint64_t>(point));
    return point;
}

void LuaHelper::RegesiterTimerCallBack(std::function<void(double, bool)> call_back) {
    ScriptTimer::RegisterOnTimeCallback(std::move(call_back));
}

// ---- platform SDK and analytics ----

void LuaHelper::PayItem(const std::string& itemData, std::function<void(int32_t)> payCallback) {
    YarvGame::Platform::SDKManager::Pay(itemData, std::move(payCallback));
}

void LuaHelper::CallSDKManagerCustomFunc(const std::string& funcName, const std::vector<engine::LuaValue>& args) {
    if (funcName.empty()) {
        engine::Log::Error("funcName is nil");
        for (size_t i = 0; i < args.size(); ++i)
            engine::Log::Info(engine::Format("args[{0}]:{1}", i, ValueText(args[i])));
        return;
    }
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (const engine::LuaValue& v : args) texts.push_back(ValueText(v));
    YarvGame::Platform::SDKManager::CustomFunc(funcName, texts);
}

void LuaHelper::CallSDKHelperCustomFunc(const std::string& funcName, const std::vector<engine::LuaValue>& args) {
    CallSDKManagerCustomFunc(funcName, args);
}

int32_t LuaHelper::GetPlatform() { return YarvGame::Client::Channel(); }
int32_t LuaHelper::GetChannelID() { return YarvGame::Client::SDKChannel(); }
void LuaHelper::Logout() { YarvGame::StartUp::StartUpModule::Logout(); }

void LuaHelper::TDCallPlugin(const std::string& activeName, const std::optional<LuaMap>& table) {
    YarvGame::Platform::ThinkingBridging::CallTrack(activeName, ToProperties(table));
}

void LuaHelper::TDPerformanceReport(const std::optional<LuaMap>& table) {
    YarvGame::Platform::ThinkingBridging::PerformanceReport(ToProperties(table));
}

void LuaHelper::TDSetDynamicSuperProperties(std::function<std::optional<LuaMap>()> lFunc) {
    if (!lFunc) {
        YarvGame::Platform::ThinkingBridging::SetDynamicSuperProperties(nullptr);
        return;
    }
    YarvGame::Platform::ThinkingBridging::SetDynamicSuperProperties([lFunc] { return ToProperties(lFunc()); });
}

void LuaHelper::TDSetSuperProperties(const std::optional<LuaMap>& table) {
    YarvGame::Platform::ThinkingBridging::SetSuperProperties(ToProperties(table));
}

void LuaHelper::TDSetCalibrateTime(int64_t timestamp) {
    if (timestamp <= 0) timestamp = static_cast<int64_t>(GetTickCount());
    YarvGame::Platform::ThinkingBridging::SetCalibrateTime(timestamp);
}

void LuaHelper::SetRoleIDWithGroupIdFromLua(const std::string& r_id) {
    YarvGame::Platform::ThinkingBridging::LoginWithRoleIDAndGroupID(r_id);
}

void LuaHelper::LogEvent(const std::string& eventName, const std::optional<LuaMap>& table) {
    try {
        YarvGame::Platform::AnalyticsProperties args = nullptr;
        if (table) args = ToProperties(table);
        YarvGame::StartUp::YarvStatistics::LogEvent(eventName, std::move(args));
    } catch (const std::exception& e) {
        engine::Log::Error(engine::Format("LogEvent Error:{0}", engine::DescribeException(e)));
    }
}

// ---- text filter ----

bool LuaHelper::HasFilterWord(const std::string& text) { return YarvGame::WordFilter::Instance().HasFilterWord(text); }
std::string LuaHelper::FilterWord(const std::string& text, const std::string& mask) {
    return YarvGame::WordFilter::Instance().Filter(text, mask);
}
bool LuaHelper::IsValidName(const std::string& text) {
    if (YarvGame::WordFilter::Instance().HasNontext(text)) return false;
    return !HasFilterWord(text);
}

// ---- device and screen ----

void LuaHelper::Select3DPhySimulation(bool IsOn) {
    if (!IsOn)
        engine::Physics::autoSimulation = false;
    else if (!engine::Physics::autoSimulation)
        engine::Physics::autoSimulation = true;
}

void LuaHelper::Select2DPhySimulation(bool IsOn) {
    if (!IsOn)
        engine::Physics2D::simulationMode = engine::SimulationMode2D::Script;
    else if (engine::Physics2D::simulationMode != engine::SimulationMode2D::FixedUpdate)
        engine::Physics2D::simulationMode = engine::SimulationMode2D::FixedUpdate;
}

void LuaHelper::BindDimensionChangeListener(bool bind, const engine::LuaFunction& listener) {
    if (!listener.IsValid()) return;
    if (YarvGame::ScalerAdjust* scaler = YarvGame::ScalerAdjust::Inst())
        Bind(bind, listener, true, scaler->OnDimensionsChange);
}

void LuaHelper::BindResolutionChangedListener(bool bind, const engine::LuaFunction& listener) {
    if (!listener.IsValid()) return;
    Bind(bind, listener, false, YarvGame::ScalerAdjust::OnResolutionChanged());
}

void LuaHelper::AdjustCameraFov(int32_t _iType, engine::SceneObject* cameraObj) {
    auto it = cameraFovCtrlDic.find(_iType);
    // A remembered controller destroyed since (its scene unloaded) is replaced rather than called.
    if (it == cameraFovCtrlDic.end() || !it->second) {
        if (!cameraObj) {
            engine::Log::Error("_kCamera == null");
            return;
        }
        auto* ctrl = cameraObj->GetComponent<YarvGame::AdjustCameraFovCtrl>();
        if (!ctrl) ctrl = cameraObj->AddComponent<YarvGame::AdjustCameraFovCtrl>();
        if (!ctrl) return;
        it = cameraFovCtrlDic.insert_or_assign(_iType, engine::Handle<YarvGame::AdjustCameraFovCtrl>(ctrl)).first;
    }
    it->second->OnCameraVisible(cameraObj);
}

float LuaHelper::GetDeviceMemory() { return YarvGame::Device::MemoryHelper::GetDeviceMemory(); }
std::string LuaHelper::GetSystemLanguageName() { return engine::Platform::Info()->systemLanguage; }
std::shared_ptr<engine::RichTextColorGradient> LuaHelper::GetColorGradientByFourColor(glm::vec4 topLeft,
                                                                                      glm::vec4 topRight,
                                                                                      glm::vec4 bottomLeft,
                                                                                      glm::vec4 bottomRight) {
    return std::make_shared<engine::RichTextColorGradient>("", topLeft, topRight, bottomLeft, bottomRight);
}

// ---- bundles, downloads and update addresses ----

bool LuaHelper::IsLoadingAB() {
    auto* loader = YarvGame::AssetBundleModule::AssetBundleLoader::Get();
    return loader && loader->IsLoadingAB();
}

bool LuaHelper::IsDownloadingAB(bool isSpecify) {
    auto* updater = YarvGame::AssetBundleModule::AssetBundleUpdater::Get();
    return updater && updater->IsDownloadingAB(isSpecify);
}

std::optional<std::string> LuaHelper::GetDownloadFilePath(const std::string& fileName) {
    return YarvGame::AssetBundleModule::AssetBundleManager::fileManager().GetDownloadFilePath(fileName);
}

void LuaHelper::CheckDownLoadPatch(std::function<void(bool, int32_t)> func) {
    using YarvGame::AssetBundleModule::AssetBundleCheckPatchUpdate;
    AssetBundleCheckPatchUpdate* check = AssetBundleCheckPatchUpdate::Get();
    if (YarvGame::AssetBundleModule::AssetBundleManager::IsNeedDownloadAssetBundle && check) {
        check->CheckIsExistPatchUpdate([func](bool isSuccess, int32_t code) {
            if (func) func(isSuccess, code);
        });
        return;
    }
    if (func) func(false, 0);
}

void LuaHelper::ClearDownload() { YarvGame::Network::MultiThreadDownloadMgr::Clear(); }

void LuaHelper::SetDownloadPathAndClientVersionPath(const std::string& downloadUrls,
                                                    const std::string& clientVersionUrls) {
    engine::Log::Info("SetClientVersionPath,downloadUrls:" + downloadUrls + ",clientVersionUrls:" + clientVersionUrls);
    if (setLocatorDownloadPathInfo) setLocatorDownloadPathInfo(SplitKeepingEmpty(downloadUrls, ';'));
    if (setLocatorClientVersionPathInfo) setLocatorClientVersionPathInfo(SplitKeepingEmpty(clientVersionUrls, ';'));
}

void LuaHelper::SetDownloadPath(const std::optional<std::vector<engine::LuaValue>>& urlTable) {
    if (!urlTable) return;
    std::vector<std::string> urls;
    for (const engine::LuaValue& value : *urlTable) {
        std::string url = ValueText(value);
        if (url.empty() || std::find(urls.begin(), urls.end(), url) != urls.end()) continue;
        urls.push_back(url);
        engine::Log::Info("设置新的下载补丁的地址:" + url);
    }
    if (urls.empty()) {
        engine::Log::Error("SetDownloadPath,downloadUrls:is null");
        return;
    }
    if (setLocatorDownloadPathInfo) setLocatorDownloadPathInfo(urls);
}

void LuaHelper::SetDownloadPath(const std::string& gameResourceVersion, const std::string& cdn) {
    engine::Log::Info("SetDownloadPath,gameResourceVersion:" + gameResourceVersion + ",cdn:" + cdn);
}

void LuaHelper::SetClientVersionPath(const std::string& gameResourceVersion, const std::string& cdn) {
    engine::Log::Info("SetClientVersionPath,gameResourceVersion:" + gameResourceVersion + ",cdn:" + cdn);
}

void LuaHelper::SetPoolModuleParams(bool m_GCPoolActive, bool m_GCImmediately, float m_GCInterval, float m_GCTime) {
    YarvGame::PoolModule* pools = YarvGame::ResourceModule::GetPoolModule();
    if (!pools) return;
    engine::Log::Warning("[PoolModule]开启了自动检查缓存池的功能");
    pools->SetAutoReleasePoolParams(m_GCPoolActive, m_GCImmediately, m_GCInterval, m_GCTime);
}

void LuaHelper::SetCanUnload(bool can_unload) {
    YarvGame::StartUp::StartUpUIManager::Instance().SetCanUnload(can_unload);
}

// ---- files and configuration ----

bool LuaHelper::CheckFileExist(const std::string& filePath) { return engine::Files::FileExists(filePath); }

std::optional<std::vector<std::string>> LuaHelper::GetFilesByLua(const std::string& dirPath) {
    if (!engine::Files::DirectoryExists(dirPath)) return std::nullopt;
    std::vector<std::string> names;
    for (const std::string& file : engine::Files::ListFiles(dirPath)) {
        if (!file.ends_with(".lua")) continue;
        std::string name = file.substr(0, file.size() - 4);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::string> LuaHelper::LoadFile(const std::string& _sFileName, const std::string& _sExt) {
    auto bytes = YarvGame::ResourceModule::LoadConfigBytes(_sFileName, _sExt);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string LuaHelper::GetStreamingTxtCfgByFileName(const std::string& fileName) {
    try {
        return YarvGame::AssetBundleModule::StreamingAssetsLoader::LoadString(engine::Platform::StreamingAssetsPath() +
                                                                              "/" + fileName)
            .value_or("");
    } catch (const std::exception& e) {
        engine::Log::Error(engine::Format("GetStreamingTxtCfgByFileName Error:{0}", engine::DescribeException(e)));
        return "";
    }
}

std::string LuaHelper::GetServerDebugFileContent() {
    try {
        if (!debugFilePath) return "";
        return engine::Files::ReadAllText(debugFilePath());
    } catch (const std::exception& e) {
        engine::Log::Exception(engine::DescribeException(e));
        return "";
    }
}

// ---- notices, login and review ----

std::string LuaHelper::GetServerNoticeInfo(int32_t noticeType) {
    if (noticeType < 1 || noticeType > 5) return "{}";
    auto notices =
        YarvGame::StartUp::NoticeConfig::GetNoticeByType(static_cast<YarvGame::StartUp::NoticeInfoType>(noticeType));
    return YarvGame::Json::JsonManager::Serialize(notices);
}

std::string LuaHelper::GetServerNoticeSourceStr() { return YarvGame::StartUp::NoticeConfig::SourceInfoStr; }
void LuaHelper::CallServerNoticeCloseCallBack() { YarvGame::StartUp::StartUpUIManager::Instance().RunCloseCallBack(); }
std::string LuaHelper::GetServerNameByID(int32_t _iID) {
    return YarvGame::StartUp::Version::VersionLocationAndUpdate::GetServerNameByID(_iID);
}
std::string LuaHelper::GetServerVersion() { return YarvGame::StartUp::Login::Login::ServerVersion; }
bool LuaHelper::IsInternalLoginMode() { return YarvGame::StartUp::Login::Login::IsInternalMode(); }

bool LuaHelper::IsReviewMode() {
    std::string variant = YarvGame::ResourceModule::GetConfigVariantName();
    if (variant.empty()) return false;
    return variant.find("review") != std::string::npos || variant.find("_sp") != std::string::npos;
}

// ---- message boxes ----

void LuaHelper::ShowMessageBoxOK(const std::string& hint, std::function<void()> okFunc) {
    using YarvGame::StartUp::UI_MessageBox_Manager;
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(
        "", hint, UI_MessageBox_Manager::CloseThen(std::move(okFunc)), nullptr, nullptr, nullptr, false, "", "", false,
        true, true, true, false);
}

void LuaHelper::ShowMessageBox_OKCancel(const std::string& hint, std::function<void()> okFunc,
                                        std::function<void()> cancelFunc, const std::string& okBtnText,
                                        const std::string& cancelBtnText) {
    using YarvGame::StartUp::UI_MessageBox_Manager;
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(
        "", hint, UI_MessageBox_Manager::CloseThen(std::move(okFunc)),
        UI_MessageBox_Manager::CloseThen(std::move(cancelFunc)), nullptr, nullptr, true, okBtnText, cancelBtnText,
        false, true, true, true, false);
}

// ---- diagnostics ----

void LuaHelper::LuaTraceback() {
    if (LuaManager* manager = GetLuaManager()) manager->DoString("Debug.LogError(debug.traceback())");
}

void LuaHelper::OnCallLuaFunc(const std::string& data, std::function<void(std::string)> func) {
    if (func) func(data);
    engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(data.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& data, std::function<void(std::string)> func) {
    if (func) func(data);
}

void LuaHelper::BuglyExceptionTest() { std::fputs("null point exception\n", stdout); }

void LuaHelper::SetScreenOrientationConfig(bool iEnable, float fCheckOffTime, float fSensitivity) {
    if (!screenOrientationConfig) {
        engine::Log::Warning("[LuaHelper] no screen orientation control in this build; its configuration is dropped");
        return;
    }
    screenOrientationConfig(iEnable, fCheckOffTime, fSensitivity);
}

}  // namespace LuaFramework

// ---- what the scripts see ----

YARV_LUA_PUBLISH(LuaFramework_LuaHelper) {
    using LuaFramework::LuaHelper;
    auto nothing = [] {};
    engine::LuaClass<LuaHelper>("LuaFramework.LuaHelper")
        .Static("GetPanelManager", &LuaHelper::GetPanelManager)
        .Static("GetResManager", &LuaHelper::GetResManager)
        .Static("GetAudioManager", &LuaHelper::GetAudioManager)
        .Static("GetBubbleManager", &LuaHelper::GetBubbleManager)
        .Static("GetGameManager", &LuaHelper::GetGameManager)
        .Static("GetLuaManager", &LuaHelper::GetLuaManager)
        .Static("GetDownloadManager", &LuaHelper::GetDownloadManager)
        .Static("GetGMEManager", &LuaHelper::GetGMEManager)
        .Static("GetInputManager", &LuaHelper::GetInputManager)
        .Static("GetNetConnectingControl", &LuaHelper::GetNetConnectingControl)
        .Static("GetMe", &LuaHelper::GetMe)
        .Static("GetMyGuild", &LuaHelper::GetMyGuild)
        .Static("GetType", &LuaHelper::GetType)
        .Static("GetTickCount", &LuaHelper::GetTickCount)
        .Static("GetCurTime", &LuaHelper::GetCurTime)
        .Static("GetCurLocalTime", &LuaHelper::GetCurLocalTime)
        .Static("GetGameStartTime", &LuaHelper::GetGameStartTime)
        .Static("SetGameStartTime", &LuaHelper::SetGameStartTime)
        .Static("GetGameMergeTime", &LuaHelper::GetGameMergeTime)
        .Static("UpdateServerTime", &LuaHelper::UpdateServerTime)
        .Static("GetHeartBeatDelay", &LuaHelper::GetHeartBeatDelay)
        .Static("GetNetHeartBeatDelay", &LuaHelper::GetNetHeartBeatDelay)
        .Static("SetHeartBeatDelayTimeout", &LuaHelper::SetHeartBeatDelayTimeout)
        .Static("GetHeartBeatDelayTimeout", &LuaHelper::GetHeartBeatDelayTimeout)
        .Static("SetHeartBeatInterval", &LuaHelper::SetHeartBeatInterval)
        .Static("SetReconnectSilentModel", &LuaHelper::SetReconnectSilentModel)
        .Static("SetMessageBoxReconnectSilentModel", &LuaHelper::SetMessageBoxReconnectSilentModel)
        .Static("SetReconnectForceSilentModel", &LuaHelper::SetReconnectForceSilentModel)
        .Static("RegisterNormalTimePoint", &LuaHelper::RegisterNormalTimePoint)
        .Static("RegisterScalableTimePoint", &LuaHelper::RegisterScalableTimePoint)
        .Static("RegesiterTimerCallBack", &LuaHelper::RegesiterTimerCallBack)
        .Static("PayItem", &LuaHelper::PayItem)
        .Static("CallSDKManagerCustomFunc", &LuaHelper::CallSDKManagerCustomFunc)
        .Static("CallSDKHelperCustomFunc", &LuaHelper::CallSDKHelperCustomFunc)
        .Static("GetPlatform", &LuaHelper::GetPlatform)
        .Static("GetChannelID", &LuaHelper::GetChannelID)
        .Static("GetPlatformFlag", &LuaHelper::GetPlatformFlag)
        .Static("IsSupporThirdPay", &LuaHelper::IsSupporThirdPay)
        .Static("IsSupportWebActivity", &LuaHelper::IsSupportWebActivity)
        .Static("Logout", &LuaHelper::Logout)
        .Static("TDCallPlugin", &LuaHelper::TDCallPlugin)
        .Static("TDPerformanceReport", &LuaHelper::TDPerformanceReport)
        .Static("TDSetDynamicSuperProperties", &LuaHelper::TDSetDynamicSuperProperties)
        .Static("TDSetSuperProperties", &LuaHelper::TDSetSuperProperties)
        .Static("TDSetCalibrateTime", &LuaHelper::TDSetCalibrateTime)
        .Static("SetRoleIDWithGroupIdFromLua", &LuaHelper::SetRoleIDWithGroupIdFromLua)
        .Static("LogEvent", &LuaHelper::LogEvent)
        // The channels' own extras are not offered by this package: they do nothing.
        .Static("RARUZ_ShowUserCenter", nothing)
        .Static("RARUZ_ShowPrivacySettings", [](std::function<void()>) {})
        .Static("RARUZ_OpenCustomerService", nothing)
        .Static("RARUZ_ReportTrackEvent", [](int32_t) {})
        .Static("RARUZ_SetReportCustomDat_String", [](const std::string&, const std::string&, bool) {})
        .Static("RARUZ_SetReportCustomData_Int", [](const std::string&, int32_t, bool) {})
        .Static("OpenOppoCommunity", nothing)
        .Static("SetAutoDefineEvent", [](const engine::LuaValue&, const engine::LuaValue&) {})
        .Static("UploadStatistics", nothing)
        .Static("UpdateIntResultData", [](const engine::LuaValue&, const engine::LuaValue&) {})
        .Static("UpdateLoginResultData", [](const engine::LuaValue&, const engine::LuaValue&) {})
        .Static("HasFilterWord", &LuaHelper::HasFilterWord)
        .Static("FilterWord",
                [](const std::string& text, std::optional<std::string> mask) {
                    return LuaHelper::FilterWord(text, mask.value_or("*"));
                })
        .Static("IsValidName", &LuaHelper::IsValidName)
        .Static("Select3DPhySimulation", &LuaHelper::Select3DPhySimulation)
        .Static("Select2DPhySimulation", &LuaHelper::Select2DPhySimulation)
        .Static("BindDimensionChangeListener", &LuaHelper::BindDimensionChangeListener)
        .Static("BindResolutionChangedListener", &LuaHelper::BindResolutionChangedListener)
        .Static("AdjustCameraFov", &LuaHelper::AdjustCameraFov)
        .Static("GetDeviceMemory", &LuaHelper::GetDeviceMemory)
        .Static("GetSystemLanguageName", &LuaHelper::GetSystemLanguageName)
        .Static("GetColorGradientByFourColor", &LuaHelper::GetColorGradientByFourColor)
        .Static("IsLoadingAB", &LuaHelper::IsLoadingAB)
        .Static("IsDownloadingAB",
                [](std::optional<bool> isSpecify) { return LuaHelper::IsDownloadingAB(isSpecify.value_or(false)); })
        .Static("GetDownloadFilePath", &LuaHelper::GetDownloadFilePath)
        .Static("GetAssetBundleInfo",
                [](const std::string& fileName) {
                    return YarvGame::AssetBundleModule::AssetBundleManager::fileManager().GetAssetBundleInfo(fileName);
                })
        .Static("CheckDownLoadPatch", &LuaHelper::CheckDownLoadPatch)
        .Static("ClearDownload", &LuaHelper::ClearDownload)
        .Static("SetDownloadPathAndClientVersionPath", &LuaHelper::SetDownloadPathAndClientVersionPath)
        .Static("SetDownloadPath",
                static_cast<void (*)(const std::string&, const std::string&)>(&LuaHelper::SetDownloadPath))
        .Static("SetDownloadPath",
                static_cast<void (*)(const std::optional<std::vector<engine::LuaValue>>&)>(&LuaHelper::SetDownloadPath))
        .Static("SetClientVersionPath", &LuaHelper::SetClientVersionPath)
        .Static("SetPoolModuleParams", &LuaHelper::SetPoolModuleParams)
        .Static("SetCanUnload", &LuaHelper::SetCanUnload)
        .Static("CheckFileExist", &LuaHelper::CheckFileExist)
        .Static("GetFilesByLua", &LuaHelper::GetFilesByLua)
        .Static("LoadFile",
                [](const std::string& name, std::optional<std::string> ext) {
                    return LuaHelper::LoadFile(name, ext.value_or(".json"));
                })
        .Static("GetStreamingTxtCfgByFileName", &LuaHelper::GetStreamingTxtCfgByFileName)
        .Static("GetServerDebugFileContent", &LuaHelper::GetServerDebugFileContent)
        .Static("GetServerNoticeInfo", &LuaHelper::GetServerNoticeInfo)
        .Static("GetServerNoticeSourceStr", &LuaHelper::GetServerNoticeSourceStr)
        .Static("CallServerNoticeCloseCallBack", &LuaHelper::CallServerNoticeCloseCallBack)
        .Static("GetServerNameByID", &LuaHelper::GetServerNameByID)
        .Static("GetServerVersion", &LuaHelper::GetServerVersion)
        .Static("IsInternalLoginMode", &LuaHelper::IsInternalLoginMode)
        .Static("IsReviewMode", &LuaHelper::IsReviewMode)
        .Static("ShowMessageBoxOK", &LuaHelper::ShowMessageBoxOK)
        .Static("ShowMessageBox_OKCancel",
                [](const std::string& hint, std::function<void()> okFunc, std::function<void()> cancelFunc,
                   std::optional<std::string> okBtnText, std::optional<std::string> cancelBtnText) {
                    LuaHelper::ShowMessageBox_OKCancel(hint, std::move(okFunc), std::move(cancelFunc),
                                                       okBtnText.value_or(""), cancelBtnText.value_or(""));
                })
        .Static("LuaTraceback", &LuaHelper::LuaTraceback)
        .Static("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
        .Static("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc)
        .Static("BuglyExceptionTest", &LuaHelper::BuglyExceptionTest)
        .Static("SetScreenOrientationConfig", &LuaHelper::SetScreenOrientationConfig);
}

// The script library's operations over folders above the script host, on its own script class.
YARV_LUA_PUBLISH(LuaFramework_Util_Services) {
    engine::LuaClass<LuaFramework::Util>("LuaFramework.Util")
        .Static("md5file",
                [](const std::string& file) {
                    return std::make_tuple(YarvGame::AssetBundleModule::MD5Job::GenerateFileMD5Cached(file),
                                           YarvGame::AssetBundleModule::AssetBundleMD5::GetFileSize(file));
                })
        .Static("GetVersionCodeOrBuildNumber",
                [] { return std::to_string(YarvGame::AndroidNativeCode::GetVersionCode()); })
        .StaticProperty("IsEditorSimulate4G",
                        [] { return YarvGame::AssetBundleModule::AssetBundleManager::IsEnableSimulate4GNetwork(); })
        .StaticProperty("AutoDownloadAB", [] { return YarvGame::StartUp::WebConfig::Instance()->auto_download_ab; })
        .Static("GetUICamera",
                [] { return YarvGame::UIManager::GetInst() ? YarvGame::UIManager::UICamera() : nullptr; });
}
