// The start-up preload of 500 bundles with dependencies (frames and time to finish) and the per-asset
// synchronous load, each beside reading the same bytes straight out of the zip archives.
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/loader/AssetBundleLoader.h"
#include "bench/support/BenchReport.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace ab = YarvGame::AssetBundleModule;
namespace fs = std::filesystem;

namespace {

constexpr int kBundles = 500;
constexpr int kCommon = 10;  // shared dependencies, part of the 500
constexpr int kAssetsPerBundle = 4;

// A minimal locator that env() installs for the loader. Config() hands out the address of its own
// member, so that pointer is good only as long as the locator lives. The two list getters share
// one empty vector because they return references and need something that outlasts the call.
class BenchLocator : public ab::AbsAssetBundleLocator {
public:
    ab::AssetBundleConfig* Config() override { return &config; }
    const std::vector<std::string>& DownloadPath() override { return none; }
    const std::vector<std::string>& Variants() override { return none; }
    std::string ConfigType() override { return ""; }
    std::string Language() override { return ""; }
    float DelayRemoveTime() override { return 0; }
    bool CacheAllAssetsForResident() override { return false; }
    bool CacheAllUsedAssets() override { return false; }
    void OnResourceLoadError(const std::string&) override {}
    ab::AssetBundleConfig config;
    std::vector<std::string> none;
};

// State shared by the benchmarks. The manifest is a master copy from which each loader gets its
// own, and lastFrames carries a result from BM_Preload500 to the measure registered in Setup.
struct Env {
    fs::path root;
    std::vector<std::string> names;  // without extension
    std::unique_ptr<engine::AssetBundleManifest> manifest;
    int lastFrames = 0;
};

// Writes the bundles on the first call and returns the same object afterwards. The benchmarks call
// it ahead of their timed loops, so creating the files is never part of a measurement.
Env& env() {
    static Env e = [] {
        Env x;
        // The process id keeps two runs at the same time out of each other's folder.
        x.root = fs::temp_directory_path() / fmt::format("yarv-bench-loader-{}", ::getpid());
        fs::create_directories(x.root);
        // Made after the environment starts and so destroyed after it ends: the bundles go at exit.
        struct RemoveAtExit {
            fs::path dir;
            ~RemoveAtExit() {
                std::error_code ec;
                fs::remove_all(dir, ec);
            }
        };
        static RemoveAtExit cleanup{x.root};
        x.manifest = std::make_unique<engine::AssetBundleManifest>();
        std::string payload(2048, 'x');
        for (int i = 0; i < kBundles; ++i) {
            // The common bundles must come first: the benchmarks treat indices 0 to 9 as
            // dependencies and start at kCommon to reach a panel. Index 3 becomes common/c03 and
            // index 10 becomes ui/panel010.
            std::string name = i < kCommon ? fmt::format("common/c{:02}", i) : fmt::format("ui/panel{:03}", i);
            engine::AssetBundleWriter writer(name + ".ab");
            for (int a = 0; a < kAssetsPerBundle; ++a)
                writer.Add(fmt::format("asset{}", a), "TextAsset", 49, payload + name);
            fs::create_directories((x.root / name).parent_path());
            writer.WriteTo((x.root / (name + ".ab")).string());
            std::vector<std::string> deps;
            // Each panel depends on exactly one common bundle, picked by its last digit: panel 237
            // needs common/c07.ab. The 490 panels therefore share ten dependencies, 49 panels to
            // each.
            if (i >= kCommon) deps = {fmt::format("common/c{:02}.ab", i % kCommon)};
            x.manifest->AddBundle(name + ".ab", deps);
            x.names.push_back(name);
        }
        ab::Locator::SetInst(std::make_shared<BenchLocator>());
        // The lambda below outlives this initialiser, so it captures its own copy of the path and
        // not a reference into the local x.
        auto dir = x.root;
        ab::AssetBundleLoader::BundlePath.Fill(
            [dir](const std::string& bundle, bool) -> std::optional<std::string> { return (dir / bundle).string(); });
        engine::Log::ClearSinks();
        engine::Log::DisableConsole();
        return x;
    }();
    return e;
}

// The loader takes ownership of its manifest, so it is given a copy and the one in env() stays
// whole for the next loader.
std::unique_ptr<ab::AssetBundleLoader> NewLoader() {
    auto loader = std::make_unique<ab::AssetBundleLoader>();
    loader->SetManifest(std::make_unique<engine::AssetBundleManifest>(*env().manifest));
    return loader;
}

// An iteration covers a loader's whole life: creation with a manifest copy, the preload, reading
// 2,000 assets (500 bundles of four) and teardown.
void BM_Preload500(benchmark::State& state) {
    auto& e = env();
    for (auto _ : state) {
        auto loader = NewLoader();
        ab::AssetBundleLoader::BundlePreload preload;
        preload.Others = e.names;
        bool finished = false;
        // The callback holds a reference to a local flag, which stays valid because the loop below
        // does not end until the callback has set it.
        loader->PreloadOnStart(preload, [&finished] { finished = true; });
        int frames = 0;
        while (!finished) {
            // Engine time moves on by a fixed thirtieth of a second per pass, whatever the real
            // pause is, so timing inside the engine does not depend on the machine's speed.
            engine::Time::BeginFrame(1.0f / 30);
            loader->OnUpdate();
            engine::RoutineScheduler::ResumeAll();
            ++frames;
            // a frame loop waits for its next frame; a short pause stands for that wait
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (loader->PreloadFailures() != 0) state.SkipWithError("preload failures");
        // every asset once, as start-up code would read them
        for (const auto& name : e.names) {
            // Lookup takes the file name with its extension, whereas the preload list above holds
            // the bare names.
            auto* record = loader->FindLoaded(name + ".ab");
            for (int a = 0; a < kAssetsPerBundle; ++a)
                benchmark::DoNotOptimize(record->GetAsset(fmt::format("asset{}", a), std::nullopt));
        }
        // Overwritten in each iteration, so the report shows the frame count of the last one.
        e.lastFrames = frames;
        loader.reset();
    }
}
// Real time is needed because the loop sleeps between frames, which processor time would leave
// out. It also adds the "/real_time" suffix to the name that Setup refers to.
BENCHMARK(BM_Preload500)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: open every archive and read every entry's bytes.
void BM_BareArchiveReads500(benchmark::State& state) {
    auto& e = env();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        for (const auto& name : e.names) {
            int err = 0;
            zip_t* archive = zip_open((e.root / (name + ".ab")).c_str(), ZIP_RDONLY, &err);
            if (!archive) {
                state.SkipWithError("zip_open");
                return;
            }
            // the index entry as well, which any reader of the container needs
            for (zip_int64_t i = 0, n = zip_get_num_entries(archive, 0); i < n; ++i) {
                zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
                // A read returns 0 at the end and a negative value on failure, and both stop the
                // loop. An asset of little more than 2 KB fits the 64 KB buffer, so it takes one
                // read plus the one that finds the end.
                while (f && zip_fread(f, buffer.data(), buffer.size()) > 0) {
                }
                if (f) zip_fclose(f);
            }
            zip_close(archive);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareArchiveReads500)->Unit(benchmark::kMillisecond)->UseRealTime();

// One asset by the generic synchronous load: opens the bundle and its dependency, reads the asset.
void BM_LoadAssetSyncPerAsset(benchmark::State& state) {
    auto& e = env();
    auto loader = NewLoader();
    // Starting past the common bundles means that each load involves a bundle with a dependency.
    size_t i = kCommon;
    for (auto _ : state) {
        const std::string& name = e.names[i];
        benchmark::DoNotOptimize(loader->LoadAssetSync<engine::TextAsset>("asset0", name));
        // Resetting the loader and copying the manifest happen off the clock, so only the load
        // itself is timed. The manifest is set again after the reset, ready for the next load.
        state.PauseTiming();
        loader->Reset();
        loader->SetManifest(std::make_unique<engine::AssetBundleManifest>(*e.manifest));
        // Wraps from 499 back to 10, which skips the common bundles on later rounds too.
        if (++i == e.names.size()) i = kCommon;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAssetSyncPerAsset)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareArchiveReadPerAsset(benchmark::State& state) {
    auto& e = env();
    std::vector<char> buffer(1 << 16);
    size_t i = kCommon;
    for (auto _ : state) {
        // the bundle and its dependency are opened, the index and one asset read, as the load does
        for (const auto& name : {e.names[i], e.names[i % kCommon]}) {
            // With i at 25 the pair is ui/panel025 and common/c05, the same dependency the
            // manifest records for that panel.
            int err = 0;
            zip_t* archive = zip_open((e.root / (name + ".ab")).c_str(), ZIP_RDONLY, &err);
            for (const char* entry : {"bundle.index.json", "assets/0"}) {
                zip_file_t* f = archive ? zip_fopen(archive, entry, 0) : nullptr;
                while (f && zip_fread(f, buffer.data(), buffer.size()) > 0) {
                }
                if (f) zip_fclose(f);
            }
            if (archive) zip_close(archive);
        }
        if (++i == e.names.size()) i = kCommon;
    }
}
BENCHMARK(BM_BareArchiveReadPerAsset)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Setup() {
    env();
    benchsupport::Compare("preload 500 bundles with dependencies", "BM_Preload500/real_time",
                          "BM_BareArchiveReads500/real_time", 2);
    benchsupport::Compare("per-asset synchronous load", "BM_LoadAssetSyncPerAsset/real_time",
                          "BM_BareArchiveReadPerAsset/real_time", 2);
    // The lambda reads the frame count when it is called, not when it is registered here, so it
    // can pick up a value that a benchmark stores later.
    benchsupport::Measure(
        "frames to finish the 500-bundle preload", [] { return double(env().lastFrames); }, "frames");
}

}  // namespace

YARV_BENCH_MAIN(Setup)
