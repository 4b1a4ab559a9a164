/*
 * Turns the downloaded JSON texts into typed tables and answers lookups on them. The product table
 * and the web config are process-wide: they parse into a local first and swap it in afterwards, so
 * a parse that throws leaves the old state in place. Version groups and server lists are ordinary
 * objects filled in their constructors, and their lookups return pointers into their own vectors.
 * The package table is walked by hand, because the key found in an entry decides how its value is
 * used. The last block gives scripts access to the web config.
 */
#include "startup/steps/WebConfigFiles.h"

#include <string>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "startup/steps/ConfigJson.h"
#include "startup/steps/StartUpUtility.h"

namespace YarvGame::StartUp {

using ConfigJson::Read;
using engine::Log;

namespace Version {

YARV_CONFIG_RECORD(WebServerUrl, "WebServerUrl", urls)

}  // namespace Version

// ---- package table ----

std::vector<PackageConfig::Group> PackageConfig::Load(const std::vector<Json::JsonNode>& objects) {
    std::vector<Group> groups;
    groups.reserve(objects.size());
    for (const Json::JsonNode& object : objects) {
        ConfigJson::RequireObject(object, "PackageConfig.Group");
        Group group;
        // An entry holding both function keys keeps the one visited last, since the second
        // assignment overwrites the first. Keys other than these and "ids" are passed over.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string& key = it.key();
            if (key == COMMON_ID_KEY) {
                if (!it->is_array()) throw Json::JsonException("PackageConfig: \"ids\" is not an array");
                // Repeated ids collapse in the set. An empty array still yields a set, which
                // matches no package, just like an entry without "ids".
                std::set<std::string> packages;
                for (const auto& id : *it) {
                    if (!id.is_string()) throw Json::JsonException("PackageConfig: an entry of \"ids\" is not a text");
                    packages.insert(id.get<std::string>());
                }
                group.packages = std::move(packages);
            } else if (MatchKeys(key)) {
                group.funcKey = key;
                // A text is taken without its quotes, which dump() would add. Other values are
                // kept as JSON text, so the number 12 becomes "12".
                group.funcValue = it->is_string() ? it->get<std::string>() : it->dump();
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// ---- product table ----

ProductConfig& ProductConfig::Instance() {
    static ProductConfig table;
    return table;
}

bool ProductConfig::Load(const std::vector<uint8_t>& bytes) {
    // The view borrows the vector's memory without a copy, which is enough because parsing
    // finishes before this call returns.
    return Load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The result is true whenever the call returns; failure reaches the caller as an exception. The
// flag is raised last, so a failed parse leaves it as it was too.
bool ProductConfig::Load(std::string_view text) {
    auto parsed = Json::JsonManager::Deserialize<std::map<std::string, std::string>>(text);
    table_ = std::move(parsed);
    hasSeverConfig = true;
    return true;
}

std::string ProductConfig::GetProductId(const std::string& itemLocalId) const {
    auto found = table_.find(itemLocalId);
    // The end check comes first, so the iterator is not dereferenced for an unmapped id. With
    // {"a": "", "b": "x"}, "a" gives "a", "b" gives "x" and "c" gives "c".
    return found == table_.end() || found->second.empty() ? itemLocalId : found->second;
}

void ProductConfig::Reset() {
    Instance().Clear();
    hasSeverConfig = false;
}

// ---- version groups ----

YARV_CONFIG_RECORD(GroupConfig::Channel, "GroupConfig.Channel", id, urls)

YARV_CONFIG_RECORD(GroupConfig::Group, "GroupConfig.Group", id, name, version, group, channels)

bool GroupConfig::Group::HasChannel(const std::string& channelID) const {
    for (const Channel& channel : channels)
        if (channel.id == channelID) return true;
    return false;
}

GroupConfig::GroupConfig(std::string_view bytes) : groups_(Json::JsonManager::Deserialize<std::vector<Group>>(bytes)) {}

// A whitelist over the whole name: separators, spaces, percent signs and an empty name fail. Dots
// inside a longer name pass, so "v1.2" is accepted.
bool GroupConfig::IsSafeGroupName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Plain ranges do not depend on the locale, and the bytes of non-ASCII UTF-8 text fall
        // outside them whether char is signed or not.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

const GroupConfig::Group* GroupConfig::FindGroup(const std::string& version, const std::string& channel) const {
    for (const Group& group : groups_) {
        // Asking for "1.2.0" skips a group at "1.1.9" and keeps one at "1.2.0" or "1.3.0". The
        // comparison runs before the channel test, so a malformed version raises even in a group
        // that does not serve the channel.
        if (StartUpUtility::VersionCompare(version, group.version, 3) > 0 || !group.HasChannel(channel)) continue;
        // Tested last, so the warning appears just for a group that would otherwise have been
        // chosen. The search then goes on to later groups.
        if (!IsSafeGroupName(group.group)) {
            Log::Warning("[GroupConfig]分组目录名不安全，跳过：" + group.group);
            continue;
        }
        // The pointer refers to an element of groups_ and is valid no longer than this
        // GroupConfig.
        return &group;
    }
    return nullptr;
}

// ---- server list ----

YARV_CONFIG_RECORD(Game, "Game", id, name, state, logins, urls)

YARV_CONFIG_RECORD(ServerListConfig, "ServerListConfig", logins, games, specifyLogins)

ServerListConfig::ServerListConfig(std::string_view bytes)
    : ServerListConfig(Json::JsonManager::Deserialize<ServerListConfig>(bytes)) {}

// With duplicate ids the first entry in file order wins. The result points into the public games
// vector, so changing that vector can invalidate it.
const Game* ServerListConfig::GetServerConfig(int32_t id) const {
    for (const Game& game : games)
        if (game.id == id) return &game;
    return nullptr;
}

// Both checks throw before specifyLogins is touched, so a refused call keeps the earlier choice.
void ServerListConfig::SetLoginServer(int32_t id) {
    if (!IsInternalLoginMode())
        throw engine::InvalidOperationException("[SetLoginServerId]在统一login服模式的设置下，不需要指定login服务器");
    const Game* game = GetServerConfig(id);
    if (!game) throw engine::ArgumentException("[SetLoginServerId]设置的登录服id不在server_list.json里");
    // A zone without logins copies an empty optional, which makes GetLoginUrls fall back to the
    // unified list, itself null or empty in this mode.
    specifyLogins = game->logins;
    std::string joined;
    if (game->logins)
        for (size_t i = 0; i < game->logins->size(); ++i) joined += (i ? ";" : "") + (*game->logins)[i];
    Log::Info("[SetLoginServerId]设置登录服为:[" + game->name + "],ip:[" + joined + "]");
}

ServerState ServerListConfig::GetServerState(int32_t id) const {
    const Game* game = GetServerConfig(id);
    // An unknown zone gives the same NONE as a zone whose state was left at its default; use
    // GetServerConfig to tell them apart.
    return game ? game->state : ServerState::NONE;
}

std::string ServerListConfig::GetServerNameByID(int32_t id) const {
    const Game* game = GetServerConfig(id);
    return game ? game->name : "Error";
}

// ---- web config ----

std::shared_ptr<WebConfig> WebConfig::instance;

YARV_CONFIG_RECORD(WebConfig::Channel, "WebConfig.Channel", sdk_id, channel_id, pay_callback_url)

YARV_CONFIG_RECORD(WebConfig, "WebConfig", version_min, version_max, patch_url, patch_urls, config_type, languages,
                   channels, exception_switch, auto_download_ab, download_ab_v2, download_config_type,
                   client_version_urls, battle_error_upload_ip, battle_error_upload_port, battle_replay_ip)

std::shared_ptr<WebConfig> WebConfig::Instance() {
    // Callers get a shared pointer, so one that keeps it goes on using that config after
    // InitInstance or Reset has replaced or dropped it.
    if (!instance) {
        Log::Warning("[WebConfig]not initialize");
        instance = std::make_shared<WebConfig>();
    }
    return instance;
}

WebConfig WebConfig::Parse(std::string_view text) { return Json::JsonManager::Deserialize<WebConfig>(text); }

bool WebConfig::Init(const std::string& filePath) {
    auto bytes = engine::Files::ReadAllBytes(filePath);
    return InitInstance(std::string(bytes.begin(), bytes.end()));
}

bool WebConfig::InitInstance(const std::string& text) {
    // Parsing precedes both assignments, so after a parse error jsonFile and the instance still
    // belong together.
    auto parsed = std::make_shared<WebConfig>(Parse(text));
    jsonFile = text;
    instance = std::move(parsed);
    return true;
}

std::optional<std::string> WebConfig::VersionMin() {
    // The error is just logged and the value is returned as it is, so callers must handle null and
    // "". Before Init this reads the default config, whose version_min is null.
    auto value = Instance()->version_min;
    if (!value || value->empty())
        Log::Error("WebConfig中没有配置version_min字段:" + value.value_or("") + ",请检查配置");
    return value;
}

std::optional<std::string> WebConfig::VersionMax() {
    auto value = Instance()->version_max;
    if (!value || value->empty())
        Log::Error("WebConfig中没有配置version_max字段:" + value.value_or("") + ",请检查配置");
    return value;
}

std::string WebConfig::GetPatchServerUrl() const {
    if (!patch_url || patch_url->empty())
        throw engine::InvalidOperationException("[ServerListConfig]没有配置patch_url");
    return *patch_url;
}

std::optional<std::vector<std::string>> WebConfig::GetPatchServerUrls() const {
    // An empty list counts as absent. With patch_urls [] and patch_url "u" the result is ["u"].
    if (patch_urls && !patch_urls->empty()) return patch_urls;
    Log::Info("[ServerListConfig]没有配置patch_urls,返回patch_url");
    // GetPatchServerUrl throws when patch_url is missing too; here that becomes a logged empty
    // result instead of reaching the caller.
    try {
        return std::vector<std::string>{GetPatchServerUrl()};
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return std::nullopt;
    }
}

void WebConfig::Reset() {
    instance.reset();
    jsonFile.clear();
}

}  // namespace YarvGame::StartUp

YARV_LUA_PUBLISH(WebConfig) {
    using YarvGame::StartUp::WebConfig;
    engine::LuaClass<WebConfig::Channel>("YarvGame.StartUp.WebConfig.Channel")
        .Constructor<>()
        .Field("sdk_id", &WebConfig::Channel::sdk_id)
        .Field("channel_id", &WebConfig::Channel::channel_id)
        .Field("pay_callback_url", &WebConfig::Channel::pay_callback_url);
    // The static properties are given as lambdas, which fetch the current instance or text when
    // called rather than holding one from publishing time. Parse and Reset are not offered to
    // scripts.
    engine::LuaClass<WebConfig>("YarvGame.StartUp.WebConfig")
        .Constructor<>()
        .Field("version_min", &WebConfig::version_min)
        .Field("version_max", &WebConfig::version_max)
        .Field("patch_url", &WebConfig::patch_url)
        .Field("patch_urls", &WebConfig::patch_urls)
        .Field("config_type", &WebConfig::config_type)
        .Field("languages", &WebConfig::languages)
        .Field("channels", &WebConfig::channels)
        .Field("exception_switch", &WebConfig::exception_switch)
        .Field("auto_download_ab", &WebConfig::auto_download_ab)
        .Field("download_ab_v2", &WebConfig::download_ab_v2)
        .Field("download_config_type", &WebConfig::download_config_type)
        .Field("client_version_urls", &WebConfig::client_version_urls)
        .Field("battle_error_upload_ip", &WebConfig::battle_error_upload_ip)
        .Field("battle_error_upload_port", &WebConfig::battle_error_upload_port)
        .Field("battle_replay_ip", &WebConfig::battle_replay_ip)
        .Static("Init", &WebConfig::Init)
        .Static("InitInstance", &WebConfig::InitInstance)
        .Method("GetPatchServerUrl", &WebConfig::GetPatchServerUrl)
        .Method("GetPatchServerUrls", &WebConfig::GetPatchServerUrls)
        .StaticProperty("VersionMin", [] { return WebConfig::VersionMin(); })
        .StaticProperty("VersionMax", [] { return WebConfig::VersionMax(); })
        .StaticProperty("Instance", [] { return WebConfig::Instance(); })
        .StaticProperty("jsonFile", [] { return WebConfig::jsonFile; });
}
