#include "app/ConsoleReporter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <typeinfo>

#include <fmt/format.h>

#include "assets/download/AssetBundleUpdater.h"
#include "engine/core/Player.h"
#include "startup/controller/StartUpController.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/LoginSubSteps.h"
#include "startup/login/RoleController.h"

namespace app {

std::string DownloadBarText(int64_t now, int64_t total, double bytesPerSecond) {
    constexpr int kWidth = 20;
    const double fraction = total > 0 ? std::clamp(double(now) / double(total), 0.0, 1.0) : 0.0;
    const int filled = static_cast<int>(fraction * kWidth);
    constexpr double kMB = 1024.0 * 1024.0;
    return fmt::format("[{}{}] {:.1f}/{:.1f} MB {:3d} % {:.1f} MB/s", std::string(size_t(filled), '#'),
                       std::string(size_t(kWidth - filled), '.'), double(now) / kMB, double(total) / kMB,
                       static_cast<int>(fraction * 100), std::max(0.0, bytesPerSecond) / kMB);
}

std::string DownloadBar::Update(int64_t now, int64_t total, double bytesPerSecond) {
    if (terminal_) {
        std::string text = DownloadBarText(now, total, bytesPerSecond);
        if (text == lastText_) return "";
        lastText_ = text;
        open_ = true;
        return "\r" + prefix_ + text;
    }
    // In a pipe the bar is written once per tenth, so only those frames pay for its text.
    const int tenth = total > 0 ? static_cast<int>(std::clamp(double(now) / double(total), 0.0, 1.0) * 10) : 0;
    if (tenth <= lastTenth_) return "";
    lastTenth_ = tenth;
    return prefix_ + DownloadBarText(now, total, bytesPerSecond) + "\n";
}

std::string DownloadBar::Finish(int64_t now, int64_t total, double bytesPerSecond) {
    if (terminal_) {
        std::string out = Update(now, total, bytesPerSecond);
        if (!open_) return out;
        open_ = false;
        return out + "\n";
    }
    return Update(now, total, bytesPerSecond);
}

namespace {

namespace ab = YarvGame::AssetBundleModule;
namespace su = YarvGame::StartUp;

struct Console {
    int step = 0;
    std::unique_ptr<DownloadBar> bar;
    ab::DownloadProgress last;
};

Console& TheConsole() {
    static Console console;
    return console;
}

void Write(const std::string& text) {
    if (text.empty()) return;
    Console& c = TheConsole();
    // A line that follows a bar being redrawn starts on a line of its own.
    if (c.bar && c.bar->Open() && text.front() != '\r') std::fputs("\n", stdout);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void EndBar() {
    Console& c = TheConsole();
    if (!c.bar) return;
    std::string out = c.bar->Finish(c.last.totalSize, c.last.totalSize, c.last.downloadSpeed);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    c.bar.reset();
}

// The updater's progress once a frame: the bar lives while a download group is queued.
void ReadDownload() {
    Console& c = TheConsole();
    ab::AssetBundleUpdater* updater = ab::AssetBundleUpdater::Get();
    const bool downloading = updater && !updater->downloadGroupLists.empty();
    if (!downloading) {
        EndBar();
        return;
    }
    const ab::DownloadProgress& p = updater->downloadProgress;
    if (p.totalSize <= 0) return;
    if (!c.bar)
        c.bar = std::make_unique<DownloadBar>(isatty(STDOUT_FILENO) == 1,
                                              fmt::format("start-up: step {} download ", c.step));
    c.last = p;
    Write(c.bar->Update(p.nowSize, p.totalSize, p.downloadSpeed));
}

std::string RoleText() {
    const auto& roles = su::Login::RoleController::Instance();
    std::string text = std::to_string(roles.roleId);
    if (roles.RoleList())
        for (const auto& r : *roles.RoleList())
            if (r.id() == roles.roleId && !r.nickname().empty()) text += " \"" + r.nickname() + "\"";
    return text;
}

}  // namespace

void InstallConsoleReporter() {
    su::StartUpModule::stepStarted = [](int number, const su::StartUpStep& step) {
        EndBar();
        TheConsole().step = number;
        Write(fmt::format("start-up: step {} {}\n", number, step.ToString()));
    };
    su::StartUpSubStep::started = [](const su::StartUpSubStep& sub) {
        // The login's statistics sub-steps only report to the funnel.
        if (TheConsole().step != 7 || typeid(sub) == typeid(su::Login::SubStepUploadLoginStatistics)) return;
        Write(fmt::format("start-up: step 7 login {}\n", sub.ToString()));
    };
    su::StartUpController::enteringGame = [](bool hasRole) {
        Write(hasRole
                  ? fmt::format("start-up: step 7 entering the game with role {}: EnterGame.Enter(true)\n", RoleText())
                  : std::string("start-up: step 7 entering the game without a role: EnterGame.Enter(false)\n"));
    };
    engine::Player::AddFrameSystem("start-up console", ReadDownload);
}

}  // namespace app
