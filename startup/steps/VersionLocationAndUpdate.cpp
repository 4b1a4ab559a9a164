/*
 * Locates the client's server group and checks its versions through a chain of sub-steps that hand
 * their results on in static members of VersionLocationAndUpdate. A download sub-step starts a
 * request in Start, polls it in OnUpdate, takes the body, parses it into the store and finishes;
 * errors go to Fail, whose OK runs a retry. The order matters: version and channel must be set
 * before group.json is searched, the located group gives the folder for the later files, and the
 * web config supplies the range and patch addresses of the last check. That check can send control
 * back to the first sub-step.
 */
#include "startup/steps/VersionLocationAndUpdate.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/Utility.h"
#include "assets/resource/BundleConfigLoader.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/client/Client.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "net/http/HttpDownloader.h"
#include "startup/framework/MessageType.h"
#include "startup/framework/StartUpModule.h"
#include "startup/steps/InternetReachability.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/StartUpUtility.h"

namespace YarvGame::StartUp::Version {

using AssetBundleModule::AssetBundleFileManager;
using engine::Log;
using Resource::YarvPlayerPrefs;
using Store = VersionLocationAndUpdate;

namespace {

// Puts the separator before each part except the first, so an empty list gives an empty string and
// there is no trailing separator.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? separator : "") + parts[i];
    return joined;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Accepts the text only as a whole: from_chars skips no spaces and takes no plus sign, and the end
// check rejects trailing characters. "-5" gives -5, while "12a", "+5", an empty text and a value
// beyond 32 bits give none.
std::optional<int32_t> ParseInt32(const std::string& text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Gate for the server list queries: raises instead of dereferencing a null pointer. The reference
// stays valid until the stored pointer is replaced or reset, so use it at once rather than keep
// it.
const ServerListConfig& ServerList() {
    if (!Store::serverListConfig)
        throw engine::InvalidOperationException("VersionLocationAndUpdate: server_list.json has not been loaded");
    return *Store::serverListConfig;
}

const WebConfig& LoadedWebConfig() {
    if (!Store::webConfig)
        throw engine::InvalidOperationException("VersionLocationAndUpdate: web_config.json has not been loaded");
    return *Store::webConfig;
}

}  // namespace

// ---- the step and its store ----

void VersionLocationAndUpdate::Start() {
    // Must be set before the first sub-step runs, because SubStepCheckVersion copies initChannel
    // into clientChannel.
    initChannel = startChannel;
    StartUpStep::Start();
}

std::optional<std::vector<std::string>> VersionLocationAndUpdate::GetPatchUrls() {
    return LoadedWebConfig().GetPatchServerUrls();
}

std::optional<std::string> VersionLocationAndUpdate::GetPatchUrl() { return LoadedWebConfig().patch_url; }

std::string VersionLocationAndUpdate::GetConfigType() { return LoadedWebConfig().config_type; }

std::string VersionLocationAndUpdate::GetLocatedGroup() { return locatedGroup ? locatedGroup->group : ""; }

// Returns a copy of the stored bytes. None means no file of that name was stored in this pass; a
// file that arrived empty gives an empty vector instead.
std::optional<std::vector<uint8_t>> VersionLocationAndUpdate::GetOhterConfigData(const std::string& configName) {
    auto found = otherConfigs.find(configName);
    if (found == otherConfigs.end()) return std::nullopt;
    return found->second;
}

bool VersionLocationAndUpdate::IsInternalLoginMode() { return ServerList().IsInternalLoginMode(); }

void VersionLocationAndUpdate::SetLoginServer(int32_t id) {
    // Called just for its check: it raises when no list is loaded. Its result is const, so the
    // change goes through the shared pointer itself.
    ServerList();
    serverListConfig->SetLoginServer(id);
}

ServerState VersionLocationAndUpdate::GetServerState(int32_t zoneid) { return ServerList().GetServerState(zoneid); }

std::optional<std::vector<std::string>> VersionLocationAndUpdate::GetLoginUrls(int32_t) {
    return ServerList().GetLoginUrls();
}

std::optional<std::vector<std::string>> VersionLocationAndUpdate::GetGameServerUrls(int32_t zoneId) {
    // The pointer refers into the loaded list, so the addresses are copied out before returning. A
    // known zone can also give none, when its entry has no urls.
    const Game* game = ServerList().GetServerConfig(zoneId);
    return game ? game->urls : std::nullopt;
}

std::vector<Game> VersionLocationAndUpdate::GetServerList() { return ServerList().games; }

std::string VersionLocationAndUpdate::GetServerNameByID(int32_t id) { return ServerList().GetServerNameByID(id); }

// Puts the static members back to their empty state. The index of the further files is static in
// its own sub-step class, so it has to be reset here as well.
void VersionLocationAndUpdate::ResetStore() {
    initChannel.clear();
    webServerUrls.reset();
    productConfigUrl.clear();
    clientVersion.clear();
    InstallVersion.clear();
    clientChannel.clear();
    locatedGroup.reset();
    serverListConfig.reset();
    webConfig.reset();
    otherConfigs.clear();
    SubStepDownloadOtherConfig::otherConfigDownloadIndex = 0;
}

// ---- what the sub-steps share ----

VersionSubStep::~VersionSubStep() = default;

// Relies on the sub-step being owned by a shared_ptr; otherwise the weak pointer is empty and OK
// does nothing. With no callback set, the sub-step stays paused and `retry` is dropped.
void VersionSubStep::Fail(int32_t code, std::function<void()> retry) {
    // Pausing first makes Idle() true, so polls do nothing while the box is open. A retry
    // therefore has to un-pause or start the sub-step again.
    Pause();
    // Works on a copy, so the function being run survives even if the host replaces the static
    // callback during the call.
    MessageOkCallBack box = StartUpModule::messageOkCallBack;
    if (!box) return;
    std::weak_ptr<VersionSubStep> self = weak_from_this();
    box(MessageType::NetworkError, code, [self, retry = std::move(retry)] {
        // The retry lambdas capture a raw `this`. The locked pointer keeps the sub-step alive
        // until the retry has returned, even if its owner lets go of it meanwhile.
        auto alive = self.lock();
        if (!alive || alive->forceStopStart) return;
        retry();
    });
}

// Replaces, and so destroys, a downloader left from an earlier attempt. The size cap is set before
// the request begins. Exceptions pass through to the caller, which has to turn them into a Fail.
void VersionSubStep::StartDownload(const std::vector<std::string>& urls, const std::string& file, bool useTimeStamp) {
    downloader = std::make_unique<Network::HttpDownloaderUpdate>(urls);
    downloader->SetMaxBytes(VersionLocationAndUpdate::kMaxConfigBytes);
    downloader->Download(file, useTimeStamp, VersionLocationAndUpdate::kDownloadTimeOut);
}

// Each call advances the transfer, so call it once per poll. Without a downloader it is false,
// which keeps a sub-step that has reset its downloader waiting.
bool VersionSubStep::DownloadDone() { return downloader && downloader->Update(); }

// An empty text means success to the callers. A missing downloader therefore gives a non-empty
// text, so it can't pass for a finished download.
std::string VersionSubStep::DownloadError() const { return downloader ? downloader->error : "no download"; }

// Moves the bytes out of the downloader, so take them once per download and before the downloader
// is reset.
std::vector<uint8_t> VersionSubStep::TakeBody() {
    return downloader ? std::move(downloader->bytes) : std::vector<uint8_t>{};
}

void VersionSubStep::WarnDownloadFailed(const std::string& text) const { Log::Warning(text + "：" + DownloadError()); }

std::string VersionSubStep::LoggedBody(const std::vector<uint8_t>& body) {
    size_t shown = std::min(body.size(), VersionLocationAndUpdate::kLoggedBodyBytes);
    // Steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx). With a
    // three-byte character at bytes 511 to 513, `shown` goes from 512 to 511, where the lead byte
    // stops the loop, and the whole character is left out. The size test keeps body[shown] in
    // range.
    if (shown < body.size())
        while (shown > 0 && (body[shown] & 0xC0) == 0x80) --shown;
    std::string text(body.begin(), body.begin() + std::ptrdiff_t(shown));
    if (shown < body.size()) text += "...";
    return text + fmt::format(" ({0} bytes)", body.size());
}

void VersionSubStep::LogUnusable(const std::exception& e, const std::string& file, int32_t code) {
    Log::Error(engine::DescribeException(e) + fmt::format(" ({0}, Code:{1})", file, code));
}

// ---- 1: a newly installed package ----

void SubStepCheckVersion::Start() {
    StartUpSubStep::Start();
    // Starts from the original channel again, because a former pass may have added a sub-channel
    // offset to clientChannel.
    Store::clientChannel = Store::initChannel;
    installVersion = StartUpUtility::FormatVersionByNum(AssetBundleFileManager::GetInstallClientVersion(), 5);
    Store::InstallVersion = installVersion;
    const std::string cached = YarvPlayerPrefs::GetString(Store::CACHED_INSTALL_VERSION_KEY, "");
    if (cached.empty()) {
        YarvPlayerPrefs::SetString(Store::CACHED_INSTALL_VERSION_KEY, installVersion, true);
        FinishAndPause();
        return;
    }
    if (cached == installVersion) {
        FinishAndPause();
        return;
    }
    Pause();
    if (StartUpModule::CheckAfterForceUpdate(isABEncryption)) {
        Log::Warning("[强更APK]成功，继续后续流程");
        YarvPlayerPrefs::SetString(Store::CACHED_INSTALL_VERSION_KEY, installVersion, true);
        Finish();
        return;
    }
    Log::Warning("[强更APK]失败，执行清除缓存的操作，继续后续流程");
    // This branch has no Finish, so the sub-step stays paused after the clear. The version saved
    // below makes a later run take the equal-version path.
    StartUpModule::ClearCache(nullptr);
    // Untracked, so the cache clear on the way back keeps it and the next pass does not repair again.
    YarvPlayerPrefs::SetString(Store::CACHED_INSTALL_VERSION_KEY, installVersion, true);
}

// ---- 2: the packaged web server list ----

void SubStepLoadWebServerURL::Start() {
    StartUpSubStep::Start();
    std::optional<std::vector<std::string>> urls;
    // A failure to read the version or to load the list leaves `urls` unset, so both end in the
    // same error box as an empty list.
    try {
        // Sets the version that group.json is searched with and that the last sub-step compares
        // with the fetched one. It is read again on each pass, which is how a newly saved version
        // takes effect.
        Store::clientVersion = StartUpUtility::FormatVersionByNum(AssetBundleFileManager::GetClientVersion(), 5);
        Log::Info("[Login.Step3]客户端资源版本号:" + Store::clientVersion);
        urls = BundleConfigLoader::LoadBundleConfig<WebServerUrl>(Store::WEB_SERVER_URL_FILE).urls;
    } catch (const std::exception& e) {
        Log::Error(engine::DescribeException(e));
    }
    if (urls && !urls->empty()) {
        Store::webServerUrls = urls;
        Log::Info("[Login.Step3]web服务器地址列表" + Join(*urls, ","));
        Finish();
        return;
    }
    Log::Error(fmt::format("[Login.Step3]web_server_url中的web server列表为空,Code:{0}",
                           StartUpErrorCode::LOAD_WEB_SERVER_URL_ERROR));
    Fail(StartUpErrorCode::LOAD_WEB_SERVER_URL_ERROR, [this] { Start(); });
}

// ---- 3: the network ----

void SubStepConnectWebServer::Start() {
    VersionSubStep::Start();
    // The reachability is known at once: the test does not wait for the first poll a frame later.
    OnUpdate();
}

void SubStepConnectWebServer::OnUpdate() {
    if (Idle() || state != SubStepState::Start) return;
    // Leaving Start state makes this a single test per attempt: later polls return at the check
    // above until the retry restores the state.
    state = SubStepState::Wait;
    if (InternetReachability::Get().internetReachability() != NetworkReachability::NotReachable) {
        Finish();
        return;
    }
    // The retry doesn't test at once. It un-pauses and puts the state back, and the next poll then
    // runs the test; without both changes that poll would return early.
    Fail(StartUpErrorCode::NETWORK_NOT_REACHABLE, [this] {
        UnPause();
        state = SubStepState::Start;
    });
}

// ---- 4: the package table and the product table ----

const PackageConfig::Group* SubStepDownloadPackageConfig::FindPackage(const std::vector<PackageConfig::Group>& groups,
                                                                      const std::string& key) {
    const std::string app = AndroidNativeCode::GetPackageInfo().packageName;
    const std::vector<std::string> ownKeys = {app + "@" + StartUpUtility::GetVersionCodeOrBuildNumber(), app};
    Log::Info("[VersionLocationAndUpdate]定位package_config，目标key：" + key + ",自己key：" + Join(ownKeys, ","));
    // The key loop is outside, so a match on the more specific key wins even when it stands later
    // in the table. With own keys "app@12" and "app", a last group listing "app@12" beats a first
    // group listing "app". The result points into `groups`, which must outlive its use.
    for (const std::string& own : ownKeys)
        for (const PackageConfig::Group& group : groups)
            if (group.HasPackage(own) && group.funcKey == key) return &group;
    return nullptr;
}

void SubStepDownloadPackageConfig::Start() {
    StartUpSubStep::Start();
    // From the channel this pass started with, so that a retry never adds the offset twice.
    Store::clientChannel = Store::initChannel;
    // Both fields are set again because a retry after a failed product table also comes through
    // here and must begin with the package table.
    currentFileName = PACKAGE_CONFIG_FILE;
    errorCode = StartUpErrorCode::DOWNLOAD_PACKAGE_CONFIG_FAIL;
    Log::Info("[Login.Step3]开始下载package_config.json文件");
    try {
        StartDownload(Store::webServerUrls.value_or(std::vector<std::string>{}), currentFileName, true);
    } catch (const std::exception& e) {
        Log::Error(engine::DescribeException(e));
        Fail(errorCode, [this] { Start(); });
    }
}

// Serves two downloads in turn, the package table and then the product table, told apart by
// currentFileName. A failure of either one retries from Start.
void SubStepDownloadPackageConfig::OnUpdate() {
    if (Idle() || !DownloadDone()) return;
    // Kept in a constant because OnPackageConfig changes currentFileName, and the error log below
    // still has to know which file was being handled.
    const bool packageFile = currentFileName == PACKAGE_CONFIG_FILE;
    if (!DownloadError().empty()) {
        WarnDownloadFailed(packageFile ? "[Login.Step3]下载package_config.json异常" : "[Login.Step3]下载商品表异常");
        downloader.reset();
        Fail(errorCode, [this] { Start(); });
        return;
    }
    std::vector<uint8_t> body = TakeBody();
    // Has to come before the body is handled: OnPackageConfig may start the product download, and
    // a later reset would destroy that new downloader.
    downloader.reset();
    Log::Info((packageFile ? "[Login.Step3]下载package_config.json完成：" : "[Login.Step3]下载商品表完成：") +
              LoggedBody(body));
    try {
        if (packageFile) {
            OnPackageConfig(body);
        } else {
            ProductConfig::Instance().Load(body);
            FinishAndPause();
        }
    } catch (const std::exception& e) {
        LogUnusable(e, packageFile ? std::string(PACKAGE_CONFIG_FILE) : Store::productConfigUrl, errorCode);
        Fail(errorCode, [this] { Start(); });
    }
}

// Applies the sub-channel first, so it takes effect even when the package has no product table.
// Without such a table the sub-step finishes here; otherwise it stays active and OnUpdate waits
// for the second download. Exceptions are caught in OnUpdate.
void SubStepDownloadPackageConfig::OnPackageConfig(const std::vector<uint8_t>& body) {
    auto objects = Json::JsonManager::Deserialize<std::vector<Json::JsonNode>>(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    const std::vector<PackageConfig::Group> groups = PackageConfig::Load(objects);
    ApplySubChannel(groups);

    const PackageConfig::Group* product = FindPackage(groups, PackageConfig::PRODUCT_URL_KEY);
    if (!product) {
        ProductConfig::hasSeverConfig = false;
        FinishAndPause();
        return;
    }
    Log::Info("[Login.Step3]定位package成功，商品表url:" + product->funcValue);
    Store::productConfigUrl = product->funcValue;
    Log::Info("[Login.Step3]处理商品表地址");
    std::vector<std::string> urls;
    const std::string& value = product->funcValue;
    // rfind with position 0 can match just at the start, which makes it a prefix test. The test is
    // case-sensitive.
    if (value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0) {
        urls.push_back(value);
        Log::Info("[Login.Step3]商品表是绝对地址：" + value);
    } else {
        // Base and value are joined as they stand, with no slash added, so one of them has to
        // supply it. With no web servers the list is empty.
        for (const std::string& base : Store::webServerUrls.value_or(std::vector<std::string>{}))
            urls.push_back(base + value);
        Log::Info("[Login.Step3]商品表是相对地址,列表：" + Join(urls, ","));
    }
    // The addresses already name the file. Any value other than PACKAGE_CONFIG_FILE also tells
    // OnUpdate that the next body is the product table.
    currentFileName = "";
    errorCode = StartUpErrorCode::DOWNLOAD_PRODUCT_CONFIG_FAIL;
    Log::Info("[Login.Step3]开始下载商品表");
    StartDownload(urls, currentFileName, true);
}

// Adds the sub-channel number to the main channel: "1000" and "23" give "1023". A missing entry, a
// text that isn't a number or a sum out of range leaves clientChannel as it was, and the pass goes
// on without an error box.
void SubStepDownloadPackageConfig::ApplySubChannel(const std::vector<PackageConfig::Group>& groups) {
    const PackageConfig::Group* sub = FindPackage(groups, PackageConfig::SUB_CHANNEL_KEY);
    if (!sub) return;
    const auto mainChannel = ParseInt32(Store::clientChannel);
    const auto subChannel = ParseInt32(sub->funcValue);
    if (!mainChannel || !subChannel) {
        Log::Warning("[Login.Step3]解析子渠道号失败：" +
                     std::string(!mainChannel ? "clientChannel \"" + Store::clientChannel + "\""
                                              : "sub_channel \"" + sub->funcValue + "\"") +
                     " is not a 32-bit integer");
        return;
    }
    // Added in 64 bits, since a 32-bit sum could overflow, which is undefined for signed integers.
    // 2147483647 + 1 gives 2147483648 here and is then rejected by the range check.
    const int64_t sum = int64_t(*mainChannel) + *subChannel;
    if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min()) {
        Log::Warning("[Login.Step3]解析子渠道号失败：the channel " + std::to_string(sum) + " is out of range");
        return;
    }
    Store::clientChannel = std::to_string(sum);
    Log::Info(fmt::format("[Login.Step3]解析子渠道号成功,mainChannel:{0},subChannel:{1},clientChannel:{2}",
                          *mainChannel, *subChannel, Store::clientChannel));
}

// ---- 5 to 8: the group's files ----

std::string SubStepDownloadGroupFile::Path() const { return Store::GetLocatedGroup() + "/" + fileName_; }

void SubStepDownloadGroupFile::Start() {
    StartUpSubStep::Start();
    Log::Info("[Login.Step3]开始下载" + fileName_ + "文件");
    try {
        // Path() is virtual: group.json comes straight from the web server root, as no group is
        // known yet, while the other files sit in the located group's folder and so need that
        // group first.
        StartDownload(Store::webServerUrls.value_or(std::vector<std::string>{}), Path(), true);
    } catch (const std::exception& e) {
        Log::Error(engine::DescribeException(e));
        Fail(code_, [this] { Start(); });
    }
}

// Shared poll of the group files; a subclass supplies just Handle. An exception from Handle counts
// as a failed file, so OK downloads it again instead of parsing the same bytes.
void SubStepDownloadGroupFile::OnUpdate() {
    if (Idle() || !DownloadDone()) return;
    if (!DownloadError().empty()) {
        WarnDownloadFailed("[Login.Step3]下载" + fileName_ + "异常");
        downloader.reset();
        Fail(code_, [this] { Start(); });
        return;
    }
    std::vector<uint8_t> body = TakeBody();
    downloader.reset();
    Log::Info("[Login.Step3]下载" + fileName_ + "完成：" + LoggedBody(body));
    try {
        Handle(body);
    } catch (const std::exception& e) {
        LogUnusable(e, fileName_, code_);
        Fail(code_, [this] { Start(); });
        return;
    }
    FinishAndPause();
}

SubStepDownloadGroupConfig::SubStepDownloadGroupConfig()
    : SubStepDownloadGroupFile("VersionLocationStep.DownloadGroupConfig", "group.json",
                               StartUpErrorCode::DOWNLOAD_GROUP_CONFIG_FAIL) {}

// Finds the group by resource version and by the channel after the sub-channel offset. No match
// raises, which the shared poll turns into the error box, and locatedGroup keeps its former value.
void SubStepDownloadGroupConfig::Handle(const std::vector<uint8_t>& body) {
    GroupConfig config(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    Log::Info("[Login.Step3]FindGroup clientVersion: " + Store::clientVersion);
    const GroupConfig::Group* group = config.FindGroup(Store::clientVersion, Store::clientChannel);
    if (!group)
        throw engine::InvalidOperationException("[Login.Step3]在group.json里定位包所属的分组失败，version:" +
                                                Store::clientVersion + ",channel:" + Store::clientChannel);
    // Stores a copy, because `group` belongs to the local `config` and is gone when this method
    // returns.
    Store::locatedGroup = *group;
}

SubStepDownloadNoticeConfig::SubStepDownloadNoticeConfig()
    : SubStepDownloadGroupFile("VersionLocationStep.DownloadNoticeConfig", "notice.json",
                               StartUpErrorCode::DOWNLOAD_NOTICE_CONFIG_FAIL) {}

void SubStepDownloadNoticeConfig::Handle(const std::vector<uint8_t>& body) { NoticeConfig::Load(Text(body)); }

SubStepDownloadServerList::SubStepDownloadServerList()
    : SubStepDownloadGroupFile("VersionLocationStep.SubStepDownloadServerList", "server_list.json",
                               StartUpErrorCode::DOWNLOAD_SERVERLIST_CONFIG_FAIL) {}

void SubStepDownloadServerList::Handle(const std::vector<uint8_t>& body) {
    // The new list is built before the pointer is assigned, so a body that doesn't parse leaves
    // the former list in place.
    Store::serverListConfig =
        std::make_shared<ServerListConfig>(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

SubStepDownloadWebConfig::SubStepDownloadWebConfig()
    : SubStepDownloadGroupFile("VersionLocationStep.SubStepDownloadWebConfig", "web_config.json",
                               StartUpErrorCode::DOWNLOAD_WEB_CONFIG_FAIL) {}

void SubStepDownloadWebConfig::Handle(const std::vector<uint8_t>& body) {
    const std::string text = Text(body);
    // Parsed before anything shared is touched: a bad file raises here and changes neither the
    // instance nor the store. The store is set last, so a failing InitInstance leaves the stored
    // config as it was.
    auto parsed = std::make_shared<WebConfig>(WebConfig::Parse(text));
    WebConfig::InitInstance(text);
    Store::webConfig = std::move(parsed);
}

// ---- 9: further files ----

int32_t SubStepDownloadOtherConfig::ErrorCodeOf(int index) {
    // The upper bound keeps a long list from running past the codes set aside for these files:
    // index 8 gives the base plus 8, and index 9 falls back to the base.
    return index >= 1 && index <= 8 ? StartUpErrorCode::DOWNLOAD_OTHER_CONFIG_FAIL_1 + index
                                    : StartUpErrorCode::DOWNLOAD_OTHER_CONFIG_FAIL_1;
}

// Begins the whole list again and drops the files of an earlier pass. An empty list finishes
// without a request.
void SubStepDownloadOtherConfig::Start() {
    StartUpSubStep::Start();
    Store::otherConfigs.clear();
    otherConfigDownloadIndex = 0;
    try {
        // One downloader serves the whole list, so OnUpdate never resets it and DownloadCurrent
        // can call it again for the next file or for a retry.
        downloader =
            std::make_unique<Network::HttpDownloaderUpdate>(Store::webServerUrls.value_or(std::vector<std::string>{}));
        downloader->SetMaxBytes(VersionLocationAndUpdate::kMaxConfigBytes);
        if (configFileNames.empty()) {
            FinishAndPause();
            return;
        }
        DownloadCurrent();
    } catch (const std::exception& e) {
        Log::Error(engine::DescribeException(e));
        Fail(ErrorCodeOf(otherConfigDownloadIndex), [this] { Start(); });
    }
}

// Needs a live downloader and an index inside configFileNames; neither is checked here.
void SubStepDownloadOtherConfig::DownloadCurrent() {
    downloader->Download(Store::GetLocatedGroup() + "/" + configFileNames[size_t(otherConfigDownloadIndex)], true,
                         VersionLocationAndUpdate::kDownloadTimeOut);
}

void SubStepDownloadOtherConfig::OnUpdate() {
    if (Idle()) return;
    // Tested before the name is read below, because the index can equal the list size once the
    // last file is stored.
    if (size_t(otherConfigDownloadIndex) >= configFileNames.size()) {
        FinishAndPause();
        return;
    }
    if (!DownloadDone()) return;
    const std::string& name = configFileNames[size_t(otherConfigDownloadIndex)];
    if (!DownloadError().empty()) {
        WarnDownloadFailed("[Login.Step3]下载" + name + "异常");
        // Unlike the other download sub-steps, this retry asks again for the failed file alone;
        // files already stored and the index are kept.
        Fail(ErrorCodeOf(otherConfigDownloadIndex), [this] {
            UnPause();
            DownloadCurrent();
        });
        return;
    }
    std::vector<uint8_t> body = TakeBody();
    Log::Info("[Login.Step3]下载" + name + "完成：" + LoggedBody(body));
    // Stored under the bare file name, without the group folder. A name listed twice keeps the
    // later body.
    Store::otherConfigs[name] = std::move(body);
    ++otherConfigDownloadIndex;
    // After the last file the sub-step ends now rather than at the next poll.
    if (size_t(otherConfigDownloadIndex) < configFileNames.size())
        DownloadCurrent();
    else
        FinishAndPause();
}

// ---- 10: the package version and the resource version ----

void SubStepCheckBundleUpdate::Start() {
    StartUpSubStep::Start();
    // With an old downloader gone, polls find nothing to handle until FetchClientVersion starts a
    // new one.
    downloader.reset();
    CheckRange();
}

// Checks the package version, not the resource version, against the accepted range. Both ends are
// inclusive: with a range of 1.2 to 1.4, version 1.4 passes and 1.5 leads to NewPackage. Inside
// the range, maintenance ends the sub-step early; otherwise client_version is fetched.
void SubStepCheckBundleUpdate::CheckRange() {
    const std::string min = WebConfig::VersionMin().value_or("");
    const std::string max = WebConfig::VersionMax().value_or("");
    Log::Info(fmt::format("[Login.Step3]开始强更检查，ClientVer[{0}],ServerMinVer[{1}],ServerMaxVer[{2}]",
                          Store::InstallVersion, min, max));
    try {
        if (StartUpUtility::VersionCompare(Store::InstallVersion, max, 4) > 0) {
            Log::Error("[Login.Step3]客户端版本大于web_config里配置的最大版本，需要确认是否出现错误");
            NewPackage();
            return;
        }
        if (StartUpUtility::VersionCompare(min, Store::InstallVersion, 4) > 0) {
            Log::Info("[Login.Step3]客户端版本小于web_config里配置的最小版本，强更");
            NewPackage();
            return;
        }
        Log::Info("[Login.Step3]版本号在允许范围内，不进行强更");
        // An unset callback counts as no maintenance, so the fetch goes ahead.
        if (checkClientVersionCallBack && checkClientVersionCallBack()) {
            Log::Info("[Login.Step3]版本号在允许范围内，不进行强更,但是服务器在维护中不下载client_version");
            FinishAndPause();
            return;
        }
        FetchClientVersion();
    } catch (const std::exception& e) {
        Log::Error(engine::DescribeException(e));
        Fail(StartUpErrorCode::DOWNLOAD_CLIENT_VERSION_FAIL, [this] { Start(); });
    }
}

// Looks up the download address of the client's channel in the located group and passes it to the
// host.
void SubStepCheckBundleUpdate::NewPackage() {
    std::string url;
    if (Store::locatedGroup)
        for (const GroupConfig::Channel& channel : Store::locatedGroup->channels)
            if (channel.id == Store::clientChannel) {
                if (!channel.urls.empty()) url = channel.urls.front();
                // The first channel with this id decides: if it has no addresses, the search still
                // stops and the error below is logged.
                break;
            }
    if (!url.empty()) {
        BundleUpdateCallBack callback = bundleUpdateCallBack;
        if (callback) callback(url);
    } else {
        Log::Error("[Login.Step3]需要强更，但是找不到自己渠道的下载地址，客户端版本：" + Store::InstallVersion +
                   "，服务器最小版本：" + WebConfig::VersionMin().value_or("") + "， 渠道号：" + Store::clientChannel);
    }
    // Reached with or without an address. There is no Finish and no retry box, so start-up holds
    // here until something outside moves it on.
    Pause();
}

// The exceptions raised here are caught in CheckRange, which shows the error box and retries from
// Start.
void SubStepCheckBundleUpdate::FetchClientVersion() {
    const auto patchUrls = Store::GetPatchUrls();
    if (!patchUrls || patchUrls->empty())
        throw engine::InvalidOperationException(
            "[Login.Step3]web_config里没有配置patch_urls或patch_url，无法下载client_version");
    const auto platform = AssetBundleModule::Utility::GetPlatformName();
    if (!platform) throw engine::InvalidOperationException("[Login.Step3]当前平台没有资源目录，无法下载client_version");
    std::vector<std::string> urls;
    for (std::string base : *patchUrls) {
        // The empty test comes first because back() on an empty string is undefined. Base "a/b"
        // with platform "Android" becomes "a/b/Android/".
        if (base.empty() || base.back() != '/') base += "/";
        urls.push_back(base + *platform + "/");
    }
    Log::Info("[Login.Step3]开始下载client_version文件");
    StartDownload(urls, std::string(AssetBundleFileManager::kClientVersion), false);
}

void SubStepCheckBundleUpdate::OnUpdate() {
    if (Idle() || !DownloadDone()) return;
    if (!DownloadError().empty()) {
        WarnDownloadFailed("[Login.Step3]下载client_version异常");
        downloader.reset();
        Fail(StartUpErrorCode::DOWNLOAD_CLIENT_VERSION_FAIL, [this] { Start(); });
        return;
    }
    std::vector<uint8_t> body = TakeBody();
    downloader.reset();
    Log::Info("[Login.Step3]下载client_version完成：" + LoggedBody(body));
    std::string fetched;
    try {
        // Saves first and then reads the version back, formatted the same way as
        // Store::clientVersion was, so the comparison below is like for like.
        AssetBundleFileManager::SaveClientVersion(body);
        fetched = StartUpUtility::FormatVersionByNum(AssetBundleFileManager::GetClientVersion(), 5);
    } catch (const std::exception& e) {
        LogUnusable(e, std::string(AssetBundleFileManager::kClientVersion),
                    StartUpErrorCode::DOWNLOAD_CLIENT_VERSION_FAIL);
        Fail(StartUpErrorCode::DOWNLOAD_CLIENT_VERSION_FAIL, [this] { Start(); });
        return;
    }
    if (fetched == Store::clientVersion) {
        FinishAndPause();
        return;
    }
    Log::Info(fmt::format("[Login.Step3]版本号改变，重新进行版本定位，原版本号：{0}，现版本号{1}", Store::clientVersion,
                          fetched));
    // Runs the location again from the first sub-step, because another resource version may belong
    // to another group. The second sub-step reads the saved version into the store, so the passes
    // end once the fetched version equals it.
    Go<SubStepCheckVersion>();
}

}  // namespace YarvGame::StartUp::Version

// Exposes the store and its queries to Lua. Properties registered with a getter alone can't be
// assigned from scripts; the others write straight into the store, where a later pass may
// overwrite them, as SubStepCheckVersion does with ClientChannel.
YARV_LUA_PUBLISH(VersionLocationAndUpdate) {
    using YarvGame::StartUp::Game;
    using YarvGame::StartUp::Version::VersionLocationAndUpdate;
    engine::LuaClass<Game>("YarvGame.StartUp.Game")
        .Constructor<>()
        .Field("id", &Game::id)
        .Field("name", &Game::name)
        .Field("state", &Game::state)
        .Field("logins", &Game::logins)
        .Field("urls", &Game::urls);
    // StartChannel reads initChannel, the static copy taken when the step starts, because
    // startChannel belongs to a single step object.
    engine::LuaClass<VersionLocationAndUpdate>("YarvGame.StartUp.Version.VersionLocationAndUpdate")
        .StaticProperty("StartChannel", [] { return VersionLocationAndUpdate::initChannel; })
        .StaticProperty(
            "WebServerUrls", [] { return VersionLocationAndUpdate::webServerUrls; },
            [](std::optional<std::vector<std::string>> v) { VersionLocationAndUpdate::webServerUrls = std::move(v); })
        .StaticProperty(
            "ProductConfigUrl", [] { return VersionLocationAndUpdate::productConfigUrl; },
            [](const std::string& v) { VersionLocationAndUpdate::productConfigUrl = v; })
        .StaticProperty(
            "ClientVersion", [] { return VersionLocationAndUpdate::clientVersion; },
            [](const std::string& v) { VersionLocationAndUpdate::clientVersion = v; })
        .StaticProperty(
            "InstallVersion", [] { return VersionLocationAndUpdate::InstallVersion; },
            [](const std::string& v) { VersionLocationAndUpdate::InstallVersion = v; })
        .StaticProperty(
            "ClientChannel", [] { return VersionLocationAndUpdate::clientChannel; },
            [](const std::string& v) { VersionLocationAndUpdate::clientChannel = v; })
        .StaticProperty("WebConfig", [] { return VersionLocationAndUpdate::webConfig; })
        .Static("GetPatchUrls", &VersionLocationAndUpdate::GetPatchUrls)
        .Static("GetPatchUrl", &VersionLocationAndUpdate::GetPatchUrl)
        .Static("GetConfigType", &VersionLocationAndUpdate::GetConfigType)
        .Static("GetLocatedGroup", &VersionLocationAndUpdate::GetLocatedGroup)
        .Static("IsInternalLoginMode", &VersionLocationAndUpdate::IsInternalLoginMode)
        .Static("SetLoginServer", &VersionLocationAndUpdate::SetLoginServer)
        .Static("GetServerState", &VersionLocationAndUpdate::GetServerState)
        .Static("GetLoginUrls", &VersionLocationAndUpdate::GetLoginUrls)
        .Static("GetGameServerUrls", &VersionLocationAndUpdate::GetGameServerUrls)
        .Static("GetServerList", &VersionLocationAndUpdate::GetServerList)
        .Static("GetServerNameByID", &VersionLocationAndUpdate::GetServerNameByID);
}
