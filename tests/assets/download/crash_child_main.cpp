// A client that downloads download level 1 from a resource server and exits 0 when the level is complete;
// the crash test ends it with SIGKILL at random moments and starts it again.
// Usage: crash_child DATA_DIR BASE_URL INITIAL_DICT
// The local file dictionary is the one a previous run wrote, or INITIAL_DICT on the first run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/time/Time.h"

using namespace YarvGame::AssetBundleModule;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_child DATA_DIR BASE_URL INITIAL_DICT\n");
        return 2;
    }
    const std::string data = argv[1];
    fs::create_directories(data + "/pkg/Android");
    engine::PlatformInfo info;
    info.streamingAssetsPath = data + "/pkg";
    info.packagePath = info.streamingAssetsPath;
    info.persistentDataPath = data + "/data";
    engine::Platform::Set(info);
    engine::PlayerPrefs::Open(data + "/prefs.json");
    auto config = std::make_shared<AssetBundleConfig>();
    config->IncludeAssetBundle = true;
    auto locator = std::make_shared<YarvGame::ZQAssetBundleLocator>();
    locator->SetConfig(config);
    locator->SetDownloadPath({argv[2]});
    Locator::SetInst(locator);
    AssetBundleManager::PartFactories parts;
    parts.updater = [] { return std::make_unique<AssetBundleUpdater>(); };
    AssetBundleManager::SetPartFactories(std::move(parts));
    auto& fm = AssetBundleManager::fileManager();
    const std::string local = AssetBundleFileManager::DPath_Url() + "LocalFileDict.json";
    const std::string dictPath = fs::exists(local) ? local : argv[3];
    fm.fileInfoDict = std::make_unique<FileInfoDict>(ParseFileInfoDict(engine::Files::ReadAllText(dictPath)));
    fm.tempFileMgr->Init(AssetBundleFileManager::DPath_Url());
    auto* updater = AssetBundleUpdater::Get();
    updater->Initialize();
    AssetBundleManager::IsNeedDownloadAssetBundle = true;
    // Short write intervals, so the kills land between many writes.
    AssetBundleUpdater::writeInterval = 1;
    bool done = false;
    updater->UpdateAssetBundleByLevel(1, true, {std::function<void(int32_t)>([&](int32_t) { done = true; })}, {});
    auto last = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 100 * 300 && !done; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto now = std::chrono::steady_clock::now();
        engine::Time::BeginFrame(std::chrono::duration<float>(now - last).count());
        last = now;
        updater->OnUpdate();
        // A failed bundle is retried at once (the game's receiver decides this; here it always retries).
        if (!updater->downloadGroupLists.empty() && updater->downloadGroupLists.front()->updateError) updater->Retry();
    }
    return done ? 0 : 3;
}
