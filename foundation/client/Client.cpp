/*
 * Works out the client's identity from two cached JSON files, the SDK slots and the asset bundle
 * manager's versions, and publishes it to the scripts. A config getter goes through PkgCustomCfg()
 * or DebugCfg() to LoadOnce(), which parses the file on first use, then through IntValue() or
 * StringValue(), which differ in how strict they are. The channel numbers build on those getters.
 * Scripts also write the zone, group and address members directly, and Reset() drops both these
 * and the cached files.
 */
#include "foundation/client/Client.h"

#include "assets/bundle/AssetBundleFileManager.h"
#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/config/ConfigSource.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame {

// A null pointer means not loaded yet; a file that held null is a loaded document, so it is not
// read again.
std::unique_ptr<Client::ConfigMap> Client::pkgCustomCfg;
std::unique_ptr<Client::ConfigMap> Client::dicDebugCfg;

namespace {

using ConfigMap = Client::ConfigMap;

// The slot is filled only after parsing and the type check succeed, so an exception leaves it
// empty for the next call. The returned reference is valid until Reset() frees the document.
const ConfigMap& LoadOnce(std::unique_ptr<ConfigMap>& slot, const char* fileName) {
    if (!slot) {
        const std::string text = Config::ConfigSource::Get().LoadStreamingFile(fileName);
        ConfigMap doc;
        // Loading stays outside the try, so a failed read reaches the caller. The null result is
        // recognised by its message alone; doc then keeps its initial JSON null.
        try {
            doc = Json::JsonManager::ParseNode(text);
        } catch (const engine::Exception& e) {
            // A file holding null (or nothing) gives no map: kept as the JSON null, which every getter
            // reads as empty, rather than an error for every reader of the file.
            if (std::string_view(e.what()) != Json::JsonManager::kNullResultMessage) throw;
        }
        // An array or a bare number at the top level is refused here, before it can be cached.
        if (!doc.is_object() && !doc.is_null())
            throw Json::JsonException(std::string(fileName) + " is not a JSON object");
        slot = std::make_unique<ConfigMap>(std::move(doc));
    }
    return *slot;
}

// The value's text form as the scripts' runtime writes it: strings as they are, numbers in their
// shortest form (a real keeps its fraction), booleans as True/False.
std::string ValueText(const ConfigMap& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return engine::ToText(v.get<bool>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        std::string t = engine::ToText(d);
        // A real is never an integer here, even a whole one: 2.0 reads as 0.
        if (t.find_first_of(".E") == std::string::npos) t += ".0";
        return t;
    }
    return v.dump();
}

// Going through text lets 7 and "7" both read as 7, while 7.0 and true give 0. On a JSON null
// document find() returns end(), so the result is 0 as well.
int IntValue(const ConfigMap& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return 0;
    int32_t out = 0;
    return engine::TryParseInt32(ValueText(*it), out) ? out : 0;
}

// Stricter than IntValue(): a number under the key throws instead of being converted. Absent and
// null both give none, but an empty string is returned as a value.
std::optional<std::string> StringValue(const ConfigMap& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    if (it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw engine::InvalidCastException("Unable to cast value of \"" + key + "\" (" + it->type_name() +
                                           ") to string");
    return it->get<std::string>();
}

// Calling an empty slot throws, hence the test first.
int SdkValue(const engine::Slot<int()>& f) { return f ? f() : 0; }

// Cuts before the count-th dot. With count 5, "1.2.3.4.5.6" stops at the dot at index 9 and gives
// "1.2.3.4.5"; "1.2.3" runs out of dots and comes back whole.
std::string FirstParts(const std::string& version, int count) {
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = version.find('.', pos);
        if (pos == std::string::npos) return version;
        // Step past this dot, or the next find() would return it again. The last one is not
        // passed, so substr() leaves it out.
        if (i + 1 < count) ++pos;
    }
    return version.substr(0, pos);
}

}  // namespace

std::string Client::Version() { return AssetBundleModule::AssetBundleFileManager::GetClientVersion(); }

std::string Client::InstallVersion() { return AssetBundleModule::AssetBundleFileManager::GetInstallClientVersion(); }

