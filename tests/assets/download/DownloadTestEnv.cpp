/*
 * Builds a working bundle module over a temporary folder for each download test and takes it down
 * again. SetUp first discards old state, then installs platform paths, preferences, the locator
 * and the part factories, and last gives the file manager an empty dictionary that tests fill with
 * records. Tests queue downloads and tick the updater themselves. Failures reach the test through
 * the locator's receiver and the static `reports`, started fake transfers through `fakes`.
 */
#include "tests/assets/download/DownloadTestEnv.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "assets/download/AssetBundleDownload.h"
#include "assets/patch/AssetBundleCheckPatchUpdate.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/wiring/Slot.h"

namespace dltest {

using namespace YarvGame::AssetBundleModule;

namespace {
struct RecordingReceiver : IAssetBundleException {
    void LoadExceptionCallBack(EmAbExceptionType, const std::string&,
                               AssetBundleDefine::AssetSubstitutionCallBack) override {}
    void DownLoadExceptionCallBack(EmAbExceptionType t, const std::string& n) override {
        // The receiver knows no fixture, so `reports` is static and keeps its entries across tests
        // until SetUp clears it.
        DownloadEnv::reports.push_back({t, n});
    }
};
struct RecordingLocator : YarvGame::ZQAssetBundleLocator {
    IAssetBundleException* ExceptionHandler() override { return &receiver; }
    RecordingReceiver receiver;
};
}  // namespace

void DownloadEnv::SetUp() {
    AssetBundleManager::DestroyForTests();
    engine::World::Reset();
    std::filesystem::create_directories(data_ / "pkg/Android");
    engine::PlatformInfo info;
    info.streamingAssetsPath = (data_ / "pkg").string();
    info.packagePath = info.streamingAssetsPath;
    info.persistentDataPath = (data_ / "data").string();
    engine::Platform::Set(info);
    // Comes after Platform::Set, so that the paths used from here on belong to this test's
    // temporary folder.
    AssetBundleFileManager::ResetPathsForTests();
    engine::PlayerPrefs::Open((data_ / "prefs.json").string());
    reports.clear();
    auto config = std::make_shared<AssetBundleConfig>();
    config->IncludeAssetBundle = true;
    // The game's locator with a receiver of the test's own, so the reported kinds can be read.
    locator_ = std::make_shared<RecordingLocator>();
    locator_->SetConfig(config);
    locator_->SetDownloadPath({"http://127.0.0.1:9/res"});
    Locator::SetInst(locator_);
    AssetBundleManager::PartFactories parts;
    parts.updater = [] { return std::make_unique<AssetBundleUpdater>(); };
    parts.checkUpdatePatch = [] { return std::make_unique<AssetBundleCheckPatchUpdate>(); };
    AssetBundleManager::SetPartFactories(std::move(parts));
    fm().fileInfoDict = std::make_unique<FileInfoDict>();
    fm().tempFileMgr->Init(AssetBundleFileManager::DPath_Url());
    updater().Initialize();
    // After the parts exist: making them resets the module's flags.
    AssetBundleManager::IsNeedDownloadAssetBundle = true;
}

void DownloadEnv::TearDown() {
    // Stopped first, while the paths and the file manager still exist: a stopping group writes the
    // dictionary to the download folder.
    if (auto* u = AssetBundleUpdater::Get()) u->Stop();
    engine::Slots::ResetAll();
    AssetBundleManager::DestroyForTests();
    AssetBundleManager::SetPartFactories({});
    Locator::SetInst(nullptr);
    engine::World::Reset();
    engine::PlayerPrefs::Close();
    engine::Platform::Reset();
    // These are raw pointers to transfers owned by the updater's downloads, which are gone by now.
    fakes.clear();
}

void DownloadEnv::SetDownloadPath(std::vector<std::string> urls) {
    locator_->SetDownloadPath(std::move(urls));
    updater().Initialize();
}

void DownloadEnv::AddRecord(const std::string& name, int32_t level, int64_t size, const std::string& md5) {
    AssetBundleFileInfo r;
    r.assetBundleName = name;
    r.internalName = name;
    r.downloadLevel = level;
    // An empty local hash beside a set download hash makes the record count as needed. Tests mark
    // a bundle as present by copying downloadHash into localHash.
    r.localHash = std::string();
    r.downloadHash = "hash-" + md5;
    r.downloadMD5 = md5;
    r.size = size;
    r.inAppAssetMark = 0;
    (*fm().fileInfoDict)[name] = r;
}

// Gives a copy, so changing it does not touch the dictionary; tests that edit a record go through
// fm().
AssetBundleFileInfo DownloadEnv::Record(const std::string& name) { return fm().fileInfoDict->at(name); }

void DownloadEnv::UseFakeTransfers() {
    AssetBundleDownload::TransferFactory.Fill(
        [this](const std::vector<std::string>&, bool resume, int64_t size, int32_t speed) {
            auto t = std::make_unique<FakeTransfer>();
            t->resume = resume;
            t->size = size;
            t->speed = speed;
            // The fake enters `fakes` only when Start runs, so LastFake needs a transfer that has
            // already been started.
            t->registry = &fakes;
            return t;
        });
}

// Each frame moves the manual clock by 20 ms but sleeps only 2 ms: 500 frames cover 10 s of game
// time in little more than 1 s. `done` is asked after the tick, so one frame runs even if it
// already holds.
bool DownloadEnv::RunUpdaterUntil(testsupport::ScopedManualClock& clock, const std::function<bool()>& done,
                                  int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        clock->Advance(0.02);
        engine::Time::BeginFrame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        updater().OnUpdate();
        if (done()) return true;
    }
    return false;
}

std::string DownloadEnv::DownloadFolder() const { return AssetBundleFileManager::DPath_Url(); }

}  // namespace dltest
