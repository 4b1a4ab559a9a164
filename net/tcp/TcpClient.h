#pragma once
// The byte-level link to the login and game server: one TCP socket, one receive thread that cuts the stream
// into frames, a queue of received payloads, and the RC4 stream cipher over everything on the wire.
//
// All members are called from the main thread. The receive thread only appends to the queue, reads the
// socket and flushes sends that the socket could not take at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/tcp/Crypt.h"

namespace YarvGame::Network {

// Name of a socket error as the logs show it ("Success", "ConnectionReset", ...).
std::string SocketErrorName(int err);

class TcpClient;

// A pending connect. The attempt advances when asked: IsCompleted() checks the socket without waiting, and
// on success starts the receive thread. An attempt that a newer connect or Close() replaced reports
// completed and touches nothing.
class ConnectHandle {
public:
    bool IsCompleted();

private:
    friend class TcpClient;
    struct Shared;
    std::weak_ptr<Shared> shared_;
    uint64_t generation_ = 0;
};

class TcpClient {
public:
    TcpClient(std::string host, int port, bool compress);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    const std::string& host() const { return _host; }
    int port() const { return _port; }

    bool Connected() const;

    // Re-keys both directions. The send side switches at once; the receive side at the next frame
    // boundary, so a frame being read is finished with the key it started with. An empty key is refused.
    void SetKey(std::span<const uint8_t> key);

    // Closes any previous connection and starts connecting; empty when the attempt failed at once.
    std::shared_ptr<ConnectHandle> ConnectAsync();
    // Blocks until connected (receive thread running) or failed; bounded by `timeoutMs`.
    bool Connect(int timeoutMs = 10000);

    // Frames and sends without blocking; dropped when there is no connected socket.
    void Send(std::span<const uint8_t> payload);

    std::optional<std::vector<uint8_t>> DequeuePacket();
    // The same, also telling when the receive thread queued the payload.
    std::optional<std::vector<uint8_t>> DequeuePacket(std::chrono::steady_clock::time_point* queuedAt);
    size_t QueuedCount() const;

    // Closes the socket and joins the receive thread (also one that already ended by itself).
    void Close();

    // Public for tests and benchmarks: the frame this client would write for `payload` (advances the
    // send keystream like a real send).
    std::vector<uint8_t> PackPacket(std::span<const uint8_t> payload);

    using Shared = ConnectHandle::Shared;

private:
    friend class ConnectHandle;
    std::shared_ptr<ConnectHandle> StartConnect(const char* logPrefix);

    std::string _host;
    int _port;
    std::shared_ptr<Shared> shared_;
};

}  // namespace YarvGame::Network
