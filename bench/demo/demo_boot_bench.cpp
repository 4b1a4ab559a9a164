// The client's boot, yarv-client itself against the demo's loopback peers, timed from the client's start to
// its console lines: to the login panel and into the game with every bundle already in the data folder, and
// into the game from a fresh data folder that downloads them all. Each figure is the median of five boots.
// The demo's orchestrator (tools/demo/run_demo.py) starts the peers for each boot, starts the client and
// records every console line with its time from the client's start.
//
// Much of a boot is waiting the start-up sequence asks for (the logo's fades and hold, the pause before
// steps 4 and 6, the SDK login's wait); those pauses are read from the controller, the logo panel and the
// package's logo configuration and reported beside the figures, so each figure can be read as pauses plus
// the client's own time. The client runs at its own pace (60 frames a second); the login panel is also
// timed with frames run back to back, which leaves the client's work and the pauses, so that the time
// spent waiting for frames shows.
//
// After entering the game the demo's scripts play their stages at the same pace and end with a summary
// line that counts the frames and names the longest frame's work (processor time from one frame's script
// beat to the next); the warm boots' longest frame is reported against the 60 fps frame.
//
// Their last stage replays the earlier stages' pooled work until every pool is warm, then counts the heap
// allocations over a window of frames. One more warm boot starts the client with the allocation counter
// (alloc_counter.cpp, preloaded), whose count the scripts read; the timed boots run without it.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench/support/BenchReport.h"
#include "startup/controller/StartUpController.h"
#include "startup/steps/LogoStep.h"
#include "startup/steps/UI_Logo_Ctrl.h"

namespace fs = std::filesystem;
using YarvGame::StartUp::LogoConfig;
using YarvGame::StartUp::StartUpController;
using YarvGame::StartUp::SubStepShowLogo;
using YarvGame::StartUp::UI_Logo_Ctrl;

