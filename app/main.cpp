// yarv-client: runs the client headless on a package folder.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AndroidReplies.h"
#include "app/Boot.h"
#include "app/Options.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/web/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/install/Install.h"
#include "audio/install/Install.h"
#include "foundation/install/Install.h"
#include "host/install/Install.h"
#include "platform/install/Install.h"
#include "render/install/Install.h"
#include "scene/install/Install.h"
#include "startup/install/InstallStartUp.h"
#include "ui/install/InstallUi.h"
#include "ui_widgets/install/InstallUiWidgets.h"

namespace {

// Ctrl-C or a kill ends the run like a quit from inside: the last frame finishes and quit hooks run.
extern "C" void onStopSignal(int) { engine::Player::Quit(); }

}  // namespace

int main(int argc, char** argv) {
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
    engine::Log::InfoF("yarv-client: package {} data {}", opt.packageDir, opt.dataDir);
    try {
        engine::InitializeIo(opt.packageDir, opt.dataDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yarv-client: %s\n", e.what());
        return 2;
    }
    // Each folder built so far fills the slots of what it provides, bottom first; the start-up sequence
    // creates the game manager and the facade that use them. What no built folder provides stays empty and
    // is named once.
    foundation::Install();
    host::Install();
    assets::Install();
    audio::Install();
    scene::Install();
    YarvGame::UI::InstallUi();
    YarvGame::UI::InstallUiWidgets();
    platform::Install();
    render::Install();
    YarvGame::StartUp::InstallStartUp();
    app::BootSettings boot;
    if (opt.startUp) {
        if (!app::LoadBootSettings(opt.packageDir, boot) || !app::ApplyDeploymentSettings(boot)) return 2;
    }
    engine::Slots::WarnEmpty();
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
