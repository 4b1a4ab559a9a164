#pragma once
// A clean bundle module for each test: platform folders pointing at a packed package and a temporary data
// folder, a preferences store of its own, and a game locator with a configuration the test can change.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "tests/support/TempDir.h"

namespace bundletest {

std::string Fixture(const std::string& name);  // a packed fixture root (holds "Android/")

class BundleEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Points the streaming-assets folder at another packed fixture.
    void UsePackage(const std::string& fixture);
    YarvGame::AssetBundleModule::AssetBundleFileManager& fm() {
        return YarvGame::AssetBundleModule::AssetBundleManager::fileManager();
    }
    std::string DownloadFolder() const;

    testsupport::TempDir data_{"yarv-bundles"};
    std::shared_ptr<YarvGame::ZQAssetBundleLocator> locator_;
    std::shared_ptr<YarvGame::AssetBundleModule::AssetBundleConfig> config_;
};

}  // namespace bundletest
