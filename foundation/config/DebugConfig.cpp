#include "foundation/config/DebugConfig.h"

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame {

YARV_JSON_RECORD(DebugConfig, log_view_flag, show_log_view_year_before, gm_view_flag, pay_debug_flag,
                 pay_debug_flag_value, max_mb_download_silently, show_clear_cache_btn, is_review_mode)

std::string DebugConfig::jsonFile;
std::unique_ptr<DebugConfig> DebugConfig::_instance;

bool DebugConfig::Parse(std::string_view data) {
    try {
        auto record = std::make_unique<DebugConfig>(Json::JsonManager::Deserialize<DebugConfig>(data));
        record->ApplyBuildRules(kDeveloperSwitches);
        _instance = std::move(record);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(engine::DescribeException(e));
        return false;
    }
}

bool DebugConfig::Init(const std::vector<uint8_t>& data) {
    return Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool DebugConfig::Init(const std::string& content) {
    jsonFile = content;
    return Parse(content);
}

DebugConfig* DebugConfig::Instance() {
    if (!_instance) engine::Log::Warning("[DebugConfig]not initialize");
    return _instance.get();
}

bool DebugConfig::ShowClearCacheBtn() { return _instance && _instance->show_clear_cache_btn; }

void DebugConfig::Reset() {
    _instance.reset();
    jsonFile.clear();
}

void DebugConfig::ApplyBuildRules(bool developerSwitches) {
    if (developerSwitches || !pay_debug_flag) return;
    engine::Log::Warning("[DebugConfig]pay_debug_flag ignored: this build has no developer switches");
    pay_debug_flag = false;
    pay_debug_flag_value = std::string(1, '1');  // not a literal assignment: GCC 12 warns falsely on that
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(DebugConfig) {
    using YarvGame::DebugConfig;
    engine::LuaClass<DebugConfig>("YarvGame.DebugConfig")
        .StaticProperty("Instance", [] { return DebugConfig::Instance(); })
        .Static("Init", [](const std::string& content) { return DebugConfig::Init(content); })
        .StaticProperty("ShowClearCacheBtn", [] { return DebugConfig::ShowClearCacheBtn(); })
        .StaticProperty("jsonFile", [] { return DebugConfig::jsonFile; })
        .Field("log_view_flag", &DebugConfig::log_view_flag)
        .Field("show_log_view_year_before", &DebugConfig::show_log_view_year_before)
        .Field("gm_view_flag", &DebugConfig::gm_view_flag)
        .Field("pay_debug_flag", &DebugConfig::pay_debug_flag)
        .Field("pay_debug_flag_value", &DebugConfig::pay_debug_flag_value)
        .Field("max_mb_download_silently", &DebugConfig::max_mb_download_silently)
        .Field("show_clear_cache_btn", &DebugConfig::show_clear_cache_btn)
        .Field("is_review_mode", &DebugConfig::is_review_mode);
}
