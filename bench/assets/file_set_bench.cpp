// Building the file set from a 20,000-entry local dictionary and merging a 20,000-entry server list,
// beside a bare simdjson parse of the same two files.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <simdjson.h>

#include "assets/bundle/AssetBundleManager.h"
#include "bench/support/BenchReport.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"

using namespace YarvGame::AssetBundleModule;
namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 20000;

// Holds the temporary folder, the paths of the two generated files and the texts written to them.
struct Env {
    fs::path root;
    std::string dictPath, listPath;
    std::string dictText, listText;
};

// The lambda runs once, on the first call, and later calls return the same object. It also sets
// the global platform paths and locator, so call this before touching the file manager.
Env& env() {
    static Env e = [] {
        Env x;
        // The process id in the name keeps runs at the same time out of each other's folder.
        x.root = fs::temp_directory_path() / fmt::format("yarv-bench-fileset-{}", ::getpid());
        fs::create_directories(x.root / "pkg" / "Android");
        engine::PlatformInfo info;
        info.streamingAssetsPath = (x.root / "pkg").string();
        info.persistentDataPath = (x.root / "data").string();
        engine::Platform::Set(info);
        auto config = std::make_shared<AssetBundleConfig>();
        auto locator = std::make_shared<YarvGame::ZQAssetBundleLocator>();
        locator->SetConfig(config);
        Locator::SetInst(locator);

        FileInfoDict dict;
        FileListDict list;
        for (int i = 0; i < kEntries; ++i) {
            // The names spread over 200 groups of 100 entries: 1234 becomes
            // bundles/group034/asset_01234.ab.
            const std::string name = fmt::format("bundles/group{:03}/asset_{:05}.ab", i % 200, i);
            const std::string hash = Md5Hex(name);
            AssetBundleFileInfo r;
            r.assetBundleName = name;
            r.internalName = name;
            r.downloadLevel = i % 4;
            r.localHash = hash;
            r.size = 1000 + i;
            dict[name] = r;
            AssetBundleMD5 m;
            m.name = name;
            // The server size differs from the local one for every entry, even where the hashes
            // agree.
            m.size = 2000 + i;
            // Every tenth bundle changed on the server, and a few hundred are new.
            m.assetsHash = i % 10 == 0 ? Md5Hex(name + "v2") : hash;
            m.MD5 = Md5Hex(name + "file");
            m.downloadLevel = i % 4;
            // Entries 19700 to 19999 are listed under a changed name, such as
            // asset_19700.ab.new.ab. The list thus has 300 names the dictionary lacks, and the
            // dictionary 300 the list lacks; of the 19,700 shared names, 1,970 have a changed
            // hash.
            list[i < kEntries - 300 ? name : name + ".new.ab"] = m;
        }
        // The file names are appended directly, so this path has to end with a separator.
        const std::string folder = AssetBundleFileManager::DPath_Url();
        x.dictPath = folder + "LocalFileDict.json";
        x.listPath = folder + "DownloadFileList.json";
        x.dictText = WriteFileInfoDict(dict);
        x.listText = WriteFileList(list);
        engine::Files::AtomicWrite(x.listPath, x.listText);
        engine::Files::AtomicWrite(x.dictPath, x.dictText);
        return x;
    }();
    return e;
}

void BM_BuildAndMerge(benchmark::State& state) {
    // Called for its effect: the platform paths, the locator and both files must be there before
    // the file manager is used.
    env();
    auto& fm = AssetBundleManager::fileManager();
    // Neither step writes the two files, so every round reads the same ones. A start has no dictionary
    // yet: the previous round's is freed outside the timing.
    for (auto _ : state) {
        state.PauseTiming();
        fm.fileInfoDict.reset();
        state.ResumeTiming();
        fm.InitFileInfoDict();  // reads "LocalFileDict.json"
        // The step and state are set by hand, so that the single update below goes straight to the
        // merge without passing through the steps before it.
        fm.nowStep = ABFileManagerInitStep::End;
        fm.nowState = ABFileManagerInitStepState::Start;
        fm.OnUpdate();  // reads "DownloadFileList.json" and merges it
        benchmark::DoNotOptimize(fm.fileInfoDict->size());
    }
}
BENCHMARK(BM_BuildAndMerge)->Unit(benchmark::kMillisecond);

void BM_BareSimdjsonParse(benchmark::State& state) {
    Env& e = env();
    // The parser is kept across rounds, so its buffers are reused and their allocation is not
    // charged to every round.
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        size_t members = 0;
        // Both files are loaded from disk in every round, as the file manager does, so that
        // reading counts on both sides.
        for (const std::string* path : {&e.dictPath, &e.listPath}) {
            auto json = simdjson::padded_string::load(*path).value();
            auto doc = parser.iterate(json).value();
            for (auto field : doc.get_object()) {
                // The walk expects an object of objects, the shape of both files. Errors are
                // thrown by the library rather than skipped.
                for (auto member : field.value().get_object()) {
                    auto v = member.value();
                    // On-demand parsing converts a value only when it is asked for, so each string
                    // and number is read and fed into the sum. Other kinds of value are passed
                    // over.
                    if (v.type().value() == simdjson::ondemand::json_type::string) {
                        std::string_view s = v.get_string().value();
                        members += s.size();
                    } else if (v.type().value() == simdjson::ondemand::json_type::number) {
                        members += static_cast<size_t>(v.get_int64().value() & 1);
                    }
                }
            }
        }
        benchmark::DoNotOptimize(members);
    }
}
BENCHMARK(BM_BareSimdjsonParse)->Unit(benchmark::kMillisecond);

// The build and merge may take at most three times as long as the bare parse.
void Setup() { benchsupport::Compare("file_set_merge_20k", "BM_BuildAndMerge", "BM_BareSimdjsonParse", 3); }

}  // namespace

int main(int argc, char** argv) {
    Setup();
    int rc = benchsupport::RunAndReport(argc, argv);
    std::error_code ec;
    // The folder is removed after both benchmarks are done with it. With the error code overload a
    // failed removal does not throw, and the result of the run is still returned.
    fs::remove_all(env().root, ec);
    return rc;
}
