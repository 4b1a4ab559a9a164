/*
 * Checks that InstallBundleModuleParts puts the real updater, loader and patch checker into the
 * root, where a failed cast means an empty slot or another implementation.
 */
#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/module/BundleModuleAssembly.h"
#include "assets/patch/AssetBundleCheckPatchUpdate.h"
#include "engine/core/World.h"

using namespace YarvGame::AssetBundleModule;

TEST(BundleModuleAssembly, FillsEverySlotOfTheRootWithTheRealParts) {
    engine::World::Reset();
    InstallBundleModuleParts();
    EXPECT_NE(dynamic_cast<AssetBundleUpdater*>(AssetBundleManager::updater()), nullptr);
    EXPECT_NE(dynamic_cast<AssetBundleLoader*>(AssetBundleManager::loader()), nullptr);
    EXPECT_NE(dynamic_cast<AssetBundleCheckPatchUpdate*>(AssetBundleManager::checkUpdatePatch()), nullptr);
    // The factories are static, so they are cleared to keep later tests from getting these parts.
    AssetBundleManager::SetPartFactories({});
    engine::World::Reset();
}
