// The start-up chain from the controller's creation to the end of step 6 against nginx on loopback, with
// nothing to download, frames paced at 60 per second: how many frames it takes beyond the pauses the
// chain itself makes (the logo's fade in and out, half a second before steps 4 and 6).
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/install/Install.h"
#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "bench/support/BenchReport.h"
#include "engine/analytics/AnalyticsSdk.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "engine/web/WebRequest.h"
#include "engine/wiring/Slot.h"
#include "foundation/language/LanguageModule.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "host/frame/GameManager.h"
#include "scene/camera/CameraModule.h"
#include "startup/controller/StartUpController.h"
#include "startup/install/InstallStartUp.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/InternetReachability.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/UI_Logo_Ctrl.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "startup/steps/WebConfigFiles.h"
#include "tests/support/nginx/NginxServer.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "tools/startuppanels/StartUpPanelTemplates.h"
#include "tools/uicanvas/BuiltInCanvas.h"

namespace fs = std::filesystem;
using namespace YarvGame::StartUp;

namespace {

// The pauses of the chain at 60 fps: the logo entry fades in and out (0.5 s each) and the panel shows its
// full bar for 0.5 s before steps 4 and 6.
constexpr int kPauseFrames = 60 + 30 + 30;

// Gives the chain the same network answer on every machine, whatever the host's real connection
// is.
class Reachable : public IInternetReachability {
public:
    NetworkReachability internetReachability() const override {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
};

// The folders are made first because an ofstream does not create them. An existing file is
// replaced, and the temporary stream closes at the end of the statement, so the text is on disk
// when this returns.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// What the passes share: the server, the package folder and the clock. The server is declared
// first and is running by the time the constructor body asks it for its addresses. Only the data
// folder is made anew for each pass, by RunChain.
struct Fixture {
    testsupport::NginxServer server;
    fs::path dir = fs::temp_directory_path() / ("yarv-bench-chain-" + std::to_string(::getpid()));
    // Moves only when RunChain advances it. It is shared by all passes, so game time carries on
    // from one to the next instead of starting again.
    std::shared_ptr<engine::ManualClockSource> clock = std::make_shared<engine::ManualClockSource>();