// The product is taken in unsigned arithmetic because signed overflow is undefined behaviour; an
// oversized value wraps instead. An sdktype of 5000 gives 705032704, which is 5,000,000,000 less
// 2^32.
int Client::BaseChannel() { return static_cast<int>(static_cast<unsigned>(SDKType()) * 1000000u); }
int Client::SDKChannel() { return static_cast<int>(static_cast<unsigned>(SdkValue(sdkChannelId)) * 1000u); }
int Client::SubChannel() { return SdkValue(sdkSubChannelId); }

// SDK type 2, SDK channel 13 and sub-channel 4 give 2000000 + 13000 + 4 = 2013004. The sum is
// unsigned for the same reason as the products.
int Client::Channel() {
    return static_cast<int>(static_cast<unsigned>(BaseChannel()) + static_cast<unsigned>(SDKChannel()) +
                            static_cast<unsigned>(SubChannel()));
}

// With Channel() at 2013004 and a groupSuffix of 3 this is 2013304. The scripts set groupSuffix,
// so the result can change while the client runs.
int Client::ChannelToGetGoodsId() {
    return static_cast<int>(static_cast<unsigned>(Channel()) + static_cast<unsigned>(groupSuffix) * 100u);
}

int Client::SDKType() { return GetPkgCustomConfigIntValue("sdktype"); }
int Client::SDKID() { return GetPkgCustomConfigIntValue("sdkid"); }

const ConfigMap& Client::PkgCustomCfg() { return LoadOnce(pkgCustomCfg, kPkgCustomCfgFile); }
const ConfigMap& Client::DebugCfg() { return LoadOnce(dicDebugCfg, kDebugCfgFile); }

int Client::GetPkgCustomConfigIntValue(const std::string& key) { return IntValue(PkgCustomCfg(), key); }
std::optional<std::string> Client::GetPkgCustomConfigStringValue(const std::string& key) {
    return StringValue(PkgCustomCfg(), key);
}
int Client::GetDebugConfigIntValue(const std::string& key) { return IntValue(DebugCfg(), key); }
std::optional<std::string> Client::GetDebugConfigStringValue(const std::string& key) {
    return StringValue(DebugCfg(), key);
}

bool Client::IsShowGMUI() { return IsShowGMUI(kDeveloperSwitches); }

// The marker file is tested first: with developer switches it decides alone and DebugCfg.json is
// not read. Without them it is only reported, and the config flag still decides, so a debug config
// that cannot be loaded makes this call throw.
bool Client::IsShowGMUI(bool developerSwitches) {
    const std::string marker = engine::Platform::PersistentDataPath() + kGmMarkerFile;
    if (engine::Files::FileExists(marker)) {
        if (developerSwitches) return true;
        // Limits the warning to once per process; Reset() does not bring it back.
        static bool told = false;
        if (!told) {
            told = true;
            engine::Log::Warning("[Client]gm.tmp ignored: this build has no developer switches");
        }
    }
    if (!DebugCfg().is_object()) return false;
    // Both 1 and "1" turn the interface on; true does not, since its text "True" is no integer.
    return GetDebugConfigIntValue("gm_view_flag") == 1;
}

std::string Client::Tostring() {
    return "Version[" + FirstParts(Version(), 5) + "],InstallVersion[" + FirstParts(InstallVersion(), 5) + "]";
}

// Restores the members' initial values, so LoadingGroupID goes back to 1 and the address lists to
// none rather than to empty lists. The two SDK slots are left alone; Slots::ResetAll() clears
// those. References obtained from PkgCustomCfg() or DebugCfg() dangle afterwards.
void Client::Reset() {
    pkgCustomCfg.reset();
    dicDebugCfg.reset();
    ReviewUI.clear();
    groupSuffix = 0;
    ChannelToLocateGroup = 0;
    Zone = 0;
    ZoneName.clear();
    LocatedGroupName.clear();
    LoadingGroupID = 1;
    FileServerUrls.reset();
    LoginUrls.reset();
    GameUrls.reset();
}

int AndroidNativeCode::GetVersionCode() { return GetPackageInfo().versionCode; }

