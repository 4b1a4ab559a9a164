#include "engine/core/Player.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "engine/common/Exceptions.h"
#include "engine/core/FramePacer.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

struct FrameSystem {
    std::string name;
    // Shared so that a system replaced or removed while it runs lives until it returns.
    std::shared_ptr<const std::function<void()>> step;
};

struct PlayerState {
    std::vector<FrameSystem> systems;
    std::vector<FrameSystem> renderSystems;
    double fixedAccumulator = 0;
    float fixedDelta = 0.02f;
    float maximumDelta = 1.0f / 3.0f;
    bool stepping = false;
    bool playing = false;
    bool paused = false;
    bool focused = true;
};

PlayerState& state() {
    static PlayerState s;
    return s;
}

// Set while static objects are made, before main: on the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();

// Apart from the rest: Quit may be called from a signal handler.
std::atomic<bool> g_quit{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The pacing wait sleeps on this pipe, so that a Quit from a signal handler (on any thread) ends it at once:
// writing to a pipe is one of the few things a handler may do. Opened before main, like g_mainThread.
struct WakePipe {
    int read = -1, write = -1;
    WakePipe() {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    void Wake() const {
        if (write < 0) return;
        const char byte = 1;
        ssize_t n = ::write(write, &byte, 1);  // a full pipe already wakes the reader
        (void)n;
    }
    void Drain() const {
        char buffer[64];
        while (read >= 0 && ::read(read, buffer, sizeof buffer) > 0) {
        }
    }
};
const WakePipe g_wake;

// Sleeps until `deadline` or until Quit is asked, whichever comes first.
void WaitForNextFrame(std::chrono::steady_clock::time_point deadline) {
    using clock = std::chrono::steady_clock;
    while (!g_quit.load()) {
        auto left = deadline - clock::now();
        if (left <= clock::duration::zero()) return;
        if (g_wake.read < 0) {
            // Without the pipe, short sleeps keep a quit from waiting long.
            std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(10)));
            continue;
        }
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec ts{static_cast<time_t>(secs.count()),
                    static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs).count())};
        pollfd p{g_wake.read, POLLIN, 0};
        if (ppoll(&p, 1, &ts, nullptr) < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(10)));
        }
    }
}

// Fixed steps are float sums too; a step that is due must not slip to the next frame on rounding.
constexpr double kFixedSlack = 1e-7;

// By index: a system may add another while it runs; a removed one leaves an empty step behind.
void RunSystems(std::vector<FrameSystem>& systems) {
    for (size_t i = 0; i < systems.size(); ++i) {
        if (!systems[i].step) continue;
        auto step = systems[i].step;
        try {
            (*step)();
        } catch (const std::exception& ex) {
            Log::Exception(fmt::format("frame system '{}' threw: {}", systems[i].name, DescribeException(ex)));
        } catch (...) {
            Log::Exception(fmt::format("frame system '{}' threw an unknown exception", systems[i].name));
        }
    }
}

void AddSystem(std::vector<FrameSystem>& systems, const std::string& name, std::function<void()> step) {
    for (auto& sys : systems)
        if (sys.name == name) {
            sys.step = step ? std::make_shared<const std::function<void()>>(std::move(step)) : nullptr;
            return;
        }
    if (step) systems.push_back({name, std::make_shared<const std::function<void()>>(std::move(step))});
}

void RemoveSystem(std::vector<FrameSystem>& systems, const std::string& name) {
    for (auto& sys : systems)
        if (sys.name == name) sys.step = nullptr;  // erased lazily: Step may be walking the list
}

bool HasSystem(const std::vector<FrameSystem>& systems, const std::string& name) {
    for (auto& sys : systems)
        if (sys.name == name && sys.step) return true;
    return false;
}

}  // namespace

void Player::Step(float unscaledDelta) {
    auto& s = state();
    if (s.stepping) {
        Log::Error("Player::Step called from inside a frame; ignored");
        return;
    }
    s.stepping = true;
    s.playing = true;
    World& w = World::Get();
    w.SetInFrame(true);
    // Hooks cannot throw out of a frame, but the frame's own bookkeeping could run out of memory.
    struct Done {
        World& w;
        PlayerState& s;
        ~Done() {
            w.SetInFrame(false);
            s.stepping = false;
        }
    } done{w, s};
    Time::BeginFrame(unscaledDelta < 0 ? 0 : unscaledDelta);
    RunSystems(s.systems);
    w.BeginFrame();
    s.fixedAccumulator += std::min(Time::deltaTime(), s.maximumDelta);
    while (s.fixedAccumulator + kFixedSlack >= s.fixedDelta) {
        s.fixedAccumulator -= s.fixedDelta;
        Time::AdvanceFixedTime(s.fixedDelta);
        w.RunFixedUpdate();
    }
    if (s.fixedAccumulator < 0) s.fixedAccumulator = 0;
    w.RunUpdate();
    RoutineScheduler::ResumeAll();
    w.RunLateUpdate();
    RunSystems(s.renderSystems);
    w.EndFrame();
}

int64_t Player::Run(const RunOptions& options) {
    auto& s = state();
    FramePacer pacer(options.fps);
    int64_t frames = 0;
    s.playing = true;
    while (!g_quit.load() && (!options.frames || frames < *options.frames)) {
        Step(float(pacer.BeginFrame(FramePacer::Clock::now())));
        ++frames;
        // Nothing to pace after the last frame.
        if (!pacer.paced() || (options.frames && frames >= *options.frames)) continue;
        WaitForNextFrame(pacer.NextDeadline(FramePacer::Clock::now()));
    }
    World::Get().BroadcastQuit();
    s.playing = false;
    return frames;
}

bool Player::IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

void Player::Quit() {
    if (!g_quit.exchange(true)) g_wake.Wake();
}
bool Player::quitRequested() { return g_quit.load(); }
bool Player::isPlaying() { return state().playing; }

void Player::SetPaused(bool paused) {
    if (state().paused == paused) return;
    state().paused = paused;
    World::Get().BroadcastPause(paused);
}
bool Player::paused() { return state().paused; }

void Player::SetFocused(bool focused) {
    if (state().focused == focused) return;
    state().focused = focused;
    World::Get().BroadcastFocus(focused);
}
bool Player::focused() { return state().focused; }

float Player::fixedDeltaTime() { return state().fixedDelta; }
void Player::SetFixedDeltaTime(float seconds) { state().fixedDelta = std::max(seconds, 0.0001f); }
float Player::maximumDeltaTime() { return state().maximumDelta; }
void Player::SetMaximumDeltaTime(float seconds) { state().maximumDelta = std::max(seconds, 0.0001f); }

void Player::AddFrameSystem(const std::string& name, std::function<void()> step) {
    AddSystem(state().systems, name, std::move(step));
}
void Player::RemoveFrameSystem(const std::string& name) { RemoveSystem(state().systems, name); }
bool Player::HasFrameSystem(const std::string& name) { return HasSystem(state().systems, name); }

void Player::AddRenderSystem(const std::string& name, std::function<void()> step) {
    AddSystem(state().renderSystems, name, std::move(step));
}
void Player::RemoveRenderSystem(const std::string& name) { RemoveSystem(state().renderSystems, name); }
bool Player::HasRenderSystem(const std::string& name) { return HasSystem(state().renderSystems, name); }

void Player::ResetState() {
    state() = PlayerState{};
    g_quit.store(false);
    g_wake.Drain();
}

}  // namespace engine