namespace {

constexpr int kBoots = 5;
// The client's own pace, at which the pauses become frames.
constexpr int kFps = 60;
// The console's line for the login step, which starts once the scripts report the login panel shown.
constexpr const char* kLoginPanelLine = "start-up: step 7 ";
// The client's log line as the login step starts, with the frame it starts in.
constexpr const char* kLoginFrameLine = "[StartUp] step 7 %*s starts at frame %d";
// The console's line just before the scripts are told to enter the game with a role.
constexpr const char* kEnteredText = "EnterGame.Enter(true)";
// The scripts' summary once their in-game stages have run.
constexpr const char* kStagesLine = "demo stages: %d run, %lf s in the game; %d frames, the longest %lf ms of work";
// The last stage's window of steady frames, with the counter in the client.
constexpr const char* kSteadyLine =
    "demo steady frames: %d frames, %llu allocations (%llu on the scripts' thread), %lf KB of script objects";

struct Boot {
    double loginPanelMs = -1;
    int loginPanelFrame = -1;  // the frame the login step starts in
    double enterGameMs = -1;
    int stageFrames = -1;
    double longestStageFrameMs = -1;
    int steadyFrames = -1;  // -1: no counted window
    unsigned long long steadyAllocations = 0, steadyScriptThreadAllocations = 0;
    double steadyScriptKB = 0;
};

// Runs the orchestrator once on `data`; its own output (the client's lines passed through) goes to `out`.
// `clientArgs` go on to the client, `runArgs` to the orchestrator. Returns its exit code, or -1 when it could
// not be run.
int RunOrchestrator(const fs::path& data, const fs::path& record, const fs::path& log, const fs::path& out,
                    const std::vector<std::string>& clientArgs, const std::vector<std::string>& runArgs) {
    std::vector<std::string> args = {
        YARV_BENCH_PYTHON, YARV_BENCH_ORCHESTRATOR, "--build", YARV_BENCH_BUILD_DIR, "--data", data.string(),
        "--record",        record.string(),         "--log",   log.string()};
    args.insert(args.end(), runArgs.begin(), runArgs.end());
    args.push_back("--");
    args.insert(args.end(), clientArgs.begin(), clientArgs.end());
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Ended with us, the orchestrator stops its peers and the client on the way out.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LastLines(const fs::path& file, size_t count) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string text;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        text += "  " + lines[i] + "\n";
    return text;
}

// One boot on `data`; throws with what the orchestrator said when the client did not get into the game.
Boot RunBoot(const fs::path& work, const fs::path& data, const std::string& name,
             const std::vector<std::string>& clientArgs = {}, const std::vector<std::string>& runArgs = {}) {
    const fs::path record = work / (name + ".json"), log = work / (name + ".client.log"), out = work / (name + ".out");
    const int code = RunOrchestrator(data, record, log, out, clientArgs, runArgs);
    if (code != 0)
        throw std::runtime_error(
            fmt::format("boot {} ended with code {}; its output ends:\n{}", name, code, LastLines(out, 5)));
    nlohmann::json r;
    std::ifstream(record) >> r;
    Boot boot;
    for (const auto& line : r.at("lines")) {
        const std::string text = line.at("text").get<std::string>();
        const double ms = line.at("t").get<double>() * 1000.0;
        if (boot.loginPanelMs < 0 && text.rfind(kLoginPanelLine, 0) == 0) boot.loginPanelMs = ms;
        if (boot.enterGameMs < 0 && text.find(kEnteredText) != std::string::npos) boot.enterGameMs = ms;
        // Each line is read into a copy, which counts only when the whole line matched.
        int stages = 0;
        double gameS = 0;
        Boot read = boot;
        if (std::sscanf(text.c_str(), kStagesLine, &stages, &gameS, &read.stageFrames, &read.longestStageFrameMs) ==
                4 ||
            std::sscanf(text.c_str(), kSteadyLine, &read.steadyFrames, &read.steadyAllocations,
                        &read.steadyScriptThreadAllocations, &read.steadyScriptKB) == 4)
            boot = read;
    }
    if (boot.loginPanelMs < 0 || boot.enterGameMs < 0 || boot.stageFrames < 0)
        throw std::runtime_error(fmt::format("boot {}: no line for the {} in {}", name,
                                             boot.loginPanelMs < 0  ? "login step"
                                             : boot.enterGameMs < 0 ? "game entered"
                                                                    : "stages' summary",
                                             record.string()));
    std::ifstream in(log);
    for (std::string line; boot.loginPanelFrame < 0 && std::getline(in, line);) {
        const size_t at = line.find("[StartUp] step 7 ");
        if (at != std::string::npos) std::sscanf(line.c_str() + at, kLoginFrameLine, &boot.loginPanelFrame);
    }
    if (boot.loginPanelFrame < 0)
        throw std::runtime_error(fmt::format("boot {}: no frame for the login step in {}", name, log.string()));
    return boot;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintRuns(const std::string& name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::string text;
    for (double v : values) text += fmt::format(" {:.0f}", v);
    fmt::print("{}: boots{} ms; median {:.0f}, spread {:.0f}\n", name, text, Median(values),
               values.back() - values.front());
}

struct Pauses {
    double logoS = 0;  // every logo entry's fade in, hold and fade out
    size_t logoEntries = 0;
    double holdS = 0;
    double stepPausesS = 2 * double(StartUpController::kStepPause);  // before step 4 and before step 6
    double sdkWaitS = double(StartUpController::kSdkLoginWait);
    double ToLoginPanelS() const { return logoS + stepPausesS; }
    double ToEnterGameS() const { return ToLoginPanelS() + sdkWaitS; }
};

// The logo step holds each entry at least its "time" after the fade in; the package's entries are the demo's.
Pauses ReadPauses() {
    Pauses p;
    const fs::path file = fs::path(YARV_BENCH_DEMO_DIR) / "package" / SubStepShowLogo::kConfigFile;
    nlohmann::json entries;
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    in >> entries;
    for (const auto& e : entries) {
        const double hold = std::max(0.0, e.value("time", double(LogoConfig{}.time)));
        ++p.logoEntries;
        p.holdS += hold;
        p.logoS += 2 * double(UI_Logo_Ctrl::kFadeTime) + hold;
    }
    return p;
}

struct Results {
    std::vector<double> loginWarm, enterWarm, enterCold;
    std::vector<double> loginFramesWarm;
    std::vector<double> loginWarmUnpaced;
    std::vector<double> longestStageFrameWarm;
    std::vector<double> stageFramesWarm;
    std::optional<Boot> counted;  // the warm boot with the allocation counter
    Pauses pauses;
};

Results& results() {
    static Results r;
    return r;
}

void RunBoots() {
    Results& r = results();
    r.pauses = ReadPauses();
    char pattern[] = "/tmp/yarv-bench-boot-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    const fs::path work = pattern;
    // Cold boots each start from an empty data folder; the last one's folder, which then holds every bundle,
    // is the warm boots' folder.
    const fs::path warm = work / "warm-data";
    try {
        for (int i = 0; i < kBoots; ++i) {
            const fs::path data = work / fmt::format("cold-data-{}", i);
            fs::create_directories(data);
            r.enterCold.push_back(RunBoot(work, data, fmt::format("cold-{}", i)).enterGameMs);
            if (i + 1 == kBoots)
                fs::rename(data, warm);
            else
                fs::remove_all(data);
        }
        for (int i = 0; i < kBoots; ++i) {
            const Boot b = RunBoot(work, warm, fmt::format("warm-{}", i));
            r.loginWarm.push_back(b.loginPanelMs);
            r.loginFramesWarm.push_back(b.loginPanelFrame);
            r.enterWarm.push_back(b.enterGameMs);
            r.longestStageFrameWarm.push_back(b.longestStageFrameMs);
            r.stageFramesWarm.push_back(b.stageFrames);
        }
        // The same boot with frames run back to back: what is left is the client's own work and the pauses,
        // so the difference to the paced boot is the time spent waiting for the next frame.
        for (int i = 0; i < kBoots; ++i)
            r.loginWarmUnpaced.push_back(
                RunBoot(work, warm, fmt::format("warm-unpaced-{}", i), {"--fps", "0"}).loginPanelMs);
#ifdef YARV_BENCH_ALLOC_COUNTER
        r.counted = RunBoot(work, warm, "warm-counted", {}, {"--preload", YARV_BENCH_ALLOC_COUNTER});
        if (r.counted->steadyFrames <= 0)
            throw std::runtime_error("boot warm-counted: no counted window of steady frames in its output");
#endif
    } catch (const std::exception& e) {
        // The records and the client's logs stay for a look.
        throw std::runtime_error(fmt::format("{} (kept: {})", e.what(), work.string()));
    }
    fs::remove_all(work);

    const Pauses& p = r.pauses;
    fmt::print(
        "pauses the start-up sequence asks for: the logo {:.2f} s (logo entries: {}, each faded in and out in "
        "{:.2f} s, held {:.2f} s in all), {:.2f} s before each of steps 4 and 6, the SDK login's wait {:.2f} s; "
        "{:.2f} s before the login panel, {:.2f} s before entering the game\n",
        p.logoS, p.logoEntries, double(UI_Logo_Ctrl::kFadeTime), p.holdS, double(StartUpController::kStepPause),
        p.sdkWaitS, p.ToLoginPanelS(), p.ToEnterGameS());
    PrintRuns("boot_to_login_panel_warm", r.loginWarm);
    std::string frames;
    for (double f : r.loginFramesWarm) frames += fmt::format(" {:.0f}", f);
    fmt::print("boot_to_login_panel_warm: the login step starts at frame{}; the pauses take {:.0f} frames at {} fps\n",
               frames, r.pauses.ToLoginPanelS() * kFps, kFps);
    PrintRuns("boot_to_enter_game_warm", r.enterWarm);
    PrintRuns("boot_to_enter_game_cold", r.enterCold);
    PrintRuns("boot_to_login_panel_warm_unpaced", r.loginWarmUnpaced);
    std::string longest;
    for (size_t i = 0; i < r.longestStageFrameWarm.size(); ++i)
        longest += fmt::format(" {:.1f} ms of {:.0f} frames", r.longestStageFrameWarm[i], r.stageFramesWarm[i]);
    fmt::print("in-game stages at 60 fps, the longest frame's work per warm boot:{}\n", longest);
    if (r.counted)
        fmt::print(
            "in-game steady frames, every pool warm: {} frames, {} heap allocations ({} on the scripts' thread), "
            "{:.1f} KB of script objects\n",
            r.counted->steadyFrames, r.counted->steadyAllocations, r.counted->steadyScriptThreadAllocations,
            r.counted->steadyScriptKB);
    else
        fmt::print("in-game steady frames: allocations not counted (a sanitized client has its own allocator)\n");
}

void Setup() {
    using benchsupport::AtMost;
    using benchsupport::Measure;
    Results& r = results();
    Measure(
        "boot_to_login_panel_warm", [&r] { return Median(r.loginWarm); }, "ms", AtMost(2800));
    Measure(
        "boot_to_enter_game_warm", [&r] { return Median(r.enterWarm); }, "ms", AtMost(4000));
    Measure(
        "boot_to_enter_game_cold", [&r] { return Median(r.enterCold); }, "ms", AtMost(6000));
    Measure(
        "boot_pauses_to_login_panel", [&r] { return r.pauses.ToLoginPanelS() * 1000; }, "ms");
    Measure(
        "boot_pauses_to_enter_game", [&r] { return r.pauses.ToEnterGameS() * 1000; }, "ms");
    Measure(
        "boot_to_login_panel_warm_unpaced", [&r] { return Median(r.loginWarmUnpaced); }, "ms");
    Measure(
        "boot_to_login_panel_warm_beyond_pauses",
        [&r] { return Median(r.loginWarm) - r.pauses.ToLoginPanelS() * 1000; }, "ms", AtMost(300));
    // The frames the start-up chain runs before the login step beyond those its pauses take: the frames of
    // its downloads and loads, and any a step spends without waiting for something.
    Measure(
        "boot_to_login_panel_warm_frames_beyond_pauses",
        [&r] { return Median(r.loginFramesWarm) - r.pauses.ToLoginPanelS() * kFps; }, "frames", AtMost(16));
    Measure(
        "boot_to_enter_game_warm_beyond_pauses", [&r] { return Median(r.enterWarm) - r.pauses.ToEnterGameS() * 1000; },
        "ms");
    Measure(
        "in_game_stages_longest_frame_work",
        [&r] { return *std::max_element(r.longestStageFrameWarm.begin(), r.longestStageFrameWarm.end()); }, "ms",
        AtMost(16.7));
    if (r.counted) {
        const Boot& b = *r.counted;
        Measure(
            "in_game_steady_frame_allocations", [&b] { return double(b.steadyAllocations) / b.steadyFrames; },
            "allocations/frame", AtMost(0));
        Measure(
            "in_game_steady_frame_script_bytes", [&b] { return b.steadyScriptKB * 1024 / b.steadyFrames; },
            "bytes/frame");
    }
    Measure(
        "boot_to_enter_game_cold_beyond_pauses", [&r] { return Median(r.enterCold) - r.pauses.ToEnterGameS() * 1000; },
        "ms");
}

}  // namespace

int main() {
    try {
        RunBoots();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_demo_boot: %s\n", e.what());
        return 1;
    }
    Setup();
    return benchsupport::Report();
}
