// A download level of 200 bundles of 1 MB from nginx on loopback, 10 transfers at a time: the bundle
// updater (threaded transfers, temporary files, MD5 acceptance, commits, dictionary writes) beside the curl
// command-line client fetching the same files with 10 in parallel and md5sum hashing them, in one run.
// The client's frames are paced at 1 ms.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "bench/support/BenchReport.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "tests/support/nginx/NginxServer.h"

namespace fs = std::filesystem;
using namespace YarvGame::AssetBundleModule;

namespace {
constexpr int kCount = 200;
// One bundle is 1,048,576 bytes, so a round moves 200 MiB.
constexpr int64_t kSize = 1 << 20;

struct Fixture {
    testsupport::NginxServer server;
    fs::path dir;
    // The records as they stand before any download; each round works on a copy.
    FileInfoDict records;
    std::string urlList;  // curl config: one url/output pair per bundle
    Fixture() {
        dir = fs::temp_directory_path() / ("yarv-bench-levels-" + std::to_string(::getpid()));
        fs::create_directories(dir / "pkg/Android");
        for (int i = 0; i < kCount; ++i) {
            const std::string name = "lvl/b" + std::to_string(i) + ".ab";
            // The seed changes with the index, so the bundles differ in content. The returned MD5
            // goes into the record below, where the updater checks the download against it.
            const std::string md5 = server.WriteRandomFile("Android/" + name, kSize, uint32_t(i + 7));
            AssetBundleFileInfo r;
            r.assetBundleName = name;
            r.internalName = name;
            // This must be the level that BM_LevelDownload asks for.
            r.downloadLevel = 1;
            r.localHash = std::string();
            r.downloadHash = "hash-" + md5;
            r.downloadMD5 = md5;
            r.size = kSize;
            records[name] = r;
            // The client gets the same addresses as the updater but writes into a flat folder of
            // its own, so neither side finds the other's files.
            urlList += "url = \"" + server.Url("Android/" + name) + "\"\noutput = \"" +
                       (dir / "curl" / fmt::format("b{}.ab", i)).string() + "\"\n";
        }
        // The temporary stream is closed at the end of this statement, so the list is complete on
        // disk before the client reads it.
        std::ofstream(dir / "curl.cfg") << urlList;
        engine::PlatformInfo info;
        info.streamingAssetsPath = (dir / "pkg").string();
        info.packagePath = info.streamingAssetsPath;
        info.persistentDataPath = (dir / "data").string();
        engine::Platform::Set(info);
        engine::PlayerPrefs::Open((dir / "prefs.json").string());
        auto config = std::make_shared<AssetBundleConfig>();
        config->IncludeAssetBundle = true;
        auto locator = std::make_shared<YarvGame::ZQAssetBundleLocator>();
        locator->SetConfig(config);
        locator->SetDownloadPath({server.BaseUrl()});
        Locator::SetInst(locator);
        AssetBundleManager::PartFactories parts;
        // The factory is installed before the file manager and the updater are first asked for,
        // and the platform paths and locator before that. Keep this order when adding to the
        // setup.
        parts.updater = [] { return std::make_unique<AssetBundleUpdater>(); };
        AssetBundleManager::SetPartFactories(std::move(parts));
        AssetBundleManager::fileManager();
        AssetBundleUpdater::Get()->Initialize();
        AssetBundleManager::IsNeedDownloadAssetBundle = true;
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The static object lives until the process exits; its destructor then deletes the folder, and
// after that the server member is destroyed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LevelDownload(benchmark::State& state) {
    auto& f = fixture();
    auto& fm = AssetBundleManager::fileManager();
    auto* updater = AssetBundleUpdater::Get();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        // Each round starts from nothing, outside the timing: the download folder is deleted, the
        // paths are reset, the dictionary is restored from the untouched records and the temporary
        // file manager is set up again. Otherwise the second round would find the bundles already
        // committed and have nothing to download.
        fs::remove_all(AssetBundleFileManager::DPath_Url(), ec);
        AssetBundleFileManager::ResetPathsForTests();
        fm.fileInfoDict = std::make_unique<FileInfoDict>(f.records);
        fm.tempFileMgr->Init(AssetBundleFileManager::DPath_Url());
        state.ResumeTiming();
        // The callback holds a reference to this local flag, so the updater must be finished or
        // stopped before the round ends.
        bool done = false;
        updater->UpdateAssetBundleByLevel(1, true, {std::function<void(int32_t)>([&](int32_t) { done = true; })}, {});
        auto last = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto now = std::chrono::steady_clock::now();
            // The engine clock is fed the time that really passed, including the previous update,
            // not a nominal 1 ms: a sleep that takes 1.2 ms gives a frame of 0.0012 seconds.
            engine::Time::BeginFrame(std::chrono::duration<float>(now - last).count());
            last = now;
            updater->OnUpdate();
            // Apart from the flag, this is the only way out of the wait: a failure in the first
            // group marks the run as failed and stops the updater.
            if (!updater->downloadGroupLists.empty() && updater->downloadGroupLists.front()->updateError) {
                state.SkipWithError("a bundle failed");
                updater->Stop();
                break;
            }
        }
    }
    // This runs once after the timed loop, so it checks the dictionary left by the last round. A
    // record that still needs its download fails the run, even though completion was reported.
    for (const auto& [name, r] : *fm.fileInfoDict)
        if (r.NeedDownload()) state.SkipWithError("a bundle was not committed");
    state.SetBytesProcessed(state.iterations() * kCount * kSize);
}

void BM_CurlParallelPlusMd5sum(benchmark::State& state) {
    auto& f = fixture();
    const fs::path out = f.dir / "curl";
    // The hashing starts only if the client succeeded, so a failure of either gives a nonzero
    // status. The pattern stands outside the quotes so that the shell expands it, while the folder
    // path itself stays quoted.
    const std::string cmd = "curl -s --no-progress-meter --parallel --parallel-max 10 --create-dirs -K '" +
                            (f.dir / "curl.cfg").string() + "' > /dev/null 2>&1 && md5sum '" + out.string() +
                            "'/*.ab > /dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        // The output is deleted before each round, so the client writes every file anew and
        // creates the folder again.
        fs::remove_all(out, ec);
        state.ResumeTiming();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl or md5sum failed");
    }
    state.SetBytesProcessed(state.iterations() * kCount * kSize);
}

// Wall time is used because the work happens in transfer threads and child processes, which the
// main thread's processor time would miss. These settings become part of the benchmark's name, so
// changing them means changing the names compared in Setup().
BENCHMARK(BM_LevelDownload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlParallelPlusMd5sum)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void Setup() {
    // At least 0.8x the baseline's rate: at most 1/0.8 of its time.
    benchsupport::Compare("level_download_200x1mb_10_parallel", "BM_LevelDownload/iterations:3/real_time",
                          "BM_CurlParallelPlusMd5sum/iterations:3/real_time", 1.25);
}
}  // namespace

YARV_BENCH_MAIN(Setup)