    Fixture() {
        // The tree is copied before single files are written. A copy without an overwrite option
        // fails on a file that already exists, while the writes after it can replace what was
        // copied.
        fs::copy(YARV_BENCH_CHAIN_FIXTURES "/server", server.root() / "patch", fs::copy_options::recursive);
        server.WriteFile("patch/Android/client_version", "1.5.0.0");
        server.WriteFile("web/package_config.json", "[]");
        server.WriteFile("web/group.json",
                         R"([{"version":"9.0.0","group":"g1","channels":[{"id":"0","urls":["http://dl/0"]}]}])");
        server.WriteFile("web/g1/notice.json", "[]");
        server.WriteFile("web/g1/server_list.json", R"({"logins":[],"games":[{"id":1,"name":"S1"}]})");
        // The patch address is known only once the server runs, so it is spliced in between two
        // raw strings.
        server.WriteFile(
            "web/g1/web_config.json",
            R"({"version_min":"1.0.0.0","version_max":"1.9.0.0","patch_urls":[")" + server.Url("patch") + R"("]})");
        server.WriteFile("web/g1/debug.json", "{}");
        // The folder must exist before the copy, which creates the package folder itself but not
        // its parent.
        fs::create_directories(dir);
        fs::copy(YARV_BENCH_CHAIN_FIXTURES "/pkg", dir / "package", fs::copy_options::recursive);
        WriteText(dir / "package/web_server_url.json", "{\"urls\":[\"" + server.Url("web/") + "\"]}");
        WriteText(dir / "package/Android/client_version", "1.5.0.0");
        WriteText(dir / "package/logo_config.json", R"([{"id":1,"time":0,"logo_type":4}])");
        WriteText(dir / "package/allowed_language.json", R"({"languages":["Chinese"],"voVariants":["vo_cn"]})");
        WriteText(dir / "package/PkgCustomCfg.json", R"({"sdktype":0,"sdkid":0})");
    }
    // The error code overload keeps a failed removal from throwing out of a destructor.
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on first use, so nginx starts only when the benchmark really runs, and then serves all of
// its passes.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The slowest pass so far, or -1 while none has ended. The benchmark writes it and the measure in
// Setup reads it.
int lastFrames = -1;

// Puts the process-wide state of the engine and the game back to its start. RunChain calls it at
// both ends, so a pass neither inherits anything from the one before nor leaves its scene, slots
// or network answer behind.
void Clean() {
    engine::World::Reset();
    engine::Slots::ResetAll();
    YarvGame::LocalResources::Clear();
    YarvGame::CameraModule::ResetInstance();
    YarvGame::AssetBundleModule::AssetBundleManager::DestroyForTests();
    YarvGame::Language::LanguageModule::ResetInstance();
    YarvStatistics::Reset();
    NoticeConfig::Reset();
    WebConfig::Reset();
    Version::VersionLocationAndUpdate::ResetStore();
    LuaFramework::GameManager::ResetStatics();
    StartUpController::ResetStatics();
    InternetReachability::Set(nullptr);
    engine::PlayerPrefs::Reset();
}

// Progress is read from the chain's own analytics events, so no hook into the steps is needed. An
// event without an id counts as 0 and cannot match the id asked for.
bool Reached(int id) {
    for (const auto& t : engine::analytics::Sdk::tracks())
        if (t.eventName == "GameActivation" && t.properties.value("id", 0) == id) return true;
    return false;
}

// One pass from the controller's creation on a fresh phone; the frames it took, or -1 when it did not end.
int RunChain(Fixture& f) {
    Clean();
    engine::Time::SetSource(f.clock);
    engine::PlatformInfo info;
    info.systemLanguage = "ChineseSimplified";
    info.packagePath = (f.dir / "package").string();
    info.streamingAssetsPath = info.packagePath;
    info.persistentDataPath = (f.dir / "data").string();
    engine::Platform::Set(info);
    std::error_code ec;
    // Removing the data folder is what makes the phone fresh. It has to happen before the
    // preferences are opened, as their file lies in it, and the cached preferences and paths are
    // dropped afterwards so that nothing from the last pass is used.
    fs::remove_all(f.dir / "data", ec);
    fs::create_directories(f.dir / "data");
    engine::PlayerPrefs::Open((f.dir / "data/prefs.json").string());
    YarvGame::Resource::YarvPlayerPrefs::ResetCache();
    YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
    engine::Screen::SetSize(1600, 800);
    engine::Screen::SetSystemSize(1600, 800);
    // Clean has emptied the slots and the local resources, so the wiring and the templates are put
    // in again on every pass, all of them before the controller is created.
    assets::Install();
    InstallStartUp();
    YarvGame::UI::BuiltInCanvas::Register();
    tools::BuiltInCameraRig::Register();
    YarvGame::LocalResources::Register(UI_Logo_Ctrl::kPanelPath, StartUpPanelTemplates::MakeLogoCanvas());
    engine::SceneObject* settings =
        engine::SceneObject::CreateTemplate(engine::analytics::AnalyticsSettings::kTemplateName);
    settings->AddComponent<engine::analytics::AnalyticsSettings>()->appId = "bench";
    YarvGame::LocalResources::Register(engine::analytics::AnalyticsSettings::kTemplateName, settings);
    InternetReachability::Set(std::make_shared<Reachable>());
    // Web requests advance inside the player's step, so a reply that arrives between two frames is
    // taken up at the next one. This is why the chain's cost is counted in frames.
    engine::Player::AddFrameSystem("web", [] { engine::WebRequest::StepAll(); });
    // The login scene is supplied by code with a single root object, so loading it reads no scene
    // file.
    engine::SceneManager::Get().RegisterSource(StartUpController::kLoginScene, [](engine::Scene& scene) {
        engine::SceneManager::Get().CreateRoot(scene, "LoginRoot");
    });

    auto group = std::make_shared<YarvGame::Language::LanguageConfigGroup>();
    YarvGame::Language::LanguageConfig cn{YarvGame::Language::SystemLanguage::Chinese, "中文", "cn", "vo_cn", {}};
    for (int i = 0; i < 40; ++i) cn.BundleStringList.push_back(fmt::format("B{}", i));
    group->languageConfigs = {cn};
    StartUpController::CreateWithDownloads(group);

    const auto frame = std::chrono::microseconds(16667);
    int frames = 0;
    // Each deadline is the previous one plus 16667 microseconds, not the present time plus a
    // frame. A step of 5 ms is followed by a sleep of about 11.7 ms, and a late frame is made up
    // by shorter sleeps, so delays do not add up. The server gets real time to answer, while the
    // game clock moves by exactly 1/60 s.
    auto next = std::chrono::steady_clock::now();
    // The cap of 1200 frames is 20 seconds, so a chain that hangs ends the pass instead of
    // blocking the run.
    while (!Reached(107000) && frames < 1200) {
        next += frame;
        std::this_thread::sleep_until(next);
        f.clock->Advance(1.0 / 60);
        engine::Player::Step(1.f / 60);
        ++frames;
    }
    // Asked once more before Clean clears up. A chain that ends on the very last allowed frame
    // still counts as ended, which the frame number alone could not tell.
    const bool ended = Reached(107000);
    Clean();
    return ended ? frames : -1;
}

void BM_ChainFrames(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        int frames = RunChain(f);
        if (frames < 0) {
            // The library needs the loop to be left after an error is set, so the function returns
            // at once and no counter is written.
            state.SkipWithError("the chain did not reach the end of step 6");
            return;
        }
        lastFrames = std::max(lastFrames, frames);
    }
    state.counters["frames"] = lastFrames;
}

// A fixed count stops the library from choosing its own number of these passes, which last
// seconds. Real time is used because a pass mostly sleeps and takes little processor time.
BENCHMARK(BM_ChainFrames)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void Setup() {
    // The value is read when the measure is evaluated, not when it is set up. A slowest pass of
    // 200 frames gives 200 - 120 = 80; the limit of 90 allows 210 frames, or 3.5 seconds, in all.
    benchsupport::Measure(
        "startup_chain_frames_beyond_pauses_at_60fps", [] { return double(lastFrames - kPauseFrames); }, "frames",
        benchsupport::AtMost(90));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
