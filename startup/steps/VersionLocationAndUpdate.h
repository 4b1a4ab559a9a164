#pragma once
// Start-up step 3: finds the server group this client belongs to and fetches its configuration. Its ten
// sub-steps check for a newly installed package, read the packaged web server list, check the network,
// download the package table (and the product table it names), the group table (locating the group by
// resource version and channel), the group's notices, server list, web config and further files, and
// finally check the package version against the accepted range and fetch the patch server's
// "client_version"; a changed resource version runs the whole location again.
//
// What the step learns stays in a process-wide store (the static members below) that the controller,
// the login step and the scripts read until the next pass overwrites it.
//
// Every failure pauses its sub-step and shows the host's network-error box (StartUpModule's OK
// callback) with the sub-step's code; OK retries. Without a host callback the sub-step stays paused.
// A stop (logout, return to step 2) makes every poll idle; a download under way is left to end by
// itself and its result is ignored. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/http/HttpDownloader.h"
#include "startup/framework/StartUpErrorCode.h"
#include "startup/framework/StartUpStep.h"
#include "startup/steps/WebConfigFiles.h"

namespace YarvGame::StartUp::Version {

class VersionLocationAndUpdate : public StartUpStep {
public:
    static constexpr const char* CACHED_INSTALL_VERSION_KEY = "cached_install_version";
    static constexpr const char* WEB_SERVER_URL_FILE = "web_server_url.json";
    static constexpr float kDownloadTimeOut = 10;
    // Largest configuration file step 3 accepts; a longer body fails its download with that file's code.
    static constexpr size_t kMaxConfigBytes = 4u << 20;
    // Longest part of a body a "完成：" line shows (its length follows).
    static constexpr size_t kLoggedBodyBytes = 512;

    VersionLocationAndUpdate() : StartUpStep("VersionLocationAndUpdate") {}

    // initChannel = startChannel, then the first sub-step.
    void Start() override;

    std::string startChannel;

    // ---- the store ----
    static inline std::string initChannel;
    static inline std::optional<std::vector<std::string>> webServerUrls;
    static inline std::string productConfigUrl;
    static inline std::string clientVersion;
    static inline std::string InstallVersion;
    static inline std::string clientChannel;
    static inline std::optional<GroupConfig::Group> locatedGroup;
    static inline std::shared_ptr<StartUp::ServerListConfig> serverListConfig;
    static inline std::shared_ptr<StartUp::WebConfig> webConfig;
    static inline std::map<std::string, std::vector<uint8_t>> otherConfigs;

    // ---- queries; those of the web config or the server list raise InvalidOperationException before
    // that file was loaded ----
    static std::optional<std::vector<std::string>> GetPatchUrls();
    static std::optional<std::string> GetPatchUrl();
    static std::string GetConfigType();
    // The located group's folder, "" before a group is located.
    static std::string GetLocatedGroup();
    static std::optional<std::vector<uint8_t>> GetOhterConfigData(const std::string& configName);
    static bool IsInternalLoginMode();
    static void SetLoginServer(int32_t id);
    static ServerState GetServerState(int32_t zoneid);
    // The zone is not used: the login servers are the chosen ones, else the unified ones.
    static std::optional<std::vector<std::string>> GetLoginUrls(int32_t zoneid);
    // None for an unknown zone.
    static std::optional<std::vector<std::string>> GetGameServerUrls(int32_t zoneId);
    static std::vector<Game> GetServerList();
    static std::string GetServerNameByID(int32_t id);

    // Empties the store (teardown, tests).
    static void ResetStore();
};

// What the ten sub-steps share: the failure box and the idle rule of their polls. Sub-steps are made
// with std::make_shared; the box's OK reaches a sub-step only while it lives and no stop has begun.
class VersionSubStep : public StartUpSubStep,
                       public IStartUpStepAction,
                       public std::enable_shared_from_this<VersionSubStep> {
public:
    using StartUpSubStep::StartUpSubStep;
    ~VersionSubStep() override;

    // Nothing asks these sub-steps for an outcome from outside: they learn it by polling.
    void OnSuccess() override {}
    void OnFailure() override {}

protected:
    // Pauses and shows the network-error box with `code`; its OK runs `retry`.
    void Fail(int32_t code, std::function<void()> retry);
    bool Idle() const { return IsPause() || forceStopStart; }
    // A new downloader over `urls` asked for `file` with the ten-second stall limit and the size cap.
    void StartDownload(const std::vector<std::string>& urls, const std::string& file, bool useTimeStamp);
    // Steps the downloader; true once it has finished (then `error` says how).
    bool DownloadDone();
    std::string DownloadError() const;
    std::vector<uint8_t> TakeBody();
    // The failed download's warning: `text` and then why it failed.
    void WarnDownloadFailed(const std::string& text) const;
    // A body as a "完成：" line shows it: at most kLoggedBodyBytes of it, cut on a character boundary, and its
    // length.
    static std::string LoggedBody(const std::vector<uint8_t>& body);
    // The error log of a file that arrived but cannot be used: the error, the file and its box's code.
    static void LogUnusable(const std::exception& e, const std::string& file, int32_t code);

    std::unique_ptr<Network::HttpDownloaderUpdate> downloader;
};

class SubStepCheckVersion : public VersionSubStep {
public:
    SubStepCheckVersion() : VersionSubStep("VersionLocationStep.SubStepCheckVersion") {}
    void Start() override;

