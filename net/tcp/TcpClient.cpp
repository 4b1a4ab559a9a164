#include "net/tcp/TcpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/log/Log.h"
#include "net/tcp/FrameCodec.h"

namespace YarvGame::Network {

using engine::Log;

std::string SocketErrorName(int err) {
    switch (err) {
        case 0: return "Success";
        case ECONNRESET: return "ConnectionReset";
        case ECONNREFUSED: return "ConnectionRefused";
        case ECONNABORTED: return "ConnectionAborted";
        case ETIMEDOUT: return "TimedOut";
        case EPIPE: return "Shutdown";
        case ENOTCONN: return "NotConnected";
        case EHOSTUNREACH: return "HostUnreachable";
        case ENETUNREACH: return "NetworkUnreachable";
        case ENETDOWN: return "NetworkDown";
        case EAGAIN: return "WouldBlock";
        case EINTR: return "Interrupted";
        case EBADF: return "NotSocket";
        case EMSGSIZE: return "MessageSize";
        case ENOBUFS: return "NoBufferSpaceAvailable";
        default: return "SocketError(" + std::to_string(err) + ")";
    }
}

const char* ToString(DisconnectReason reason) {
    switch (reason) {
        case DisconnectReason::None: return "None";
        case DisconnectReason::Refused: return "Refused";
        case DisconnectReason::ConnectTimedOut: return "ConnectTimedOut";
        case DisconnectReason::ClosedByPeer: return "ClosedByPeer";
        case DisconnectReason::BadFrame: return "BadFrame";
        case DisconnectReason::InflateFailure: return "InflateFailure";
        case DisconnectReason::ReceiveFailed: return "ReceiveFailed";
        case DisconnectReason::SendFailed: return "SendFailed";
        case DisconnectReason::HeartbeatTimeout: return "HeartbeatTimeout";
        case DisconnectReason::UnknownMessage: return "UnknownMessage";
        case DisconnectReason::ClosedLocally: return "ClosedLocally";
    }
    return "Unknown";
}

namespace {

// One socket. The descriptor is closed only when the last holder lets go, so a thread that still holds
// the connection never reads a descriptor number that a newer socket reuses.
struct Connection {
    int fd = -1;
    // Writes, the pending output and the shut flag. Lock order 2: after Shared::mu, never with keyMu or
    // queueMu held.
    std::mutex mu;
    std::atomic<bool> connected{false};
    std::atomic<bool> shut{false};
    std::vector<uint8_t> out;
    size_t outPos = 0;

    ~Connection() {
        if (fd >= 0 && ::close(fd) != 0) Log::ErrorF("net CloseSocket Close: {}", std::strerror(errno));
    }
};

void CloseSocket(Connection& c) {
    std::lock_guard lock(c.mu);
    if (c.shut.exchange(true)) return;
    if (c.connected.exchange(false)) {
        if (::shutdown(c.fd, SHUT_RDWR) != 0 && errno != ENOTCONN)
            Log::ErrorF("net CloseSocket Shutdown: {}", std::strerror(errno));
    }
    c.out.clear();
    c.outPos = 0;
}

// Writes as much pending output as the socket takes now. Called with c.mu held. False on a send error.
bool FlushLocked(Connection& c, int* err) {
    while (c.outPos < c.out.size()) {
        ssize_t n = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.outPos += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        *err = n < 0 ? errno : EPIPE;
        return false;
    }
    c.out.clear();
    c.outPos = 0;
    return true;
}

// Frames waiting for a peer that stopped reading; beyond this the connection is given up rather than
// letting memory grow until the heartbeat notices.
constexpr size_t kMaxPendingOutput = 8u * 1024 * 1024;

// The outcome of one read step of the receive thread.
struct ReadStep {
    enum class Status { Progress, Wait, End } status = Status::Progress;
    DisconnectReason reason = DisconnectReason::None;
    engine::LogLevel level = engine::LogLevel::Error;
    std::string log;  // the line logged when the connection ends; none when empty

