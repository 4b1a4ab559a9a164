/*
 * Turns the downloaded JSON into a record of switches and swaps it in whole. Both Init forms end
 * in Parse, which fills a fresh record key by key through the ReadValue overloads, applies the
 * build rules and only then replaces the shared instance. A value of the wrong kind costs just its
 * own key, whereas text that does not parse or is not an object leaves the previous instance
 * standing. The swap destroys the former record, so a pointer from Instance must not be kept
 * across Init or Reset.
 */
#include "foundation/config/DebugConfig.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame {

std::string DebugConfig::jsonFile;
std::unique_ptr<DebugConfig> DebugConfig::_instance;

namespace {

// The file comes from the server, where a switch is sometimes written 0/1 and a count 20.0: those read
// as meant. A value that still does not fit its key is refused by the key alone.
const char* ReadValue(const Json::JsonNode& v, bool& out) {
    if (v.is_boolean()) {
        out = v.get<bool>();
        return nullptr;
    }
    // Compared as a double, so 1 and 1.0 both read as true, while 2 or 0.5 is refused.
    if (v.is_number() && (v.get<double>() == 0 || v.get<double>() == 1)) {
        out = v.get<double>() == 1;
        return nullptr;
    }
    return "a boolean (or 0/1) is expected";
}

const char* ReadValue(const Json::JsonNode& v, int& out) {
    if (!v.is_number()) return "an integer is expected";
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned: 18446744073709551615 read as int64_t would
        // become -1 and pass for an int in range.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                   : (v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                      v.get<int64_t>() > std::numeric_limits<int>::max()))
            return "out of range";
        out = static_cast<int>(v.get<int64_t>());
        return nullptr;
    }
    const double d = v.get<double>();
    // 20.0 equals its truncation and goes on to become 20; 20.5 does not and is refused.
    if (d != std::trunc(d)) return "an integer is expected";
    // Has to come before the cast, because converting a double outside the range of int is
    // undefined behaviour.
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return "out of range";
    out = static_cast<int>(d);
    return nullptr;
}

const char* ReadValue(const Json::JsonNode& v, std::string& out) {
    if (!v.is_string()) return "a text is expected";
    out = v.get<std::string>();
    return nullptr;
}

template <typename T>
void ReadKey(const Json::JsonNode& doc, const char* key, T& member) {
    auto it = doc.find(key);
    // A null value counts as a missing key: the default stays and nothing is logged.
    if (it == doc.end() || it->is_null()) return;
    // ReadValue returns null on success and the reason otherwise. It writes the member only on
    // success, so a refused value leaves the default untouched.
    if (const char* why = ReadValue(*it, member))
        engine::Log::Error(fmt::format("[DebugConfig]{}: {}, the default is kept (value {})", key, why, it->dump()));
}

}  // namespace

bool DebugConfig::Parse(std::string_view data) {
    try {
        const Json::JsonNode doc = Json::JsonManager::ParseNode(data);
        if (!doc.is_object())
            throw Json::JsonException(std::string("DebugConfig: a JSON object is expected, not ") + doc.type_name());
        // Filled apart from _instance, so an exception on the way discards this record and leaves
        // the current one in place.
        auto record = std::make_unique<DebugConfig>();
        ReadKey(doc, "log_view_flag", record->log_view_flag);
        ReadKey(doc, "show_log_view_year_before", record->show_log_view_year_before);
        ReadKey(doc, "gm_view_flag", record->gm_view_flag);
        ReadKey(doc, "pay_debug_flag", record->pay_debug_flag);
        ReadKey(doc, "pay_debug_flag_value", record->pay_debug_flag_value);
        ReadKey(doc, "max_mb_download_silently", record->max_mb_download_silently);
        ReadKey(doc, "show_clear_cache_btn", record->show_clear_cache_btn);
        ReadKey(doc, "is_review_mode", record->is_review_mode);
        // Must come after the keys are read, since it overrides what the file asked for, and
        // before the record becomes visible to callers.
        record->ApplyBuildRules(kDeveloperSwitches);
        _instance = std::move(record);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(engine::DescribeException(e));
        return false;
    }
}

bool DebugConfig::Init(const std::vector<uint8_t>& data) {
    // The bytes are viewed in place and jsonFile is not touched, so it still shows the last text
    // given to the other form.
    return Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool DebugConfig::Init(const std::string& content) {
    // Stored before parsing, so jsonFile holds the new text even when Parse refuses it and the
    // older instance stays.
    jsonFile = content;
    return Parse(content);
}

DebugConfig* DebugConfig::Instance() {
    if (!_instance) engine::Log::Warning("[DebugConfig]not initialize");
    return _instance.get();
}

// Reads _instance directly to avoid the warning Instance would log. Before a successful Init the
// answer is false, although the field itself defaults to true.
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
