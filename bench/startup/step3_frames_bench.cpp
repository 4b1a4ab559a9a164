// Start-up step 3 against nginx on loopback, frames paced at 60 per second: how many frames pass from
// the start of the step to its end (every configuration file, then the patch server's client_version).
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "assets/bundle/AssetBundleFileManager.h"
#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/web/WebRequest.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "startup/framework/StartUpModule.h"
#include "startup/steps/InternetReachability.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "tests/support/nginx/NginxServer.h"

namespace fs = std::filesystem;
using namespace YarvGame::StartUp;
using namespace YarvGame::StartUp::Version;

namespace {

// Runs one start-up step alone, with real-time pacing for the server and a hand-driven clock for
// the game. The fixture writes the served files and the package once; RunStep3 then clears the
// data folder and the engine's state, builds the step with its sub-steps and steps the player
// until the end callback fires, a message box is asked for or the frame cap is reached. The
// benchmark keeps the slowest pass in a static that Setup reports. The class below fixes the
// answer to the network check, so the host's connection plays no part.
class Reachable : public IInternetReachability {
public:
    NetworkReachability internetReachability() const override {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
};

// Creates missing parent folders, which the stream would not do, and replaces the file if it
// exists.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The process id in the folder name keeps two runs at the same time apart. The data folder made
// here is replaced at the start of each pass, while the package and the served files stay as
// written.
struct Fixture {
    testsupport::NginxServer server;
    fs::path dir = fs::temp_directory_path() / ("yarv-bench-step3-" + std::to_string(::getpid()));
    std::shared_ptr<engine::ManualClockSource> clock = std::make_shared<engine::ManualClockSource>();

    Fixture() {
        server.WriteFile("web/package_config.json", "[]");
        // The channel id 100 is the one RunStep3 gives the step as its start channel, and the
        // group g1 names the folder of the files below. Change them together.
        server.WriteFile("web/group.json",
                         R"([{"version":"9.0.0","group":"g1","channels":[{"id":"100","urls":["http://dl/100"]}]}])");
        server.WriteFile("web/g1/notice.json", "[]");
        server.WriteFile("web/g1/server_list.json", R"({"logins":[],"games":[{"id":1,"name":"S1"}]})");
        server.WriteFile(
            "web/g1/web_config.json",
            R"({"version_min":"1.0.0.0","version_max":"1.9.0.0","patch_urls":[")" + server.Url("patch") + R"("]})");
        server.WriteFile("web/g1/debug.json", "{}");
        server.WriteFile("patch/Android/client_version", "1.5.0.0");
        WriteText(dir / "package/web_server_url.json", "{\"urls\":[\"" + server.Url("web/") + "\"]}");
        // The same version as the patch server's file, so the step ends with the comparison and no
        // download follows.
        WriteText(dir / "package/Android/client_version", "1.5.0.0");
        fs::create_directories(dir / "data");
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A function static, so the server starts with the first pass and not when the program loads.
Fixture& fixture() {
    static Fixture f;
    return f;
}

int lastFrames = -1;

// One pass of step 3 from a fresh phone; the frames it took, or -1 when it did not end.
int RunStep3(Fixture& f) {
    engine::World::Reset();
    engine::Time::SetSource(f.clock);
    engine::PlatformInfo info;
    info.packagePath = (f.dir / "package").string();
    info.streamingAssetsPath = info.packagePath;
    info.persistentDataPath = (f.dir / "data").string();
    engine::Platform::Set(info);
    std::error_code ec;
    // Wiped before the preferences file in it is opened, so that no pass can profit from what an
    // earlier one saved.
    fs::remove_all(f.dir / "data", ec);
    fs::create_directories(f.dir / "data");
    engine::PlayerPrefs::Open((f.dir / "data/prefs.json").string());
    YarvGame::Resource::YarvPlayerPrefs::ResetCache();
    YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
    VersionLocationAndUpdate::ResetStore();
    InternetReachability::Set(std::make_shared<Reachable>());
    engine::Player::AddFrameSystem("web", [] { engine::WebRequest::StepAll(); });

    // Nobody is there to press a button, so a message box would hold the step until the frame cap.
    // The first callback only records the request, which ends the loop early and makes the pass
    // return -1; the other three do nothing.
    bool boxed = false;
    StartUpModule::Init([&](MessageType, int32_t, std::function<void()>) { boxed = true; },
                        [](MessageType, int32_t, std::function<void()>, std::function<void()>) {}, [] {},
                        [](std::function<void()>) {});
    auto step = std::make_shared<VersionLocationAndUpdate>();
    step->startChannel = "100";
    bool ended = false;
    // Set before the step is started, so that an end reached at once would not be missed.
    step->stepEndCallBack = [&] { ended = true; };
    auto other = std::make_shared<SubStepDownloadOtherConfig>();
    other->configFileNames = {"debug.json"};
    // The order follows the data: the package's file gives the web server's address, the group
    // file names the folder of the later files, and the web config holds the patch address that
    // the bundle check asks last.
    step->BindSubSteps({std::make_shared<SubStepCheckVersion>(), std::make_shared<SubStepLoadWebServerURL>(),
                        std::make_shared<SubStepConnectWebServer>(), std::make_shared<SubStepDownloadPackageConfig>(),
                        std::make_shared<SubStepDownloadGroupConfig>(), std::make_shared<SubStepDownloadNoticeConfig>(),
                        std::make_shared<SubStepDownloadServerList>(), std::make_shared<SubStepDownloadWebConfig>(),
                        other, std::make_shared<SubStepCheckBundleUpdate>()});
    StartUpModule::Step3_VersionLocation(step);

    const auto frame = std::chrono::microseconds(16667);
    int frames = 0;
    auto next = std::chrono::steady_clock::now();
    // 600 frames are 10 seconds of waiting at most. The deadlines are absolute, so the time a step
    // takes comes off the following sleep.
    while (!ended && !boxed && frames < 600) {
        next += frame;
        std::this_thread::sleep_until(next);
        f.clock->Advance(1.0 / 60);
        engine::Player::Step(1.f / 60);
        ++frames;
    }
    // This function's hold on the step is dropped before the network answer, the world and the
    // preferences are cleared. The result is in locals, so clearing does not affect it.
    step.reset();
    InternetReachability::Set(nullptr);
    engine::World::Reset();
    engine::PlayerPrefs::Reset();
    return ended ? frames : -1;
}

void BM_Step3Frames(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        int frames = RunStep3(f);
        // One failed pass stops the whole benchmark with an error; the passes after it are not
        // run.
        if (frames < 0) {
            state.SkipWithError("step 3 did not end");
            return;
        }
        lastFrames = std::max(lastFrames, frames);
    }
    state.counters["frames"] = lastFrames;
}

// Five passes, timed by the wall clock, since nearly all of a pass is sleeping between frames.
BENCHMARK(BM_Step3Frames)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void Setup() {
    // Nothing is subtracted here: the slowest pass itself must stay within 30 frames, half a
    // second at this pace.
    benchsupport::Measure(
        "startup_step3_frames_at_60fps", [] { return double(lastFrames); }, "frames", benchsupport::AtMost(30));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