    bool isABEncryption = false;
    std::string installVersion;
};

class SubStepLoadWebServerURL : public VersionSubStep {
public:
    SubStepLoadWebServerURL() : VersionSubStep("VersionLocationStep.SubStepLoadWebServerURL") {}
    void Start() override;
};

class SubStepConnectWebServer : public VersionSubStep {
public:
    SubStepConnectWebServer() : VersionSubStep("VersionLocationStep.Connect_WebServer") {}
    void Start() override;
    void OnUpdate() override;
};

class SubStepDownloadPackageConfig : public VersionSubStep {
public:
    static constexpr const char* PACKAGE_CONFIG_FILE = "package_config.json";

    SubStepDownloadPackageConfig() : VersionSubStep("VersionLocationStep.SubStepDownloadPackageConfig") {}
    void Start() override;
    void OnUpdate() override;

    // The first package entry, by own key in order (with the version code, then bare), that lists it
    // and carries `key`.
    static const PackageConfig::Group* FindPackage(const std::vector<PackageConfig::Group>& groups,
                                                   const std::string& key);

    std::string currentFileName = PACKAGE_CONFIG_FILE;
    int32_t errorCode = StartUpErrorCode::DOWNLOAD_PACKAGE_CONFIG_FAIL;

private:
    void OnPackageConfig(const std::vector<uint8_t>& body);
    void ApplySubChannel(const std::vector<PackageConfig::Group>& groups);
};

// Sub-steps 5 to 8: one file of the located group (5: the group table itself), handled when it arrives.
class SubStepDownloadGroupFile : public VersionSubStep {
public:
    void Start() override;
    void OnUpdate() override;

protected:
    SubStepDownloadGroupFile(std::string displayName, std::string fileName, int32_t code)
        : VersionSubStep(std::move(displayName)), fileName_(std::move(fileName)), code_(code) {}
    virtual std::string Path() const;
    // Raises when the body does not parse or does not fit.
    virtual void Handle(const std::vector<uint8_t>& body) = 0;

private:
    std::string fileName_;
    int32_t code_;
};

class SubStepDownloadGroupConfig : public SubStepDownloadGroupFile {
public:
    SubStepDownloadGroupConfig();

protected:
    std::string Path() const override { return "group.json"; }
    void Handle(const std::vector<uint8_t>& body) override;
};

class SubStepDownloadNoticeConfig : public SubStepDownloadGroupFile {
public:
    SubStepDownloadNoticeConfig();

protected:
    void Handle(const std::vector<uint8_t>& body) override;
};

class SubStepDownloadServerList : public SubStepDownloadGroupFile {
public:
    SubStepDownloadServerList();

protected:
    void Handle(const std::vector<uint8_t>& body) override;
};

class SubStepDownloadWebConfig : public SubStepDownloadGroupFile {
public:
    SubStepDownloadWebConfig();

protected:
    void Handle(const std::vector<uint8_t>& body) override;
};

class SubStepDownloadOtherConfig : public VersionSubStep {
public:
    SubStepDownloadOtherConfig() : VersionSubStep("VersionLocationStep.SubStepDownloadOtherConfig") {}
    void Start() override;
    void OnUpdate() override;

    // 10321 for the first file and from the tenth on, 10322..10329 for the second to the ninth.
    static int32_t ErrorCodeOf(int index);

    std::vector<std::string> configFileNames;
    static inline int otherConfigDownloadIndex = 0;

private:
    void DownloadCurrent();
};

class SubStepCheckBundleUpdate : public VersionSubStep {
public:
    SubStepCheckBundleUpdate() : VersionSubStep("VersionLocationStep.CheckBundleUpdate") {}
    void Start() override;
    void OnUpdate() override;

    BundleUpdateCallBack bundleUpdateCallBack;
    // True while the servers are under maintenance: the resource version is then not fetched.
    std::function<bool()> checkClientVersionCallBack;

private:
    void CheckRange();
    void NewPackage();
    void FetchClientVersion();
};

}  // namespace YarvGame::StartUp::Version
