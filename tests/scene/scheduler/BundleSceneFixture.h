#pragma once
// The scheduler's world with scenes that come from packed bundles in a folder, and a frame pump that
// runs until the scheduler and the loader are idle.

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/loader/AssetBundleLoader.h"
#include "tests/assets/loader/LoaderTestEnv.h"
#include "tests/scene/scheduler/SchedulerFixture.h"

namespace scenetest {

namespace ab = YarvGame::AssetBundleModule;

class BundleSceneFixture : public SchedulerTest {
protected:
    // The scenes of `bundles` (a packed folder's platform folder) are loaded from there only.
    void OpenBundles(const std::filesystem::path& bundles) {
        for (const char* name : {"town", "forest"}) engine::SceneManager::Get().RemoveSource(name);
        env = std::make_unique<loadertest::LoaderEnv>(bundles);
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories(
            {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
        loader = ab::AssetBundleLoader::Get();
        ASSERT_NE(loader, nullptr);
        loader->LoadManifestAsset();
    }
    void CloseBundles() {
        engine::World::Reset();
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories({});
        env.reset();
    }
    // Frames (with the loader's steps) until the scheduler is idle; bundles open on worker threads.
    bool Settle() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            loader->OnUpdate();
            engine::Player::Step(1.0f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline) return false;
        } while (SceneSchedulerNative::IsBusy() || SceneSchedulerNative::IsUnloading() || loader->IsLoadingAB());
        return true;
    }

    std::unique_ptr<loadertest::LoaderEnv> env;
    ab::AssetBundleLoader* loader = nullptr;
};

}  // namespace scenetest
