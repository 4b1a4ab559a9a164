/*
 * Builds analytics events and hands them to ThinkingBridging. Funnel stages go through
 * LogActivation, which adds the channel ids, and then SSTD_Activation, which adds the stage, the
 * stage before it and the time between them. The previous stage and its time are static and shared
 * by all callers, so the order of calls decides what is reported. LogEvent is the entry by name:
 * it sends "Activation" down the same funnel path and everything else straight to tracking. A
 * stored preference, cached in m_activationFinished, silences the funnel but not the other events.
 */
#include "startup/statistics/YarvStatistics.h"

#include <exception>
#include <string>

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "foundation/client/Client.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "platform/analytics/ThinkingBridging.h"

namespace YarvGame::StartUp {

using Platform::AnalyticsProperties;
using Platform::ThinkingBridging;
using Prefs = Resource::YarvPlayerPrefs;

// These texts are sent as "intro" and "last_intro", so editing one changes the reported data. A
// stage missing here is still sent, with kUnknownIntro as its text.
const std::map<StatisticsEvents, std::string> YarvStatistics::_events = {
    {StatisticsEvents::DC_INIT_START, "初始化开始"},
    {StatisticsEvents::DC_BUGLY_INIT, "Bugly初始化调用"},
    {StatisticsEvents::DC_GAME_INIT_START, "游戏初始化开始"},
    {StatisticsEvents::DC_GAME_INIT_FINISH, "游戏初始化完成"},
    {StatisticsEvents::DC_STEP1_SHOW_LOGO_START, "显示LOGO开始"},
    {StatisticsEvents::DC_STEP1_SHOW_LOGO_END, "显示LOGO结束"},
    {StatisticsEvents::DC_LOADINGPAGE_INIT, "显示资源更新界面"},
    {StatisticsEvents::DC_STEP2_LANGUAGE_SYSTEM1_START, "多语言系统第一步初始化开始"},
    {StatisticsEvents::DC_STEP2_LANGUAGE_SYSTEM1_END, "多语言系统第一步初始化结束"},
    {StatisticsEvents::DC_STEP3_LOCATION_UPDATE_START, "区组定位和版本更新开始"},
    {StatisticsEvents::DC_STEP3_ULO_CHECK_VERSION_FINISH, "UloSDK检查版本完成"},
    {StatisticsEvents::DC_STEP3_ULO_CHECK_INIT_FINISH, "UloSDK检查初始化完成"},
    {StatisticsEvents::DC_STEP3_ULO_GET_NOTICE_FINISH, "UloSDK获取公告完成"},
    {StatisticsEvents::DC_STEP3_ULO_PRODUCT_CONFIG_FINISH, "UloSDK获取商品配置完成"},
    {StatisticsEvents::DC_STEP3_ULO_DOWNLOAD_CLIENT_VERSION_FINISH, "UloSDK下载client_version完成"},
    {StatisticsEvents::DC_STEP3_CHECK_VERSION_FINISH, "检查版本完成"},
    {StatisticsEvents::DC_STEP3_LOAD_WEB_SERVER_URL_FINISH, "获取WebServerUrl完成"},
    {StatisticsEvents::DC_STEP3_CONNECT_WEB_SERVER_FINISH, "检查网络联通完成"},
    {StatisticsEvents::DC_STEP3_DOWNLOAD_PACKAGE_CONFIG_FINISH, "下载package_config.json完成"},
    {StatisticsEvents::DC_STEP3_DOWNLOAD_GROUP_CONFIG_FINISH, "下载group.json完成"},
    {StatisticsEvents::DC_STEP3_DOWNLOAD_NOTICE_CONFIG_FINISH, "下载公告完成"},
    {StatisticsEvents::DC_STEP3_DOWNLOAD_SERVER_LIST_FINISH, "下载区服列表完成"},
    {StatisticsEvents::DC_STEP3_DOWNLOAD_WEB_CONFIG_FINISH, "下载web_config.json完成"},
    {StatisticsEvents::DC_STEP3_DOWNLOAD_OTHER_CONFIG_FINISH, "下载其它配置文件完成"},
    {StatisticsEvents::DC_STEP3_CHECK_BUNDLE_UPDATE_FINISH, "检查强更和更新client_verion完成"},
    {StatisticsEvents::DC_STEP3_LOCATION_UPDATE_END, "区组定位和版本更新结束"},
    {StatisticsEvents::DC_STEP4_RESOURCE_SYSTEM_START, "资源管理系统启动"},
    {StatisticsEvents::DC_STEP4_RESOURCE_SYSTEM_END, "资源管理系统启动完成"},
    {StatisticsEvents::DC_DOWNLOAD_REQUEST, "下载请求"},
    {StatisticsEvents::DC_STEP5_ASSET_UPDATE_SYSTEM_START, "资源更新系统启动"},
    {StatisticsEvents::DC_STEP5_ASSET_UPDATE_PATCH_SIZE, "资源更新补丁大小"},
    {StatisticsEvents::DC_STEP5_ASSET_UPDATE_FINISH, "资源更新完成"},
    {StatisticsEvents::DC_STEP5_ASSET_PRELOAD_FINISH, "资源预加载完成"},
    {StatisticsEvents::DC_STEP5_ASSET_UPDATE_SYSTEM_END, "资源更新系统启动完成"},
    {StatisticsEvents::DC_DOWNLOAD_FINISH, "下载完成"},
    {StatisticsEvents::DC_RESOURCE_INIT, "初始资源映射"},
    {StatisticsEvents::DC_STEP6_LANGUAGE_SYSTEM2_START, "多语言系统第二步初始化开始"},
    {StatisticsEvents::DC_STEP6_LANGUAGE_SYSTEM2_END, "多语言系统第二步初始化结束"},
    {StatisticsEvents::DC_STEP7_LOGIN_PREPARE, "登录步骤准备阶段"},
    {StatisticsEvents::DC_STEP7_PRELOAD_OK, "登录步骤准备阶段-预加载完成"},
    {StatisticsEvents::DC_STEP7_GAME_MANAGER_INIT_START, "登录步骤准备阶段-GameManager初始化开始"},
    {StatisticsEvents::DC_STEP7_WARMUP_START, "shader warmup开始"},
    {StatisticsEvents::DC_STEP7_WARMUP_END, "shader warmup结束"},
    {StatisticsEvents::DC_STEP7_GAME_MANAGER_INIT_END, "登录步骤准备阶段-GameManager初始化结束"},
    {StatisticsEvents::DC_STEP7_LUA_PRELOAD_CUSTOM_START, "登录步骤准备阶段-Lua自定义预加载开始"},
    {StatisticsEvents::DC_STEP7_LUA_PRELOAD_CUSTOM_END, "登录步骤准备阶段-Lua自定义预加载结束"},
    {StatisticsEvents::DC_STEP7_INIT_LOGIN_UI_START, "登录步骤准备阶段-准备显示登录UI"},
    {StatisticsEvents::DC_STEP7_INIT_LOGIN_UI_END, "登录步骤准备阶段-显示登录UI"},
    {StatisticsEvents::DC_MAINPAGE, "主界面显示"},
    {StatisticsEvents::DC_STEP7_LOGIN_START, "登录步骤开始"},
    {StatisticsEvents::DC_INPUT_USER_NAME_PASSWORD_FINISH, "账号输入完成（登录框调用）"},
    {StatisticsEvents::DC_NOTICE_POP, "游戏公告弹出"},
    {StatisticsEvents::DC_NOTICE_POP_CLOSE, "游戏公告关闭"},
    {StatisticsEvents::DC_ULO_SELECT_ZONE_FINISH, "ULOSDK区服选择完成"},
    {StatisticsEvents::DC_SELECT_ZONE_FINISH, "区服选择完成"},
    {StatisticsEvents::DC_ACCOUNT_LOGIN_FINISH, "账号登录完成"},
    {StatisticsEvents::DC_GAME_LOGIN_FINISH, "游戏服登录完成"},
    {StatisticsEvents::DC_SERVER_LOGIN, "进入游戏按钮点击"},
    {StatisticsEvents::DC_STEP7_ENTER_GAME_WITHOUT_ROLE, "服务响应进入游戏-无角色"},
    {StatisticsEvents::DC_STEP7_ENTER_GAME_WITH_ROLE, "服务响应进入游戏-有角色（激活）"},
    {StatisticsEvents::DC_STEP7_LOGIN_FINISH, "登录流程完成"},
    {StatisticsEvents::DC_CLEAR_CACHE_CLICK, "点击清理缓存"},
    {StatisticsEvents::DC_CLEAR_CACHE_FINISH, "清理缓存完成"},
};

namespace {

// As a dictionary's Add: a key already there is an error, and nothing is added.
void AddNew(AnalyticsProperties& args, const char* key, int32_t value) {
    // Overwriting would silently replace a caller's value. The exception ends in LogActivation's
    // catch, so properties that already hold "base_channel_id" or "full_channel_id" cost the whole
    // event.
    if (args.contains(key))
        throw engine::ArgumentException(std::string("An item with the same key has already been added. Key: ") + key);
    args[key] = value;
}

// Dumping a JSON string would keep its quotes and break the integer parse, so strings are taken
// out as they are. The number 100010 and the string "100010" both give 100010.
std::string EventIdText(const AnalyticsProperties& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

std::string YarvStatistics::GetEventIntroduce(StatisticsEvents eventEnum) {
    auto found = _events.find(eventEnum);
    return found == _events.end() ? kUnknownIntro : found->second;
}

bool YarvStatistics::IsActivationFinshed() { return Prefs::GetInt(ACTIVATION_FINISH_KEY, 0) == 1; }

// Writes the preference only and leaves m_activationFinished alone, so the funnel goes on
// reporting until one of the two stages that read the flag again.
void YarvStatistics::SetActivationFinish() {
    // Untracked: a cache clear must not bring the funnel back.
    if (!IsActivationFinshed()) Prefs::SetInt(ACTIVATION_FINISH_KEY, 1, true);
}

void YarvStatistics::LogActivation(StatisticsEvents eventEnum, AnalyticsProperties args) {
    // Once true, the cached flag is not read again until Reset. At other stages the preference is
    // not consulted, so a flag stored midway does not cut off the stages in between.
    if (!m_activationFinished &&
        (eventEnum == StatisticsEvents::DC_INIT_START || eventEnum == StatisticsEvents::DC_LOADINGPAGE_INIT))
        m_activationFinished = IsActivationFinshed();
    try {
        // Null becomes an empty object first, as the next check would otherwise refuse the default
        // argument.
        if (args.is_null()) args = AnalyticsProperties::object();
        if (!args.is_object()) throw engine::ArgumentException("LogActivation: the properties are not a map");
        // `args` is this call's own copy, so the additions do not show in the caller's properties.
        AddNew(args, "base_channel_id", Client::BaseChannel());
        AddNew(args, "full_channel_id", Client::Channel());
        SSTD_Activation(eventEnum, args);
    } catch (const std::exception& e) {
        engine::Log::Error(engine::Format("LogActivation Exception:{0}", engine::DescribeException(e)));
    }
}

void YarvStatistics::SSTD_Activation(StatisticsEvents eventEnum, AnalyticsProperties& args) {
    // Returns before the last stage and time are touched, so a silenced funnel leaves both
    // unchanged.
    if (m_activationFinished) return;
    // The caller's own "id" and "intro" win, whereas the "last_" fields and "cost_mills" below are
    // always overwritten.
    if (!args.contains("id")) args["id"] = static_cast<int32_t>(eventEnum);
    if (!args.contains("intro")) args["intro"] = GetEventIntroduce(eventEnum);
    // Still UNKNOWN for the first event of a process; that stage has no entry in the table, so
    // "last_intro" becomes kUnknownIntro.
    args["last_id"] = static_cast<int32_t>(lastEventEnum);
    args["last_intro"] = GetEventIntroduce(lastEventEnum);
    const double now = engine::Time::realtimeSinceStartup() * 1000.0;
    // Zero means that no event has gone out yet, which gives a cost of 0. Otherwise it is the gap
    // in milliseconds: a last event at 2000 and now at 3500 give 1500.
    args["cost_mills"] = lastEventTime == 0 ? 0.0 : now - lastEventTime;
    ThinkingBridging::CallTrack(kEventName, args);
    // Updated only after the call: if tracking throws, the next event still refers to the last
    // stage that got through. The clock is read again so that time spent in the call is not
    // charged to the next stage.
    lastEventEnum = eventEnum;
    lastEventTime = engine::Time::realtimeSinceStartup() * 1000.0;
}

// The match is on "Activation" exactly; kEventName itself, "GameActivation", would be tracked as
// an ordinary event.
void YarvStatistics::LogEvent(const std::string& eventName, AnalyticsProperties args) {
    if (eventName == "Activation") {
        int32_t id = static_cast<int32_t>(StatisticsEvents::COMMON);
        if (args.is_object() && args.contains("event_id")) {
            const std::string text = EventIdText(args["event_id"]);
            try {
                // When the parse throws, the assignment never happens and `id` keeps COMMON, so
                // the event is sent all the same after the warning.
                id = engine::ParseInt32(text);
            } catch (const std::exception& e) {
                engine::Log::Warning(
                    engine::Format("LogEvent origin event_id:{0} ,parse StatisticsEvents Exception:{1}", text,
                                   engine::DescribeException(e)));
            }
        }
        // "event_id" stays in the properties and is sent beside the "id" derived from it. A number
        // that is not in the table passes too, with the unknown text as its intro.
        LogActivation(static_cast<StatisticsEvents>(id), std::move(args));
        return;
    }
    try {
        // Only null is replaced here; no channel ids or stage fields are added, and the funnel's
        // last stage and time do not move.
        ThinkingBridging::CallTrack(eventName, args.is_null() ? AnalyticsProperties::object() : args);
    } catch (const std::exception& e) {
        engine::Log::Error(engine::Format("LogEvent Exception:{0}", engine::DescribeException(e)));
    }
}

// Clears the in-memory state only. The stored preference stays, so the next DC_INIT_START or
// DC_LOADINGPAGE_INIT can silence the funnel again.
void YarvStatistics::Reset() {
    m_activationFinished = false;
    lastEventEnum = StatisticsEvents::UNKNOWN;
    lastEventTime = 0;
}

}  // namespace YarvGame::StartUp