    static ReadStep Progress() { return {}; }
    static ReadStep Wait() { return {Status::Wait, DisconnectReason::None, engine::LogLevel::Error, {}}; }
    static ReadStep End(DisconnectReason why, std::string log, engine::LogLevel level = engine::LogLevel::Error) {
        return {Status::End, why, level, std::move(log)};
    }
};

int PendingSocketError(int fd) {
    int soerr = 0;
    socklen_t len = sizeof(soerr);
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
    return soerr;
}

// The peer shut the stream inside a frame.
ReadStep ShutInsideFrame(int fd, size_t received, size_t length) {
    return ReadStep::End(
        DisconnectReason::ClosedByPeer,
        "Network Receive Connect is shutdown rev:0 Error Code: " + SocketErrorName(PendingSocketError(fd)) +
            fmt::format(" (the peer closed the connection inside a frame, after {} of its {} "
                        "payload bytes)",
                        received, length));
}

ReadStep ReadFailed(int err) {
    DisconnectReason why =
        (err == ECONNRESET || err == EPIPE) ? DisconnectReason::ClosedByPeer : DisconnectReason::ReceiveFailed;
    return ReadStep::End(why,
                         "Network Receive Error while receive data from server. Error Code: " + SocketErrorName(err));
}

}  // namespace

// Locks. `mu` (connection, generation, addresses) and a Connection's `mu` (its pending output and shut
// flag) are never held together today; should one ever need the other, take `mu` first. `keyMu` and
// `queueMu` are leaves: nothing else is locked while one of them is held.
struct ConnectHandle::Shared {
    bool compress = true;

    // Main-thread state with the receive thread's view: guarded by `mu`. Lock order 1: the first taken
    // whenever locks meet.
    mutable std::mutex mu;
    std::shared_ptr<Connection> conn;
    uint64_t generation = 0;
    std::vector<sockaddr_storage> addrs;  // of the pending connect, tried in order
    std::vector<socklen_t> addrLens;
    size_t addrIndex = 0;
    std::string connectError;  // of the last connect that failed
    std::string host;
    int port = 0;

    std::thread thread;
    std::atomic<bool> complete{false};

    // The received payloads. A leaf: nothing else is locked while it is held.
    mutable std::mutex queueMu;
    struct Queued {
        std::vector<uint8_t> payload;
        std::chrono::steady_clock::time_point at;
    };
    std::deque<Queued> queue;

    // Send keystream: main thread only.
    bool hasCrypt = false;
    Crypt crypt;
    // Receive keystream: the receive thread's; a new key (empty: no cipher) waits in `pendingKey` for the
    // next frame start.
    // A leaf, like queueMu.
    std::mutex keyMu;
    std::optional<std::vector<uint8_t>> pendingKey;
    // Only the receive thread touches these, and each thread is joined before the next one starts.
    bool recvHasCrypt = false;
    RC4 recvDecoder;

    // The first cause that ended the current connection; reset by each connect.
    std::atomic<DisconnectReason> reason{DisconnectReason::None};
    void Record(DisconnectReason why) {
        DisconnectReason none = DisconnectReason::None;
        reason.compare_exchange_strong(none, why);
    }

    void Forget(const std::shared_ptr<Connection>& c) {
        std::lock_guard lock(mu);
        if (conn == c) conn.reset();
    }

    void StartReceive(std::shared_ptr<Connection> c);
    void ReceiveLoop(std::shared_ptr<Connection> c);
    // Starts a connect to addrs[addrIndex..]; the first address that does not fail at once wins.
    // Returns the error of the last failure, 0 when a connect is pending or done.
    int StartConnectLocked(bool* connectedNow);
};

int ConnectHandle::Shared::StartConnectLocked(bool* connectedNow) {
    int lastErr = ECONNREFUSED;
    *connectedNow = false;
    while (addrIndex < addrs.size()) {
        const auto& a = addrs[addrIndex];
        int fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            lastErr = errno;
            ++addrIndex;
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), addrLens[addrIndex]);
        if (rc == 0 || errno == EINPROGRESS) {
            conn = c;
            *connectedNow = rc == 0;
            return 0;
        }
        lastErr = errno;
        ++addrIndex;
    }
    return lastErr;
}

void ConnectHandle::Shared::StartReceive(std::shared_ptr<Connection> c) {
    // A receive thread that ended on its own is still joinable; it is joined before the next one starts.
    if (thread.joinable()) thread.join();
    c->connected = true;
    complete = false;
    thread = std::thread([this, c] { ReceiveLoop(c); });
}

