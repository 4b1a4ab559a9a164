/*
 * Drives the file manager's start-up frame by frame against a local HTTP server: build the
 * dictionary, download the file list, download the manifest, then merge the list. Start() sets the
 * addresses and initialises, RunFrames() calls OnUpdate(), and ends_ counts the completion
 * callbacks. Failures reach a recording receiver, which adds them to g_reports, and the machine
 * then stays paused until Continue(). Downloads go through a factory slot that SetUp() fills with
 * a blocking downloader, so a download takes one frame; two tests clear the slot to use the real
 * one.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/web/WebRequest.h"
#include "engine/wiring/Slot.h"
#include "tests/assets/bundle/BundleTestEnv.h"
#include "tests/support/ManualClock.h"
#include "tests/support/nginx/NginxServer.h"

using namespace YarvGame::AssetBundleModule;
using bundletest::BundleEnv;
namespace fs = std::filesystem;

namespace {

// Fetches `base + file` from each base URL in turn, all within one Update.
class BlockingListDownloader : public IFileListDownloader {
public:
    explicit BlockingListDownloader(std::vector<std::string> urls) : urls_(std::move(urls)) {}
    // Just stores the request; the transfer happens in Update().
    void Download(const std::string& file, bool, float timeout) override {
        file_ = file;
        timeout_ = timeout;
    }
    bool Update() override {
        // Stays as the result when urls_ is empty, since the loop then never runs.
        error_ = "no base URL";
        for (const auto& base : urls_) {
            // Plain concatenation, so a base URL has to end with a slash.
            auto request = engine::WebRequest::Get(base + file_);
            request->SendAndWait(timeout_);
            if (!request->hasError()) {
                bytes_ = request->downloadHandler()->data();
                error_.clear();
                break;
            }
            // Overwritten by the next failure and cleared by a success, so after a full miss
            // error() tells why the last address failed.
            error_ = request->error();
        }
        // True means finished, not successful: it is returned after a miss too, and an empty
        // error() marks success.
        return true;
    }
    std::string error() const override { return error_; }
    std::vector<uint8_t> bytes() const override { return bytes_; }
    // Update() leaves no transfer running behind it, so there is nothing to stop.
    void Stop() override {}

private:
    std::vector<std::string> urls_;
    std::string file_, error_;
    float timeout_ = 0;
    std::vector<uint8_t> bytes_;
};

struct Report {
    EmAbExceptionType type;
    std::string file;
};
// Outlives the fixture, so SetUp() has to clear it or a test would see the reports of the one
// before.
std::vector<Report> g_reports;

struct RecordingReceiver : IAssetBundleException {
    // Load failures are dropped; these tests look at download failures.
    void LoadExceptionCallBack(EmAbExceptionType, const std::string&,
                               AssetBundleDefine::AssetSubstitutionCallBack) override {}
    void DownLoadExceptionCallBack(EmAbExceptionType t, const std::string& f) override { g_reports.push_back({t, f}); }
};

struct RecordingLocator : YarvGame::ZQAssetBundleLocator {
    // Points into the locator itself, so it is valid as long as the locator lives.
    IAssetBundleException* ExceptionHandler() override { return &receiver; }
    RecordingReceiver receiver;
};

class UpdateMachine : public BundleEnv {
protected:
    void SetUp() override {
        // Has to run first, as config_ is used below.
        BundleEnv::SetUp();
        g_reports.clear();
        // The game's locator with a receiver of the test's own, so the reported kinds can be read.
        auto recording = std::make_shared<RecordingLocator>();
        recording->SetConfig(config_);
        locator_ = recording;
        // locator_ and the global instance must be the same object, or the addresses given in
        // Start() would not reach the manager.
        Locator::SetInst(locator_);
        AssetBundleFileManager::DownloaderFactory.Fill(
            [](const std::vector<std::string>& urls) { return std::make_unique<BlockingListDownloader>(urls); });
        // The resource server: the v2 pack, laid out as base URL + "Android/".
        fs::copy(bundletest::Fixture("server_v2"), server_.root(), fs::copy_options::recursive);
        config_->selectDownloadMode = DownloadABMode::DownloadABNoUI;
        AssetBundleManager::IsNeedDownloadAssetBundle = true;
    }
    void TearDown() override {
        // The slots are global; without the reset the blocking downloader would leak into later
        // tests.
        engine::Slots::ResetAll();
        BundleEnv::TearDown();
    }
    void Start(std::vector<std::string> urls) {
        // The addresses must be in place before Initialize().
        locator_->SetDownloadPath(std::move(urls));
        fm().Initialize([this] { ++ends_; });
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) fm().OnUpdate();
    }
    // operator[] adds a blank entry for an unknown name, so to check that a name is absent use
    // count() instead.
    AssetBundleFileInfo& R(const std::string& name) { return (*fm().fileInfoDict)[name]; }

    testsupport::NginxServer server_;
    int ends_ = 0;
};

}  // namespace

TEST_F(UpdateMachine, MergesTheServerListAgainstThePackage) {
    engine::ScopedLogCapture cap;
    // The first address has no such folder on the server, so the list has to come from the second.
    Start({server_.Url("nowhere"), server_.BaseUrl()});
    RunFrames(10);
    EXPECT_EQ(fm().nowStep, ABFileManagerInitStep::None);
    EXPECT_EQ(ends_, 1);
    EXPECT_TRUE(fm().configUpdateEnd);
    // Url("nowhere") has no trailing slash and BaseUrl() has one; the manager adds the slash just
    // where it is missing.
    EXPECT_TRUE(cap->Contains("[AssetBundleFileManager]下载目录地址1:" + server_.Url("nowhere") + "/Android/"));
    EXPECT_TRUE(cap->Contains("[AssetBundleFileManager]下载目录地址2:" + server_.BaseUrl() + "Android/"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "采用了分级下载资源"));
    EXPECT_EQ(fm().GetMaxDivideResLevel(), 2);

    // The server's bytes are kept as received.
    const std::string served = server_.root().string() + "/Android/";
    EXPECT_EQ(engine::Files::ReadAllBytes(DownloadFolder() + "DownloadFileList.json"),
              engine::Files::ReadAllBytes(served + "FileList.json"));
    EXPECT_EQ(engine::Files::ReadAllBytes(DownloadFolder() + "AssetBundleManifest.json"),
              engine::Files::ReadAllBytes(served + "AssetBundleManifest.json"));

    auto server = ParseFileList(engine::Files::ReadAllText(served + "FileList.json"));
    // Unchanged hash: keeps the package copy, takes the server's fields.
    EXPECT_EQ(R("common/font.ab").inAppAssetMark, 0);
    // The package file stays in use, yet the MD5 on record is now the server's.
    EXPECT_EQ(TextOf(R("common/font.ab").downloadMD5), TextOf(server["common/font.ab"].MD5));
    EXPECT_FALSE(R("common/font.ab").NeedDownload());
    // Changed bundle: the download folder's copy is to be used and fetched.
    EXPECT_EQ(R("ui/login.ab").inAppAssetMark, 1);
    EXPECT_TRUE(R("ui/login.ab").NeedDownload());
    // New bundle.
    EXPECT_EQ(TextOf(R("extra/new.ab").localHash), "");
    EXPECT_EQ(R("extra/new.ab").inAppAssetMark, 1);
    EXPECT_TRUE(R("extra/new.ab").NeedDownload());
    // The range 0 to 2 reaches the highest level found above, so both files to fetch are in it;
    // common/font.ab is left out because its hash is unchanged.
    EXPECT_EQ(fm().GetDownloadFileList(0, 2), (std::vector<std::string>{"ui/login.ab", "extra/new.ab"}));
    // A miss on one address is no failure as long as a later one answers.
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(UpdateMachine, MaintenanceMergesWhatIsThereWithoutDownloading) {
    // Set before Start(), so that the machine sees it from its first frame.
    locator_->SetIsServerMaintenanceDuring(true);
    Start({server_.BaseUrl()});
    engine::ScopedLogCapture cap;
    RunFrames(4);
    EXPECT_EQ(ends_, 1);
    EXPECT_TRUE(cap->Contains("[AssetBundle模块]服务器维护中，不会下载FileList.json和AssetBundleManifest.json"));
    EXPECT_TRUE(server_.AccessLog().empty());
    // With no server list to compare against, the package copy stands.
    EXPECT_FALSE(R("ui/login.ab").NeedDownload());
}

TEST_F(UpdateMachine, OnlyTheListWhenAsked) {
    Start({server_.BaseUrl()});
    // Both callbacks raise ends_, so the count of 1 below shows that this call replaces the one
    // made by Start() and does not run in addition to it. The true asks for the list without the
    // manifest.
    fm().CheckFileList([this] { ++ends_; }, true);
    RunFrames(8);
    EXPECT_EQ(ends_, 1);
    EXPECT_FALSE(fs::exists(DownloadFolder() + "AssetBundleManifest.json"));
    // The merge still takes place without the manifest.
    EXPECT_TRUE(R("extra/new.ab").NeedDownload());
}

TEST_F(UpdateMachine, FailedListDownloadPausesUntilContinue) {
    Start({server_.StatusUrl(404)});
    engine::ScopedLogCapture cap;
    RunFrames(5);
    EXPECT_EQ(fm().nowStep, ABFileManagerInitStep::DownloadFileList);
    EXPECT_EQ(fm().nowState, ABFileManagerInitStepState::Pause);
    // Five frames but one report: the machine pauses after the first failure and does not try
    // again by itself.
    ASSERT_EQ(g_reports.size(), 1u);
    // A 404 is reported as TimeOut too; the status is found in the log text alone.
    EXPECT_EQ(g_reports[0].type, EmAbExceptionType::TimeOut);
    EXPECT_EQ(g_reports[0].file, "FileList.json");
    // The warning keeps its text and says why the download failed.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning,
                              "[AssetBundleFileManager]下载FileList.json超时：HTTP/1.1 404 Not Found"));
    const size_t requests = server_.AccessLog().size();
    RunFrames(5);
    EXPECT_EQ(server_.AccessLog().size(), requests) << "paused frames change nothing";

    // Written straight to the manager, past the locator, so the "Android/" part has to be spelled
    // out here.
    fm().downloadUrls = {server_.BaseUrl() + "Android/"};
    // Takes up the paused step again, with no new Initialize(), and the callback given in Start()
    // still fires.
    fm().Continue();
    RunFrames(6);
    EXPECT_EQ(fm().nowStep, ABFileManagerInitStep::None);
    EXPECT_EQ(ends_, 1);
}

TEST_F(UpdateMachine, NoDownloadAddressIsAFailedDownloadNotAnEndlessError) {
    AssetBundleFileManager::DownloaderFactory.Clear();  // the real per-frame downloader refuses an empty list
    Start({});
    engine::ScopedLogCapture cap;
    RunFrames(5);
    EXPECT_EQ(fm().nowStep, ABFileManagerInitStep::DownloadFileList);
    EXPECT_EQ(fm().nowState, ABFileManagerInitStepState::Pause);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].type, EmAbExceptionType::NetworkError);
    EXPECT_EQ(g_reports[0].file, "FileList.json");
    // The refusal is turned into a normal failure; were it to escape OnUpdate(), it would be
    // logged again on each frame.
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 0u);

    // The blocking downloader again, so that the retry fits into a fixed number of frames.
    AssetBundleFileManager::DownloaderFactory.Fill(
        [](const std::vector<std::string>& urls) { return std::make_unique<BlockingListDownloader>(urls); });
    fm().downloadUrls = {server_.BaseUrl() + "Android/"};
    fm().Continue();
    RunFrames(6);
    EXPECT_EQ(ends_, 1) << "a later address lets start-up go on";
}

TEST_F(UpdateMachine, BrokenSavedListGoesBackToDownloadingIt) {
    Start({server_.BaseUrl()});
    RunFrames(2);                               // dictionary built, list downloaded
    fm().nowStep = ABFileManagerInitStep::End;  // skip the manifest; break the saved list
    fm().nowState = ABFileManagerInitStepState::Start;
    // The text breaks off inside "true", so it is not valid JSON.
    engine::Files::AtomicWrite(DownloadFolder() + "DownloadFileList.json", "{\"a.ab\": {\"size\": tru");
    engine::ScopedLogCapture cap;
    RunFrames(1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetBundleFileManager]解析下载的Filelist失败"));
    EXPECT_EQ(fm().nowState, ABFileManagerInitStepState::Pause);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].type, EmAbExceptionType::NetworkError);
    EXPECT_EQ(ends_, 0);
    // The saved list is still broken at this point, so the run can end well only by downloading it
    // again.
    fm().Continue();
    RunFrames(8);
    EXPECT_EQ(ends_, 1);
    EXPECT_TRUE(R("extra/new.ab").NeedDownload());
}

TEST_F(UpdateMachine, AnEntryThatCannotBeDownloadedAsListedRefusesTheList) {
    struct Case {
        const char* entry;
        const char* why;  // in the error
    };
    // The first two sizes fit a signed 64-bit integer (the second is its largest value), so they
    // parse and are refused for their range. A missing, an empty and a null MD5 count as the same
    // fault.
    const Case cases[] = {
        {R"({"size": 4611686018439976909, "assetsHash": "h", "MD5": "m"})", "has the size 4611686018439976909"},
        {R"({"size": 9223372036854775807, "assetsHash": "h", "MD5": "m"})", "has the size 9223372036854775807"},
        {R"({"size": -1, "assetsHash": "h", "MD5": "m"})", "has the size -1"},
        {R"({"size": 1, "assetsHash": "h"})", "has no MD5"},
        {R"({"size": 1, "assetsHash": "h", "MD5": ""})", "has no MD5"},
        {R"({"size": 1, "assetsHash": "h", "MD5": null})", "has no MD5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // All cases share one fixture, so reports and count start afresh for each.
        g_reports.clear();
        ends_ = 0;
        // ok.ab is a valid entry; it stands beside the bad one to show that a single bad entry
        // refuses the whole list.
        server_.WriteFile(
            "Android/FileList.json",
            std::string(R"({"ok.ab": {"size": 1, "assetsHash": "h", "MD5": "m"}, "big.ab": )") + c.entry + "}");
        // Initialises again although the case before left the machine paused.
        Start({server_.BaseUrl()});
        engine::ScopedLogCapture cap;
        RunFrames(8);
        EXPECT_EQ(ends_, 0);
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetBundleFileManager]解析下载的Filelist失败"));
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, std::string("FileList: big.ab ") + c.why));
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].type, EmAbExceptionType::NetworkError);
        EXPECT_EQ(g_reports[0].file, "FileList.json");
        // count() and not R(), which would add the very entry being looked for.
        EXPECT_FALSE(fm().fileInfoDict->count("big.ab")) << "nothing of the list is merged";
        EXPECT_FALSE(fm().fileInfoDict->count("ok.ab"));
    }
    // An entry with nothing to fetch (no hash, or the hash of the package's copy) needs no MD5.
    g_reports.clear();
    // Read from the dictionary, so that the list below names exactly the hash the package copy
    // has.
    const std::string held(TextOf(R("common/font.ab").localHash));
    ASSERT_FALSE(held.empty());
    server_.WriteFile("Android/FileList.json", R"({"ok.ab": {"size": 1, "assetsHash": "h", "MD5": "m"},
        "plain.ab": {"size": 0}, "common/font.ab": {"size": 3, "assetsHash": ")" +
                                                   held + R"("}})");
    Start({server_.BaseUrl()});
    RunFrames(8);
    // ends_ was set to 0 in the last case and that run never finished, so this 1 belongs to the
    // list just served.
    EXPECT_EQ(ends_, 1);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(UpdateMachine, UnsafeServerNamesTouchNothingOutsideTheDownloadRoot) {
    testsupport::TempDir outside;
    engine::Files::AtomicWrite(outside.str() + "/victim", "keep");
    // Four names to refuse: one that climbs out, an absolute one, one that climbs out once
    // resolved (a/../../victim is ../victim) and one with a control character. ok.ab is the
    // control.
    const std::string list = std::string("{") + "\"../x\": {\"size\": 1, \"assetsHash\": \"h\", \"MD5\": \"m\"}," +
                             "\"/etc/passwd\": {\"size\": 1, \"assetsHash\": \"h\", \"MD5\": \"m\"}," +
                             "\"a/../../victim\": {\"size\": 1, \"assetsHash\": \"h\", \"MD5\": \"m\"}," +
                             "\"bad\\u0001name.ab\": {\"size\": 1, \"assetsHash\": \"h\", \"MD5\": \"m\"}," +
                             "\"ok.ab\": {\"size\": 1, \"assetsHash\": \"h\", \"MD5\": \"m\"}}";
    server_.WriteFile("Android/FileList.json", list);
    Start({server_.BaseUrl()});
    engine::ScopedLogCapture cap;
    RunFrames(8);
    // Unlike a bad size or MD5, a bad name drops its own entry and the rest of the list is merged.
    EXPECT_EQ(ends_, 1);
    for (const char* bad : {"../x", "/etc/passwd", "a/../../victim", "bad\x01name.ab"}) {
        EXPECT_FALSE(fm().fileInfoDict->count(bad)) << bad;
        EXPECT_FALSE(fm().GetAssetBundlePath(bad));
    }
    EXPECT_TRUE(fm().fileInfoDict->count("ok.ab"));
    // At least one error for each of the four names.
    EXPECT_EQ(cap->Count(engine::LogLevel::Error) >= 4, true);
    // Saving checks the name by itself, so a caller that skips the list cannot get past the rule.
    EXPECT_THROW(AssetBundleFileManager::SaveDownloadFile("../x", {'z'}), engine::ArgumentException);
    EXPECT_FALSE(fs::exists(data_.str() + "/Download/assets/x"));
    EXPECT_EQ(engine::Files::ReadAllText(outside.str() + "/victim"), "keep");
}

TEST_F(UpdateMachine, RunsOverThePerFrameHttpDownloader) {
    AssetBundleFileManager::DownloaderFactory.Clear();  // the real per-frame downloader
    testsupport::ScopedManualClock clock;
    Start({server_.BaseUrl()});
    // The bound makes a stalled download fail the checks below instead of hanging: 2000 frames of
    // 1/60 s are about 33 s on the manual clock.
    for (int frame = 0; frame < 2000 && fm().nowStep != ABFileManagerInitStep::None; ++frame) {
        engine::Time::BeginFrame(1.0f / 60);
        fm().OnUpdate();
        // The server answers in real time while the manual clock moves only through BeginFrame(),
        // so the loop has to give it some.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(fm().nowStep, ABFileManagerInitStep::None);
    EXPECT_EQ(ends_, 1);
    EXPECT_TRUE(R("extra/new.ab").NeedDownload());
    EXPECT_TRUE(fs::exists(DownloadFolder() + "AssetBundleManifest.json"));
}
