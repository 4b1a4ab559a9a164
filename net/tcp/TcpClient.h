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
#include <functional>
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

// Why a connection ended (or never began). The first cause of a connection wins; a new connect starts
// again from None.
enum class DisconnectReason {
    None,
    Refused,           // the connect was refused or no address could be reached
    ConnectTimedOut,   // no answer to the connect in time
    ClosedByPeer,      // the peer closed or reset the connection
    BadFrame,          // a frame the reader cannot take (zero length)
    InflateFailure,    // a compressed payload that does not inflate or inflates too large
    ReceiveFailed,     // a socket error while reading
    SendFailed,        // a socket error while writing, or a peer that stopped taking frames
    HeartbeatTimeout,  // the heartbeat's reply did not come in time
    UnknownMessage,    // a message no handler is registered for
    ClosedLocally,     // this client closed it
};
const char* ToString(DisconnectReason reason);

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
    // One direction of SetKey. A switch that must straddle one outgoing message (the reply to it comes
    // under the new key) sets the receive key before that message and the send key after it, so that a
    // reply read before the send side has switched is read with the right key.
    void SetSendKey(std::span<const uint8_t> key);
    void SetReceiveKey(std::span<const uint8_t> key);
    // Both directions run without the cipher from the next frame on (set before a connect, the whole
    // connection is plain).
    void ClearKey();
    bool HasKey() const;

    // Why the current or last connection ended; None while connected or before any connect.
    DisconnectReason LastDisconnectReason() const;
    // The system's words for why the last connect failed ("Connection refused"); empty when it did not.
    std::string LastConnectError() const;

    // Told on the main thread when a connect attempt fails (`dropped` false, `why` the error) and when a
    // connection is found gone (`dropped` true, `why` the reason), so that a console can say so.
    static inline std::function<void(const TcpClient& client, bool dropped, const std::string& why)> connectionFailed;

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

    // Closes the socket and joins the receive thread (also one that already ended by itself). `why` is
    // recorded unless the connection had already ended for another reason.
    void Close(DisconnectReason why = DisconnectReason::ClosedLocally);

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
