#include "app/ConsoleReporter.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <typeinfo>

#include <fmt/format.h>

#include "assets/download/AssetBundleUpdater.h"
#include "engine/core/Player.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "net/tcp/TcpClient.h"
#include "startup/controller/StartUpController.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/LoginSubSteps.h"
#include "startup/login/RoleController.h"
#include "startup/panels/UI_MessageBox.h"

namespace app {

namespace {

// The whole `parts` of the total that `now` has reached, 0 to `parts`, in whole numbers so that a reading
// exactly at a boundary (7 of 10) is at it, not a rounding below.
int PartsReached(int64_t now, int64_t total, int parts) {
    if (total <= 0) return 0;
    return static_cast<int>(std::clamp<int64_t>(now, 0, total) * parts / total);
}

}  // namespace

std::string DownloadBarText(int64_t now, int64_t total, double bytesPerSecond) {
    constexpr int kWidth = 20;
    const int filled = PartsReached(now, total, kWidth);
    constexpr double kMB = 1024.0 * 1024.0;
    return fmt::format("[{}{}] {:.1f}/{:.1f} MB {:3d} % {:.1f} MB/s", std::string(size_t(filled), '#'),
                       std::string(size_t(kWidth - filled), '.'), double(now) / kMB, double(total) / kMB,
                       PartsReached(now, total, 100), std::max(0.0, bytesPerSecond) / kMB);
}

std::string DownloadBar::Update(int64_t now, int64_t total, double bytesPerSecond) {
    if (terminal_) {
        std::string text = DownloadBarText(now, total, bytesPerSecond);
        if (text == lastText_) return "";
        lastText_ = text;
        open_ = true;
        return "\r" + prefix_ + text;
    }
    // In a pipe the bar is written once per tenth, so only those frames pay for its text. A reading that
    // went past several tenths at once (a fast transfer, a slow frame) writes each of them, the ones it
    // passed at their own bytes, so that a log holds every tenth from where the bar started. The first
    // reading is where it starts: what the data folder held before is not written as passed.
    const int tenth = PartsReached(now, total, 10);
    std::string out;
    for (int passed = lastTenth_ < 0 ? tenth : lastTenth_ + 1; passed < tenth; ++passed) {
        const int64_t at = (total * passed + 9) / 10;
        out += prefix_ + DownloadBarText(at, total, bytesPerSecond) + "\n";
    }
    if (tenth > lastTenth_) out += prefix_ + DownloadBarText(now, total, bytesPerSecond) + "\n";
    lastTenth_ = std::max(lastTenth_, tenth);
    return out;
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

double SpeedWindow::Add(double time, int64_t bytes) {
    if (!readings_.empty() && bytes < readings_.back().second) readings_.clear();
    readings_.emplace_back(time, bytes);
    // Kept: the newest reading at or before the window's start, so the window spans all of its seconds.
    while (readings_.size() > 2 && readings_[1].first <= time - seconds_) readings_.pop_front();
    const auto& [t0, b0] = readings_.front();
    const double span = time - t0;
    // A download shorter than the window (16 MB from a loopback server in a tenth of a second) reads
    // the speed of what has arrived since its first reading.
    if (span <= 0) return 0;
    return double(bytes - b0) / span;
}

namespace {

// One line of a text that may have several; runs of blanks become one space.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const bool blank = ch == '\n' || ch == '\r' || ch == '\t' || ch == ' ';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += ch;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string MessageBoxLine(int step, const std::string& title, const std::string& text) {
    const std::string t = OneLine(title), body = OneLine(text);
    return fmt::format("start-up: step {} box: {}{}\n", step, t.empty() ? "" : t + ": ", body);
}

std::string ConnectionLine(const std::string& host, int port, bool dropped, const std::string& why) {
    std::string reason = why;
    if (dropped) {
        // The reasons as the network layer names them, in words.
        static const std::pair<const char*, const char*> kWords[] = {{"ClosedByPeer", "closed by the server"},
                                                                     {"ReceiveFailed", "a receive failed"},
                                                                     {"SendFailed", "a send failed"},
                                                                     {"HeartbeatTimeout", "no answer to the heartbeat"},
                                                                     {"BadFrame", "a frame it could not read"},
                                                                     {"InflateFailure", "a frame it could not inflate"},
                                                                     {"UnknownMessage", "a message it does not know"}};
        for (const auto& [name, words] : kWords)
            if (why == name) reason = words;
    } else if (!reason.empty()) {
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    if (reason.empty()) reason = "no reason given";
    return dropped ? fmt::format("login: the connection to {}:{} was lost: {}\n", host, port, reason)
                   : fmt::format("login: cannot connect to {}:{}: {}\n", host, port, reason);
}

namespace {

namespace ab = YarvGame::AssetBundleModule;
namespace su = YarvGame::StartUp;

struct Console {
    int step = 0;
    std::unique_ptr<DownloadBar> bar;
    SpeedWindow speed;
    // When the download being shown was first read; the bar waits a while for its transfers to report.
    std::optional<std::chrono::steady_clock::time_point> firstReading;
    ab::DownloadProgress last;
    double lastSpeed = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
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
    std::string out = c.bar->Finish(c.last.totalSize, c.last.totalSize, c.lastSpeed);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    c.bar.reset();
}

bool AllTransfersReported(const ab::AssetBundleUpdater& updater) {
    for (const auto& group : updater.downloadGroupLists)
        for (const auto& [name, download] : group->downloadDict)
            if (download->GetProgress() <= 0) return false;  // a finished one reads 1
    return true;
}

// The updater's progress once a frame: the bar lives while a download group is queued.
void ReadDownload() {
    Console& c = TheConsole();
    ab::AssetBundleUpdater* updater = ab::AssetBundleUpdater::Get();
    const bool downloading = updater && !updater->downloadGroupLists.empty();
    if (!downloading) {
        EndBar();
        c.firstReading.reset();
        return;
    }
    const ab::DownloadProgress& p = updater->downloadProgress;
    if (p.totalSize <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (!c.firstReading) c.firstReading = now;
    // A transfer counts what the data folder already held of its bundle only once its thread has reported:
    // the bar starts when every transfer in flight has, so that it starts at those bytes (a few seconds at
    // most, for a server that sends nothing).
    if (!c.bar && !AllTransfersReported(*updater) && now - *c.firstReading < std::chrono::seconds(3)) return;
    if (!c.bar) {
        c.bar = std::make_unique<DownloadBar>(isatty(STDOUT_FILENO) == 1,
                                              fmt::format("start-up: step {} download ", c.step));
        c.speed = SpeedWindow();
    }
    c.last = p;
    c.lastSpeed = c.speed.Add(std::chrono::duration<double>(now - c.started).count(), p.nowSize);
    Write(c.bar->Update(p.nowSize, p.totalSize, c.lastSpeed));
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
        // In the log, where a boot's frames can be counted against the pauses the sequence asks for; worded
        // apart from the console's line, which readers of the output count.
        engine::Log::InfoF("[StartUp] step {} {} starts at frame {}", number, step.ToString(),
                           engine::Time::frameCount());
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
    su::UI_MessageBox_Manager::opened = [](const su::UI_MessageBox_Info& box) {
        Write(MessageBoxLine(TheConsole().step, box.TitleText, box.ContentText));
    };
    YarvGame::Network::TcpClient::connectionFailed = [](const YarvGame::Network::TcpClient& client, bool dropped,
                                                        const std::string& why) {
        Write(ConnectionLine(client.host(), client.port(), dropped, why));
    };
    engine::Player::AddFrameSystem("start-up console", ReadDownload);
}

}  // namespace app
