// One 256 MB file from nginx on loopback: the threaded downloader (transfer, temporary file, MD5, flush and move)
// beside the curl command-line client writing the file and md5sum hashing it, in the same run.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "net/http/HttpWebRequestDownloader.h"
#include "tests/support/nginx/NginxServer.h"

namespace fs = std::filesystem;
using YarvGame::Network::HttpWebRequestDownloader;

namespace {
// 256 * 1,048,576 = 268,435,456 bytes.
constexpr int64_t kSize = 256ll << 20;

struct Fixture {
    testsupport::NginxServer server;
    std::string md5;
    fs::path dir;
    Fixture() {
        // The digest returned with the file is what the downloader's own MD5 is checked against.
        md5 = server.WriteRandomFile("big.bin", kSize, 5);
        // The process id keeps two runs on one machine out of each other's directory.
        dir = fs::temp_directory_path() / ("yarv-bench-http-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~Fixture() {
        // With an error code, a failed removal does not throw; an exception leaving a destructor
        // would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ThreadedDownloader(benchmark::State& state) {
    auto& f = fixture();
    fs::path target = f.dir / "ours.bin";
    for (auto _ : state) {
        auto d = std::make_shared<HttpWebRequestDownloader>(target.string(), f.server.Url("big.bin"), 0);
        int64_t size = 0;
        d->CheckBreakpointResume(false, kSize, size);
        // The wait below ends on an error as well as on completion, so the digest comparison is
        // what decides whether the run counts.
        d->TryDownload();
        while (!d->IsDone() && !d->HasError()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (d->md5() != f.md5) state.SkipWithError("wrong MD5");
        while (d->ThreadRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Removed only once the worker thread has stopped, so the next iteration starts without a
        // target file. The removal is timed, as it is for curl.
        fs::remove(target);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_CurlCliPlusMd5sum(benchmark::State& state) {
    auto& f = fixture();
    fs::path target = f.dir / "curl.bin";
    // The && passes on a failure of either command as a non-zero status.
    std::string cmd = "curl -s -o '" + target.string() + "' '" + f.server.Url("big.bin") + "' && md5sum '" +
                      target.string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl or md5sum failed");
        fs::remove(target);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// Wall time is used because the work runs in other threads or processes, which this thread's CPU
// time would miss. Both settings become part of the benchmark's name, so the names in Setup must
// change with them.
BENCHMARK(BM_ThreadedDownloader)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlCliPlusMd5sum)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void Setup() {
    // At least 0.9x the baseline's rate: at most 1/0.9 of its time.
    benchsupport::Compare("http_download_256mb_with_md5", "BM_ThreadedDownloader/iterations:3/real_time",
                          "BM_CurlCliPlusMd5sum/iterations:3/real_time", "ratio<=1.11");
}
}  // namespace

YARV_BENCH_MAIN(Setup)
