/*
 * Gives each bundle test a fresh start: SetUp drops the manager and the world, points the platform
 * folders at a packed fixture and a temporary folder, then registers a locator carrying a
 * configuration the test can edit. TearDown drops the manager, the world, the preferences and the
 * platform folders again.
 */
#include "tests/assets/bundle/BundleTestEnv.h"

#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"

namespace bundletest {

using namespace YarvGame::AssetBundleModule;

std::string Fixture(const std::string& name) { return std::string(YARV_BUNDLE_FIXTURES) + "/" + name; }

void BundleEnv::SetUp() {
    AssetBundleManager::DestroyForTests();
    engine::World::Reset();
    UsePackage("pkg");
    engine::PlayerPrefs::Open((data_ / "prefs.json").string());
    config_ = std::make_shared<AssetBundleConfig>();
    config_->IncludeAssetBundle = true;
    locator_ = std::make_shared<YarvGame::ZQAssetBundleLocator>();
    locator_->SetConfig(config_);
    Locator::SetInst(locator_);
}

void BundleEnv::TearDown() {
    AssetBundleManager::DestroyForTests();
    engine::World::Reset();
    engine::PlayerPrefs::Close();
    engine::Platform::Reset();
}

void BundleEnv::UsePackage(const std::string& fixture) {
    engine::PlatformInfo info;
    info.streamingAssetsPath = Fixture(fixture);
    info.packagePath = info.streamingAssetsPath;
    info.persistentDataPath = data_.str();
    engine::Platform::Set(info);
    // Comes after the new platform info is set, so that paths worked out for the earlier folders
    // are not kept.
    AssetBundleFileManager::ResetPathsForTests();
}

std::string BundleEnv::DownloadFolder() const { return data_.str() + "/Download/assets/Android/"; }

}  // namespace bundletest
