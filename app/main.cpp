// yarv-client: runs the client headless on a package folder.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AndroidReplies.h"
#include "app/Boot.h"
#include "app/DataLock.h"
#include "app/wiring/BuiltLibraries.h"
#include "app/Options.h"
#include "app/wiring/Wiring.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/web/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "assets/bundle/AssetBundleManager.h"

namespace {

// Ctrl-C or a kill ends the run like a quit from inside: the last frame finishes and quit hooks run.
extern "C" void onStopSignal(int) { engine::Player::Quit(); }

}  // namespace

int main(int argc, char** argv) {
    // The console's lines, the scripts' prints among them, reach a pipe as they are written, not at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = app::ParseOptions(args);
    if (parsed.help) {
        std::puts(app::Usage().c_str());
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "yarv-client: %s\n", parsed.error.c_str());
        return 2;
    }
    const app::Options& opt = *parsed.options;
    engine::Log::EnableConsole(opt.logLevel);
    // From here on a stop request is a quit: one during set-up ends the run before its first frame.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    try {
        engine::InitializeIo(opt.packageDir, opt.dataDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yarv-client: %s\n", e.what());
        return 2;
    }
    if (std::string why = app::LockDataFolder(opt.dataDir); !why.empty()) {
        std::fprintf(stderr, "yarv-client: %s\n", why.c_str());
        engine::ShutdownIo();
        return 2;
    }
    // Logged once the folders are usable, so that a refusal stays the one line that says why.
    engine::Log::InfoF("yarv-client: package {} data {}", opt.packageDir, opt.dataDir);
    // Each folder built so far fills the slots of what it provides; the package's settings fill the
    // deployment's. What no built library provides stays empty and is named once, apart from faults.
    app::InstallBuiltFolders();
    app::BootSettings boot;
    if (!app::LoadBootSettings(opt.packageDir, boot) || !app::ApplyDeploymentSettings(boot)) return 2;
    engine::Slots::WarnEmpty(app::BuiltLibraries());
    if (!app::LoadAndroidReplies(opt.packageDir)) return 2;
    if (opt.startUp) app::BootStartUp(boot);
    // Polled web requests advance once per frame, before the components that read them.
    engine::Player::AddFrameSystem("web", [] { engine::WebRequest::StepAll(); });
    if (opt.frames)
        engine::Log::InfoF("yarv-client: running {} frames at {}", *opt.frames,
                           opt.fps > 0 ? fmt::format("{} fps", opt.fps) : std::string("full speed"));
    else
        engine::Log::InfoF("yarv-client: running until the client quits, at {}",
                           opt.fps > 0 ? fmt::format("{} fps", opt.fps) : std::string("full speed"));

    engine::Player::RunOptions run;
    run.frames = opt.frames;
    run.fps = opt.fps;
    int64_t frames = engine::Player::Run(run);
    engine::Log::InfoF("yarv-client: stopped after {} frames", frames);
    YarvGame::AssetBundleModule::AssetBundleManager::Shutdown();
    engine::World::Reset();
    engine::ShutdownIo();
    return 0;
}
