/*
 * Runs a Python script as a child process and uses its pipes as a command and event channel:
 * commands go to its stdin as JSON lines, and a reader thread collects the JSON lines from its
 * stdout in events_. WaitEvent takes matching events out of that queue under mu_, and Command,
 * SendMessage and WaitFrame build on it. When the peer's output ends, eof_ is set, and a wait that
 * finds no match then fails at once instead of running to its timeout.
 */
#include "tests/support/gameserver/GameServerPeer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace testsupport {

// Waits up to 20 seconds for the "listening" event. If it does not come, nothing is thrown: port_
// stays 0 and running() is false, so callers have to check that.
GameServerPeer::GameServerPeer(const std::string& keyHex, double lifetimeSeconds) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("game-server peer: pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // The peer must not hold the write end of its own stdin, or closing toPeer_ would never give
    // it end-of-file.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> args = {YARV_PEER_PYTHON,  "-u",         YARV_GAMESERVER_PEER,           "--pb-dir",
                                     YARV_PROTO_PY_DIR, "--lifetime", std::to_string(lifetimeSeconds)};
    if (!keyHex.empty()) {
        args.push_back("--key");
        args.push_back(keyHex);
    }
    std::vector<char*> argv;
    // argv points into args, so args must be complete before this loop; a later push_back could
    // move the strings.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, YARV_PEER_PYTHON, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    // If this end stayed open here, ReadLoop would not see end-of-file when the peer exits, and
    // the join in the destructor would hang.
    close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("game-server peer: spawn failed: ") + std::strerror(rc));
    }
    reader_ = std::thread([this] { ReadLoop(); });
    auto ev = WaitEvent("listening", std::chrono::seconds(20));
    if (ev) port_ = (*ev)["port"].get<int>();
}

GameServerPeer::~GameServerPeer() {
    if (toPeer_ >= 0) close(toPeer_);
    if (pid_ > 0) {
        // Closing stdin ends the peer; give it two seconds before it is killed.
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 200 && !exited; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                exited = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!exited) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    // The reader stops at end-of-file, which comes once the peer is gone, so the join follows the
    // reaping and the descriptor is closed after the last read.
    if (reader_.joinable()) reader_.join();
    if (fromPeer_ >= 0) close(fromPeer_);
}

void GameServerPeer::ReadLoop() {
    std::string buf;
    char chunk[4096];
    while (true) {
        ssize_t n = read(fromPeer_, chunk, sizeof(chunk));
        if (n <= 0) break;
        buf.append(chunk, static_cast<size_t>(n));
        size_t nl;
        // One read can bring several lines or part of one; buf keeps the unfinished tail for the
        // next read.
        while ((nl = buf.find('\n')) != std::string::npos) {
            std::string line = buf.substr(0, nl);
            buf.erase(0, nl + 1);
            // Parses without exceptions: bad JSON is dropped, while a throw leaving this thread
            // would end the whole test program.
            auto j = Json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;
            std::lock_guard lock(mu_);
            events_.push_back(std::move(j));
            cv_.notify_all();
        }
    }
    std::lock_guard lock(mu_);
    eof_ = true;
    cv_.notify_all();
}

// match runs with mu_ held, so it must not call back into the waits of this object.
std::optional<GameServerPeer::Json> GameServerPeer::WaitEvent(const std::function<bool(const Json&)>& match,
                                                              std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mu_);
    while (true) {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (match(*it)) {
                Json j = std::move(*it);
                events_.erase(it);
                return j;
            }
        }
        // Checked after the scan, so events queued before the peer ended can still be fetched.
        if (eof_) return std::nullopt;
        if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // An event may have arrived between the timeout and getting the lock back, so the
            // queue is scanned once more.
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if (match(*it)) {
                    Json j = std::move(*it);
                    events_.erase(it);
                    return j;
                }
            }
            return std::nullopt;
        }
    }
}

std::optional<GameServerPeer::Json> GameServerPeer::WaitEvent(const std::string& name,
                                                              std::chrono::milliseconds timeout) {
    return WaitEvent([&](const Json& j) { return j.value("event", "") == name; }, timeout);
}

std::optional<GameServerPeer::Json> GameServerPeer::WaitFrame(int id, std::chrono::milliseconds timeout) {
    return WaitEvent(
        [&](const Json& j) { return j.value("event", "") == "frame" && (id < 0 || j.value("id", -1) == id); }, timeout);
}

bool GameServerPeer::Command(const Json& cmd, std::chrono::milliseconds timeout) {
    std::string line = cmd.dump() + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(toPeer_, p, left);
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Matched by name alone, so commands have to be sent one at a time.
    auto done = WaitEvent("done", timeout);
    return done && done->value("ok", false);
}

// op and id replace the same keys in extra; with an empty type, a type or body already in extra is
// kept.
bool GameServerPeer::SendMessage(int id, const std::string& type, const Json& body, Json extra) {
    Json cmd = std::move(extra);
    cmd["op"] = "send";
    cmd["id"] = id;
    if (!type.empty()) {
        cmd["type"] = type;
        cmd["body"] = body;
    }
    return Command(cmd);
}

std::string GameServerPeer::Hex(const std::string& bytes) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps the index in range: 0xAF gives d[10] and d[15], which is "af".
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// Takes two digits at a time and drops an odd last one: "0a1" gives the single byte 0x0a. A pair
// such as "zz" makes stoi throw.
std::string GameServerPeer::Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace testsupport