// Builds a new PackageInfo from the platform's information on each call, so changing the returned
// one affects nobody else.
PackageInfo AndroidNativeCode::GetPackageInfo() {
    const auto info = engine::Platform::Info();
    return PackageInfo{info->applicationIdentifier, info->applicationVersion, info->applicationVersionCode};
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(Client) {
    using YarvGame::Client;
    using Urls = std::optional<std::vector<std::string>>;
    // Scripts find members by the quoted names, so renaming one breaks them without a compile
    // error. Properties given one function have no setter here; those given two write straight to
    // the static members. IsShowGMUI is wrapped in a lambda because it is overloaded and its plain
    // address would be ambiguous.
    engine::LuaClass<Client>("YarvGame.Client")
        .StaticProperty("Version", [] { return Client::Version(); })
        .StaticProperty("InstallVersion", [] { return Client::InstallVersion(); })
        .StaticProperty("Channel", [] { return Client::Channel(); })
        .StaticProperty("BaseChannel", [] { return Client::BaseChannel(); })
        .StaticProperty("SDKChannel", [] { return Client::SDKChannel(); })
        .StaticProperty("SubChannel", [] { return Client::SubChannel(); })
        .StaticProperty("ChannelToGetGoodsId", [] { return Client::ChannelToGetGoodsId(); })
        .StaticProperty("SDKType", [] { return Client::SDKType(); })
        .StaticProperty("SDKID", [] { return Client::SDKID(); })
        .Static("GetPkgCustomConfigIntValue", &Client::GetPkgCustomConfigIntValue)
        .Static("GetPkgCustomConfigStringValue", &Client::GetPkgCustomConfigStringValue)
        .Static("GetDebugConfigIntValue", &Client::GetDebugConfigIntValue)
        .Static("GetDebugConfigStringValue", &Client::GetDebugConfigStringValue)
        .Static("IsShowGMUI", [] { return Client::IsShowGMUI(); })
        .StaticProperty(
            "ReviewUI", [] { return Client::ReviewUI; }, [](const std::string& v) { Client::ReviewUI = v; })
        .StaticProperty(
            "groupSuffix", [] { return Client::groupSuffix; }, [](int v) { Client::groupSuffix = v; })
        .StaticProperty(
            "ChannelToLocateGroup", [] { return Client::ChannelToLocateGroup; },
            [](int v) { Client::ChannelToLocateGroup = v; })
        .StaticProperty(
            "Zone", [] { return Client::Zone; }, [](int v) { Client::Zone = v; })
        .StaticProperty(
            "ZoneName", [] { return Client::ZoneName; }, [](const std::string& v) { Client::ZoneName = v; })
        .StaticProperty(
            "LocatedGroupName", [] { return Client::LocatedGroupName; },
            [](const std::string& v) { Client::LocatedGroupName = v; })
        .StaticProperty(
            "LoadingGroupID", [] { return Client::LoadingGroupID; }, [](int v) { Client::LoadingGroupID = v; })
        .StaticProperty(
            "FileServerUrls", [] { return Client::FileServerUrls; }, [](const Urls& v) { Client::FileServerUrls = v; })
        .StaticProperty(
            "LoginUrls", [] { return Client::LoginUrls; }, [](const Urls& v) { Client::LoginUrls = v; })
        .StaticProperty(
            "GameUrls", [] { return Client::GameUrls; }, [](const Urls& v) { Client::GameUrls = v; });
    // Describes the type that GetPackageInfo() below returns, so that scripts can read its fields.
    engine::LuaClass<YarvGame::PackageInfo>("YarvGame.PackageInfo")
        .Field("packageName", &YarvGame::PackageInfo::packageName)
        .Field("versionName", &YarvGame::PackageInfo::versionName)
        .Field("versionCode", &YarvGame::PackageInfo::versionCode);
    engine::LuaClass<YarvGame::AndroidNativeCode>("YarvGame.AndroidNativeCode")
        .Static("GetVersionCode", &YarvGame::AndroidNativeCode::GetVersionCode)
        .Static("GetPackageInfo", &YarvGame::AndroidNativeCode::GetPackageInfo);
}
