#pragma once
// The web configuration files that step 3 downloads, and the classes that hold them: the packaged list
// of web server addresses, the package table with the product table it points to, the version groups,
// the per-group server list and web config. Every file is UTF-8 JSON read through the JSON facade: a
// missing or null key leaves its field at the default, unknown keys are ignored, and a document that
// does not parse (or has the wrong shape) raises the facade's error to whoever loaded it.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/JsonManager.h"

namespace YarvGame::StartUp {

namespace Version {

// "web_server_url.json" of the package: base URLs of the web configuration server, each ending with "/".
struct WebServerUrl {
    std::optional<std::vector<std::string>> urls;
};
void from_json(const Json::JsonNode& j, WebServerUrl& value);

}  // namespace Version

// "package_config.json": per package key, a function key ("surl" or "sub_channel") with its value.
class PackageConfig {
public:
    static constexpr const char* COMMON_ID_KEY = "ids";
    static constexpr const char* PRODUCT_URL_KEY = "surl";
    static constexpr const char* SUB_CHANNEL_KEY = "sub_channel";

    struct Group {
        // None when the entry had no "ids": it then matches no package.
        std::optional<std::set<std::string>> packages;
        std::string funcKey;
        std::string funcValue;

        bool HasPackage(const std::string& package) const { return packages && packages->contains(package); }
    };

    // One group per object, in file order. Raises JsonException for an element that is no object or an
    // "ids" that is no array of texts.
    static std::vector<Group> Load(const std::vector<Json::JsonNode>& objects);
    static bool MatchKeys(const std::string& key) { return key == PRODUCT_URL_KEY || key == SUB_CHANNEL_KEY; }
};

// The product table: local item id to the platform's product id.
class ProductConfig {
public:
    static ProductConfig& Instance();
    // The table is replaced only once the new one has parsed; a parse error is raised and the old table stays.
    bool Load(const std::vector<uint8_t>& bytes);
    bool Load(std::string_view text);
    void Clear() { table_.clear(); }
    // The mapped id, or `itemLocalId` itself when it is unmapped or mapped to "".
    std::string GetProductId(const std::string& itemLocalId) const;

    // A product table was loaded (set false by step 3 when no package entry names one).
    static inline bool hasSeverConfig = false;

    // Forgets the table and the flag (teardown, tests).
    static void Reset();

private:
    std::map<std::string, std::string> table_;
};

// "group.json": the version groups in file order.
class GroupConfig {
public:
    struct Channel {
        std::string id;  // channel number as decimal text
        std::vector<std::string> urls;
    };
    struct Group {
        int32_t id = 0;
        std::string name;
        std::string version;  // highest resource version served, dotted
        std::string group;    // folder on the web configuration server
        std::vector<Channel> channels;

        bool HasChannel(const std::string& channelID) const;
    };

    // Raises the JSON facade's error when the bytes are no array of groups.
    explicit GroupConfig(std::string_view bytes);

    // The first group, in file order, whose version is not below `version` over three parts and that
    // serves `channel`. A group whose folder is not one safe path segment never matches (its folder
    // becomes URL paths and a folder under the data root). Raises FormatException for a version part
    // that is not a number.
    const Group* FindGroup(const std::string& version, const std::string& channel) const;
    const std::vector<Group>& Groups() const { return groups_; }

    // One path segment of [A-Za-z0-9_.-], not "." or "..".
    static bool IsSafeGroupName(std::string_view name);

private:
    std::vector<Group> groups_;
};

enum class ServerState : int32_t { NONE = 0, NEW = 1, BURST = 2, HOT = 3, MAINTAIN = 4, HIDE = 5 };

// A game server (zone) of the server list.
struct Game {
    int32_t id = 0;
    std::string name;
    ServerState state = ServerState::NONE;
    std::optional<std::vector<std::string>> logins;
    std::optional<std::vector<std::string>> urls;
};

// Per-group "server_list.json".
class ServerListConfig {
public:
    ServerListConfig() = default;
    // Raises the JSON facade's error when the bytes are no server-list object.
    explicit ServerListConfig(std::string_view bytes);

    // No unified login servers: every zone names its own.
    bool IsInternalLoginMode() const { return !logins || logins->empty(); }
    const std::vector<Game>& GetServerList() const { return games; }
    const Game* GetServerConfig(int32_t id) const;
    // specifyLogins once a login server was chosen, else the unified ones.
    std::optional<std::vector<std::string>> GetLoginUrls() const { return specifyLogins ? specifyLogins : logins; }
    // Raises InvalidOperationException in unified mode and ArgumentException for an unknown zone.
    void SetLoginServer(int32_t id);
    ServerState GetServerState(int32_t id) const;
    std::string GetServerNameByID(int32_t id) const;

    std::optional<std::vector<std::string>> logins;
    std::vector<Game> games;
    std::optional<std::vector<std::string>> specifyLogins;
};

// Per-group "web_config.json". A fresh object holds the defaults a missing key leaves.
class WebConfig {
public:
    struct Channel {
        int32_t sdk_id = 0;
        int32_t channel_id = 0;
        std::string pay_callback_url;
    };

    // The parsed config; before any a default one, made once with the warning "[WebConfig]not initialize".
    static std::shared_ptr<WebConfig> Instance();
    // Read the file's (or the given) text, keep it in jsonFile and make its config the instance. A parse
    // error is raised and the previous instance stays.
    static bool Init(const std::string& filePath);
    static bool InitInstance(const std::string& text);
    // Raises the JSON facade's error when the text is no web-config object.
    static WebConfig Parse(std::string_view text);

    // version_min / version_max of the instance; null or empty ones are logged as errors first.
    static std::optional<std::string> VersionMin();
    static std::optional<std::string> VersionMax();

    // patch_url; raises InvalidOperationException when it is null or empty.
    std::string GetPatchServerUrl() const;
    // patch_urls when it has an element, else a list of patch_url alone, else none (both logged).
    std::optional<std::vector<std::string>> GetPatchServerUrls() const;

    std::optional<std::string> version_min;
    std::optional<std::string> version_max;
    std::optional<std::string> patch_url;
    std::optional<std::vector<std::string>> patch_urls;
    std::string config_type = "main";
    std::vector<std::string> languages{"Chinese"};
    std::vector<Channel> channels;
    int32_t exception_switch = 0;
    int32_t auto_download_ab = 0;
    int32_t download_ab_v2 = 0;
    int32_t download_config_type = 0;
    std::optional<std::vector<std::string>> client_version_urls;
    // Hosts of development servers are deployment settings: none is built in.
    std::string battle_error_upload_ip;
    int32_t battle_error_upload_port = 22;
    std::string battle_replay_ip;

    static inline std::string jsonFile;

    // Forgets the instance and the kept text (teardown, tests).
    static void Reset();

private:
    static std::shared_ptr<WebConfig> instance;
};

void from_json(const Json::JsonNode& j, GroupConfig::Channel& value);
void from_json(const Json::JsonNode& j, GroupConfig::Group& value);
void from_json(const Json::JsonNode& j, Game& value);
void from_json(const Json::JsonNode& j, ServerListConfig& value);
void from_json(const Json::JsonNode& j, WebConfig::Channel& value);
void from_json(const Json::JsonNode& j, WebConfig& value);

}  // namespace YarvGame::StartUp
