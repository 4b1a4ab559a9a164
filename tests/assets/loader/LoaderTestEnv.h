/*
 * Sets up a bundle loader that reads from one folder and is advanced by hand, a frame at a time.
 * LoaderEnv installs its locator and path lookup globally, then creates the loader, and undoes
 * this when destroyed, so only one should live at a time. A test writes bundles into the folder,
 * starts loads through `loader`, and pumps frames until its condition holds. Settings and reported
 * errors pass through the public fields of `locator`.
 */
#pragma once
// A loader over bundle files in one folder, a locator whose answers the test sets, and a frame pump.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace loadertest {

namespace ab = YarvGame::AssetBundleModule;

// The fields are read on each call, so a test can change an answer while the loader runs. Load
// errors are collected in `errors` in the order reported.
class TestLocator : public ab::IAssetBundleLocator {
public:
    ab::AssetBundleConfig* Config() override { return &config; }
    const std::vector<std::string>& DownloadPath() override { return empty; }
    const std::vector<std::string>& ClientVersionPath() override { return empty; }
    const std::vector<std::string>& Variants() override { return variants; }
    std::string ConfigType() override { return configType; }
    std::string Language() override { return language; }
    float DelayRemoveTime() override { return delay; }
    bool CacheAllAssetsForResident() override { return cacheResident; }
    bool CacheAllUsedAssets() override { return cacheUsed; }
    bool IsServerMaintenanceDuring() override { return false; }
    ab::IAssetBundleException* ExceptionHandler() override { return receiver; }
    void OnResourceLoadError(const std::string& reason) override { errors.push_back(reason); }

    ab::AssetBundleConfig config;
    std::vector<std::string> empty, variants, errors;
    std::string configType, language;
    float delay = 0;
    bool cacheResident = true;
    bool cacheUsed = false;
    ab::IAssetBundleException* receiver = nullptr;
};

// Installs the locator and points the loader at `folder` for the test's lifetime.
class LoaderEnv {
public:
    explicit LoaderEnv(std::filesystem::path folder) : folder_(std::move(folder)) {
        locator = std::make_shared<TestLocator>();
        ab::Locator::SetInst(locator);
        auto dir = folder_;
        // The lambda holds its own copy of the folder, so it does not depend on this object. A
        // missing file gives nullopt rather than a path that cannot be opened.
        ab::AssetBundleLoader::BundlePath.Fill([dir](const std::string& bundle, bool) -> std::optional<std::string> {
            auto path = dir / bundle;
            if (!std::filesystem::exists(path)) return std::nullopt;
            return path.string();
        });
        loader = std::make_unique<ab::AssetBundleLoader>();
    }
    // The loader goes first, while the routines, the path lookup and the locator it works with are
    // still in place.
    ~LoaderEnv() {
        loader.reset();
        engine::RoutineScheduler::Reset();
        ab::AssetBundleLoader::BundlePath.Clear();
        ab::Locator::SetInst(nullptr);
    }

    // One frame: the loader's steps and the routines.
    void Frame() {
        // Time advances first, so the loader and the routines both see this frame's 1/30 s step.
        engine::Time::BeginFrame(1.0f / 30);
        loader->OnUpdate();
        engine::RoutineScheduler::ResumeAll();
    }
    // Frames until `done` holds (bundle opens finish on worker threads); false after 5 s.
    template <class Pred>
    bool PumpUntil(Pred done) {
        // The limit uses the real clock because worker threads do not follow engine time. `done`
        // is checked before the first frame, so a condition that already holds runs none.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool PumpIdle() {
        return PumpUntil([this] { return !loader->IsLoadingAB(); });
    }

    // Each asset's content is derived from its name, "bytes of " plus the name, so a test can tell
    // which asset it got. An empty `entry` falls back to the asset name.
    void WriteBundle(const std::string& name, std::vector<engine::BundleAssetEntry> assets) {
        engine::AssetBundleWriter writer(name);
        for (auto& entry : assets) {
            std::string bytes = "bytes of " + entry.name;
            if (entry.entry.empty()) entry.entry = entry.name;
            writer.Add(entry, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        auto path = folder_ / name;
        // Bundle names may contain folders, which must exist before the file is written.
        std::filesystem::create_directories(path.parent_path());
        writer.WriteTo(path.string());
    }

    std::shared_ptr<TestLocator> locator;
    std::unique_ptr<ab::AssetBundleLoader> loader;

private:
    std::filesystem::path folder_;
};

inline engine::BundleAssetEntry Entry(std::string name, std::string kind) {
    return engine::BundleAssetEntry{std::move(name), std::move(kind), 0, ""};
}

}  // namespace loadertest