void ConnectHandle::Shared::ReceiveLoop(std::shared_ptr<Connection> c) {
    FrameReader reader;
    RC4& decoder = recvDecoder;
    auto activeDecoder = [&]() -> RC4* { return recvHasCrypt ? &decoder : nullptr; };
    std::vector<uint8_t> chunk;

    // Flushes output the socket could not take at once, then reads what is there: a header, then exactly
    // its payload.
    auto flush = [&]() -> ReadStep {
        int sendErr = 0;
        std::lock_guard lock(c->mu);
        if (c->shut || FlushLocked(*c, &sendErr)) return ReadStep::Progress();
        return ReadStep::End(
            DisconnectReason::SendFailed,
            "Network Send Error while sending data from server. Error Code: " + SocketErrorName(sendErr));
    };
    auto readable = [&]() -> ReadStep {
        pollfd p{c->fd, POLLIN, 0};
        int pr = ::poll(&p, 1, 0);
        if (pr < 0 && errno == EINTR) return ReadStep::Wait();
        if (pr > 0 && (p.revents & (POLLIN | POLLHUP))) {
            int avail = 0;
            if (::ioctl(c->fd, FIONREAD, &avail) != 0) return ReadFailed(errno);
            // Readable with nothing to read: the peer has closed its side.
            if (avail <= 0)
                return ReadStep::End(DisconnectReason::ClosedByPeer, "Network socket not available",
                                     engine::LogLevel::Warning);
            return ReadStep::Progress();
        }
        if (pr < 0 || (pr > 0 && (p.revents & (POLLERR | POLLNVAL))))
            return ReadStep::End(DisconnectReason::ReceiveFailed, "Network Socket SelectError");
        return ReadStep::Wait();
    };
    auto readHeader = [&]() -> ReadStep {
        if (reader.AtFrameStart()) {
            // Key changes take effect only between frames.
            std::lock_guard lock(keyMu);
            if (pendingKey) {
                recvHasCrypt = !pendingKey->empty();
                if (recvHasCrypt) decoder.SetKey(*pendingKey);
                pendingKey.reset();
            }
        }
        uint8_t hdr[4];
        ssize_t n = ::recv(c->fd, hdr, reader.HeaderMissing(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReadStep::Wait();
        if (n < 0) return ReadFailed(errno);
        // Closed between frames: an orderly end.
        if (n == 0) return ReadStep::End(DisconnectReason::ClosedByPeer, "");
        reader.AddHeaderBytes(hdr, static_cast<size_t>(n), activeDecoder());
        if (reader.InHeader()) return ReadStep::Wait();
        if (std::string why = reader.HeaderError(); !why.empty())
            return ReadStep::End(DisconnectReason::BadFrame, "Network Receive " + why);
        return ReadStep::Progress();
    };
    auto readPayload = [&]() -> ReadStep {
        chunk.resize(reader.length());
        while (reader.PayloadMissing() > 0) {
            if (complete.load() || c->shut.load() || !c->connected.load())
                return ReadStep::End(DisconnectReason::ClosedLocally, "Network Receive Connect is closed");
            pollfd q{c->fd, POLLIN, 0};
            int qr = ::poll(&q, 1, 5);
            if (qr == 0 || (qr < 0 && errno == EINTR)) continue;
            if (qr < 0) return ReadFailed(errno);
            ssize_t r = ::recv(c->fd, chunk.data(), reader.PayloadMissing(), MSG_DONTWAIT);
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (r < 0) return ReadFailed(errno);
            if (r == 0) return ShutInsideFrame(c->fd, reader.length() - reader.PayloadMissing(), reader.length());
            reader.AddPayloadBytes(chunk.data(), static_cast<size_t>(r));
        }
        std::string error;
        auto payload = reader.Finish(activeDecoder(), &error);
        if (!payload) return ReadStep::End(DisconnectReason::InflateFailure, "Network Receive " + error);
        std::lock_guard lock(queueMu);
        queue.push_back({std::move(*payload), std::chrono::steady_clock::now()});
        return ReadStep::Progress();
    };

    ReadStep step;
    while (!complete.load()) {
        if (c->shut.load() || !c->connected.load()) return;
        step = flush();
        if (step.status == ReadStep::Status::Progress) step = readable();
        if (step.status == ReadStep::Status::Progress) step = readHeader();
        if (step.status == ReadStep::Status::Progress) step = readPayload();
        if (step.status == ReadStep::Status::End) break;
        // At most one frame a cycle, then the pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (step.status != ReadStep::Status::End) return;
    // A close from this side (Close() or a newer connect) is not the peer's doing and is not logged.
    if (complete.load() || c->shut.load()) return;
    Record(step.reason);
    if (!step.log.empty()) Log::Write(step.level, step.log);
    CloseSocket(*c);
    Forget(c);
}

bool ConnectHandle::IsCompleted() {
    auto s = shared_.lock();
    if (!s) return true;
    std::unique_lock lock(s->mu);
    if (s->generation != generation_) return true;
    auto c = s->conn;
    if (!c || c->connected.load() || c->shut.load()) return true;
    pollfd p{c->fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    int err = 0;
    socklen_t len = sizeof(err);
    if (::getsockopt(c->fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err == 0) {
        lock.unlock();
        s->StartReceive(c);
        return true;
    }
    // This address failed; the next one of the list gets its turn.
    c->shut = true;
    s->conn.reset();
    ++s->addrIndex;
    bool now = false;
    if (s->addrIndex < s->addrs.size() && s->StartConnectLocked(&now) == 0) {
        if (!now) return false;
        auto nc = s->conn;
        lock.unlock();
        s->StartReceive(nc);
        return true;
    }
    s->connectError = std::strerror(err);
    lock.unlock();
    s->Record(DisconnectReason::Refused);
    Log::ErrorF("Network OnConnectCallback: {}", std::strerror(err));
    return true;
}

TcpClient::TcpClient(std::string host, int port, bool compress)
    : _host(std::move(host)), _port(port), shared_(std::make_shared<Shared>()) {
    shared_->compress = compress;
    shared_->host = _host;
    shared_->port = _port;
}

TcpClient::~TcpClient() { Close(); }

bool TcpClient::Connected() const {
    std::lock_guard lock(shared_->mu);
    auto& c = shared_->conn;
    return c && c->connected.load() && !c->shut.load();
}

void TcpClient::SetKey(std::span<const uint8_t> key) {
    if (key.empty()) {
        Log::Error("TcpClient SetKey: an empty key cannot key the cipher; the key is unchanged");
        return;
    }
    SetSendKey(key);
    SetReceiveKey(key);
}

void TcpClient::SetSendKey(std::span<const uint8_t> key) {
    if (key.empty()) {
        Log::Error("TcpClient SetSendKey: an empty key cannot key the cipher; the key is unchanged");
        return;
    }
    shared_->crypt.encoder().SetKey(key);
    shared_->hasCrypt = true;
}

void TcpClient::SetReceiveKey(std::span<const uint8_t> key) {
    if (key.empty()) {
        Log::Error("TcpClient SetReceiveKey: an empty key cannot key the cipher; the key is unchanged");
        return;
    }
    std::lock_guard lock(shared_->keyMu);
    shared_->pendingKey = std::vector<uint8_t>(key.begin(), key.end());
}

void TcpClient::ClearKey() {
    shared_->hasCrypt = false;
    std::lock_guard lock(shared_->keyMu);
    shared_->pendingKey = std::vector<uint8_t>();
}

bool TcpClient::HasKey() const { return shared_->hasCrypt; }

DisconnectReason TcpClient::LastDisconnectReason() const { return shared_->reason.load(); }

std::string TcpClient::LastConnectError() const {
    std::lock_guard lock(shared_->mu);
    return shared_->connectError;
}

std::shared_ptr<ConnectHandle> TcpClient::ConnectAsync() { return StartConnect("Network ConnectAsync: "); }

std::shared_ptr<ConnectHandle> TcpClient::StartConnect(const char* logPrefix) {
    Close();
    auto& s = *shared_;
    s.reason = DisconnectReason::None;
    auto failed = [&s](std::string why) {
        std::lock_guard lock(s.mu);
        s.connectError = std::move(why);
    };
    failed({});
    if (_port < 0 || _port > 65535) {
        Log::ErrorF("{}port {} is out of range", logPrefix, _port);
        failed("port " + std::to_string(_port) + " is out of range");
        s.Record(DisconnectReason::Refused);
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    std::string portText = std::to_string(_port);
    int gai = ::getaddrinfo(_host.c_str(), portText.c_str(), &hints, &res);
    if (gai != 0 || !res) {
        Log::ErrorF("{}{}", logPrefix, gai != 0 ? gai_strerror(gai) : "no address");
        failed(gai != 0 ? gai_strerror(gai) : "no address");
        s.Record(DisconnectReason::Refused);
        return nullptr;
    }
    std::unique_lock lock(s.mu);
    ++s.generation;
    s.addrs.clear();
    s.addrLens.clear();
    s.addrIndex = 0;
    for (addrinfo* a = res; a; a = a->ai_next) {
        sockaddr_storage st{};
        std::memcpy(&st, a->ai_addr, a->ai_addrlen);
        s.addrs.push_back(st);
        s.addrLens.push_back(static_cast<socklen_t>(a->ai_addrlen));
    }
    ::freeaddrinfo(res);
    bool now = false;
    int err = s.StartConnectLocked(&now);
    if (err != 0) {
        Log::ErrorF("{}{}", logPrefix, std::strerror(err));
        s.connectError = std::strerror(err);
        s.Record(DisconnectReason::Refused);
        return nullptr;
    }
    auto handle = std::shared_ptr<ConnectHandle>(new ConnectHandle());
    handle->shared_ = shared_;
    handle->generation_ = s.generation;
    if (now) {
        auto c = s.conn;
        lock.unlock();
        s.StartReceive(c);
    }
    return handle;
}

bool TcpClient::Connect(int timeoutMs) {
    // The blocking form logs a failure's message alone.
    auto handle = StartConnect("");
    if (!handle) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!handle->IsCompleted()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Log::Error("Network Connect: timed out");
            Close(DisconnectReason::ConnectTimedOut);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Connected();
}

std::vector<uint8_t> TcpClient::PackPacket(std::span<const uint8_t> payload) {
    return PackFrame(payload, shared_->compress, shared_->hasCrypt ? &shared_->crypt.encoder() : nullptr);
}

void TcpClient::Send(std::span<const uint8_t> payload) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(shared_->mu);
        c = shared_->conn;
    }
    // Without a connected socket the keystream must not advance.
    if (!c || !c->connected.load() || c->shut.load()) return;
    auto frame = PackPacket(payload);
    int err = 0;
    bool ok;
    bool overflow = false;
    {
        std::lock_guard lock(c->mu);
        if (c->shut) return;
        if (c->out.size() - c->outPos + frame.size() > kMaxPendingOutput) {
            overflow = true;
            ok = false;
        } else {
            c->out.insert(c->out.end(), frame.begin(), frame.end());
            ok = FlushLocked(*c, &err);
        }
    }
    if (overflow) {
        Log::ErrorF("Network Send the peer has not taken {} bytes of earlier frames; the connection is closed",
                    kMaxPendingOutput);
        shared_->Record(DisconnectReason::SendFailed);
        CloseSocket(*c);
        shared_->Forget(c);
        return;
    }
    if (!ok) {
        Log::ErrorF("Network Send Error while sending data from server. Error Code: {}", SocketErrorName(err));
        shared_->Record(err == EPIPE || err == ECONNRESET ? DisconnectReason::ClosedByPeer
                                                          : DisconnectReason::SendFailed);
        CloseSocket(*c);
        shared_->Forget(c);
    }
}

std::optional<std::vector<uint8_t>> TcpClient::DequeuePacket() { return DequeuePacket(nullptr); }

std::optional<std::vector<uint8_t>> TcpClient::DequeuePacket(std::chrono::steady_clock::time_point* queuedAt) {
    std::lock_guard lock(shared_->queueMu);
    if (shared_->queue.empty()) return std::nullopt;
    auto q = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    if (queuedAt) *queuedAt = q.at;
    return std::move(q.payload);
}

size_t TcpClient::QueuedCount() const {
    std::lock_guard lock(shared_->queueMu);
    return shared_->queue.size();
}

void TcpClient::Close(DisconnectReason why) {
    auto& s = *shared_;
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(s.mu);
        c = std::move(s.conn);
        s.conn.reset();
        ++s.generation;  // abandons a pending connect
    }
    if (c) {
        s.Record(why);
        CloseSocket(*c);
    }
    s.complete = true;
    if (s.thread.joinable()) s.thread.join();
}

}  // namespace YarvGame::Network
