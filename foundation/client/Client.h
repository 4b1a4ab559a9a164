#pragma once
// Who this client is: resource versions, the channel number, the two small JSON files of the package,
// whether the developer-tool interface may be shown, and the zone and server addresses start-up
// chooses. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/wiring/Slot.h"

namespace YarvGame {

class Client {
public:
    using ConfigMap = nlohmann::ordered_json;  // a JSON object

    static constexpr const char* kPkgCustomCfgFile = "PkgCustomCfg.json";
    static constexpr const char* kDebugCfgFile = "DebugCfg.json";
    static constexpr const char* kGmMarkerFile = "/gm.tmp";

    // The platform SDK's channel and sub-channel ids (0 while empty).
    static inline engine::Slot<int()> sdkChannelId{"Client.sdkChannelId", "yarv_platform_sdk"};
    static inline engine::Slot<int()> sdkSubChannelId{"Client.sdkSubChannelId", "yarv_platform_sdk"};

    static inline std::string ReviewUI;
    static inline int groupSuffix = 0;
    static inline int ChannelToLocateGroup = 0;
    static inline int Zone = 0;
    static inline std::string ZoneName;
    static inline std::string LocatedGroupName;
    static inline int LoadingGroupID = 1;
    static inline std::optional<std::vector<std::string>> FileServerUrls;
    static inline std::optional<std::vector<std::string>> LoginUrls;
    static inline std::optional<std::vector<std::string>> GameUrls;

    static std::string Version();
    static std::string InstallVersion();

    // SDKType * 1,000,000 + SDK channel id * 1000 + sub-channel id; parts are not range-checked.
    static int BaseChannel();
    static int SDKChannel();
    static int SubChannel();
    static int Channel();
    static int ChannelToGetGoodsId();
    static int SDKType();
    static int SDKID();

    // Parsed on first use and kept; a file that cannot be read or parsed throws, and the next call
    // tries again. A file holding null gives no map: the JSON null, read by the getters as empty.
    static const ConfigMap& PkgCustomCfg();
    static const ConfigMap& DebugCfg();
    // The value as text parsed as a decimal 32-bit integer; 0 when absent or not an integer.
    static int GetPkgCustomConfigIntValue(const std::string& key);
    // The value, which must be a JSON string (engine::InvalidCastException otherwise); none when absent.
    static std::optional<std::string> GetPkgCustomConfigStringValue(const std::string& key);
    static int GetDebugConfigIntValue(const std::string& key);
    static std::optional<std::string> GetDebugConfigStringValue(const std::string& key);

    // The marker file (honoured only with developer switches), else "gm_view_flag" == 1; false when
    // "DebugCfg.json" gives no map.
    static bool IsShowGMUI();
    static bool IsShowGMUI(bool developerSwitches);

    // "Version[a.b.c.d.e],InstallVersion[...]" with at most five parts of each version.
    static std::string Tostring();

    // Forgets the two parsed files and the state the scripts set (tests, teardown).
    static void Reset();

private:
    static std::unique_ptr<ConfigMap> pkgCustomCfg;
    static std::unique_ptr<ConfigMap> dicDebugCfg;
};

// The installed package's information; on this platform it comes from the package identity.
struct PackageInfo {
    std::string packageName;
    std::string versionName;
    int versionCode = 0;
};

class AndroidNativeCode {
public:
    static int GetVersionCode();
    static PackageInfo GetPackageInfo();
};

}  // namespace YarvGame
