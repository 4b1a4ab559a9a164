#pragma once
// Starts the Python game-server peer on a free loopback port and talks to it in JSON lines.
// Every wait is bounded; the peer exits when this object goes away (its stdin closes) or after its
// lifetime.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace testsupport {

class GameServerPeer {
public:
    using Json = nlohmann::json;

    // `keyHex`: the default key both directions start with on every accepted connection (empty: plain).
    explicit GameServerPeer(const std::string& keyHex = "", double lifetimeSeconds = 120);
    ~GameServerPeer();
    GameServerPeer(const GameServerPeer&) = delete;
    GameServerPeer& operator=(const GameServerPeer&) = delete;

    int port() const { return port_; }
    bool running() const { return port_ > 0; }

    // Sends one command and waits for its "done" event; returns whether the peer reported success.
    bool Command(const Json& cmd, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The next event that matches (events before it are kept for later waits).
    std::optional<Json> WaitEvent(const std::function<bool(const Json&)>& match,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::optional<Json> WaitEvent(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The next received frame (optionally with message id `id`).
    std::optional<Json> WaitFrame(int id = -1, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Convenience: a message sent with the peer's own numbering.
    bool SendMessage(int id, const std::string& type, const Json& body, Json extra = Json::object());

    static std::string Hex(const std::string& bytes);
    static std::string Unhex(const std::string& hex);

private:
    void ReadLoop();

    int pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
    int port_ = 0;
    std::thread reader_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Json> events_;
    bool eof_ = false;
};

}  // namespace testsupport
