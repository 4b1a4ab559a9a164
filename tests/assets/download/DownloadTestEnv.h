#pragma once
// A bundle module with the updater and the patch checker installed, a temporary data folder, a game locator
// and a local file dictionary the test fills with records.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/download/BundleTransfer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

namespace dltest {

// A transfer the test finishes by hand.
struct FakeTransfer : YarvGame::AssetBundleModule::IBundleTransfer {
    std::string file, savePath, error, md5;
    float timeout = 0, progress = 0;
    bool done = false, attemptsLeft = true, stopped = false, resume = false;
    int64_t size = 0;
    int32_t speed = 0;
    std::function<void()> onException;
    std::function<void(int64_t)> onStart;
    std::function<void()> onUpdate;  // at each poll; the real transfer starts its thread at the first
    std::map<std::string, std::vector<FakeTransfer*>>* registry = nullptr;

    void SetCallbacks(std::function<void()> e, std::function<void(int64_t)> s) override {
        onException = std::move(e);
        onStart = std::move(s);
    }
    void Start(const std::string& f, const std::string& p, float t) override {
        file = f;
        savePath = p;
        timeout = t;
        if (registry) (*registry)[f].push_back(this);
    }
    bool Update() override {
        if (onUpdate) onUpdate();
        return done;
    }
    std::string Error() const override { return error; }
    std::string MD5() const override { return md5; }
    float Progress() const override { return progress; }
    bool HasAttemptsLeft() const override { return attemptsLeft; }
    void Stop() override { stopped = true; }
};

struct Report {
    YarvGame::AssetBundleModule::EmAbExceptionType type;
    std::string name;
};

class DownloadEnv : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Adds a needed record (level, size, MD5 of the server list) to the local file dictionary.
    void AddRecord(const std::string& name, int32_t level, int64_t size, const std::string& md5);
    YarvGame::AssetBundleModule::AssetBundleFileInfo Record(const std::string& name);
    YarvGame::AssetBundleModule::AssetBundleFileManager& fm() {
        return YarvGame::AssetBundleModule::AssetBundleManager::fileManager();
    }
    YarvGame::AssetBundleModule::AssetBundleUpdater& updater() {
        return *YarvGame::AssetBundleModule::AssetBundleUpdater::Get();
    }
    // Replaces transfers by fakes kept in `fakes` (newest last per name).
    void UseFakeTransfers();
    FakeTransfer& LastFake(const std::string& name) { return *fakes[name].back(); }
    std::string DownloadFolder() const;
    // Ticks the updater in frames of 20 ms of `clock` (with a short real pause for the transfer threads)
    // until `done`; false when it is not done within `maxFrames`.
    bool RunUpdaterUntil(testsupport::ScopedManualClock& clock, const std::function<bool()>& done, int maxFrames);
    void SetDownloadPath(std::vector<std::string> urls);

    testsupport::TempDir data_{"yarv-downloads"};
    std::shared_ptr<YarvGame::ZQAssetBundleLocator> locator_;
    std::map<std::string, std::vector<FakeTransfer*>> fakes;

    static inline std::vector<Report> reports;
};

}  // namespace dltest
