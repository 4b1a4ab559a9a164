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

namespace {

// One socket. The descriptor is closed only when the last holder lets go, so a thread that still holds
// the connection never reads a descriptor number that a newer socket reuses.
struct Connection {
    int fd = -1;
    std::mutex mu;  // writes, the pending output and the shut flag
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

struct ReceiveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

struct ConnectHandle::Shared {
    bool compress = true;

    // Main-thread state with the receive thread's view: guarded by `mu`.
    mutable std::mutex mu;
    std::shared_ptr<Connection> conn;
    uint64_t generation = 0;
    std::vector<sockaddr_storage> addrs;  // of the pending connect, tried in order
    std::vector<socklen_t> addrLens;
    size_t addrIndex = 0;
    std::string host;
    int port = 0;

    std::thread thread;
    std::atomic<bool> complete{false};

    mutable std::mutex queueMu;
    struct Queued {
        std::vector<uint8_t> payload;
        std::chrono::steady_clock::time_point at;
    };
    std::deque<Queued> queue;

    // Send keystream: main thread only.
    bool hasCrypt = false;
    Crypt crypt;
    // Receive keystream: the receive thread's; a new key waits in `pendingKey` for the next frame start.
    std::mutex keyMu;
    std::optional<std::vector<uint8_t>> pendingKey;
    // Like the send state, the receive state survives a reconnect until a new key arrives. Only the receive
    // thread touches it, and each thread is joined before the next one starts.
    bool recvHasCrypt = false;
    RC4 recvDecoder;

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
    auto closeAndEnd = [&] {
        CloseSocket(*c);
        Forget(c);
    };
    auto activeDecoder = [&]() -> RC4* { return recvHasCrypt ? &decoder : nullptr; };

    // One cycle: false when the thread must end.
    auto cycle = [&]() -> bool {
        if (c->shut.load() || !c->connected.load()) return false;
        int sendErr = 0;
        bool sendOk = true;
        {
            std::lock_guard lock(c->mu);
            if (!c->shut) sendOk = FlushLocked(*c, &sendErr);
        }
        if (!sendOk) {
            Log::ErrorF("Network Send Error while sending data from server. Error Code: {}", SocketErrorName(sendErr));
            closeAndEnd();
            return false;
        }
        pollfd p{c->fd, POLLIN, 0};
        int pr = ::poll(&p, 1, 0);
        if (pr < 0 && errno == EINTR) return true;
        bool readable = pr > 0 && (p.revents & (POLLIN | POLLHUP));
        if (!readable) {
            if (pr < 0 || (pr > 0 && (p.revents & (POLLERR | POLLNVAL)))) {
                Log::Error("Network Socket SelectError");
                closeAndEnd();
                return false;
            }
            return true;
        }
        int avail = 0;
        if (::ioctl(c->fd, FIONREAD, &avail) != 0 || avail <= 0) {
            Log::Warning("Network socket not available");
            closeAndEnd();
            return false;
        }
        try {
            if (reader.AtFrameStart()) {
                // Key changes take effect only between frames.
                std::lock_guard lock(keyMu);
                if (pendingKey) {
                    decoder.SetKey(*pendingKey);
                    recvHasCrypt = true;
                    pendingKey.reset();
                }
            }
            uint8_t hdr[4];
            ssize_t n = ::recv(c->fd, hdr, reader.HeaderMissing(), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            if (n <= 0) {
                closeAndEnd();
                return false;
            }
            reader.AddHeaderBytes(hdr, static_cast<size_t>(n), activeDecoder());
            if (reader.InHeader()) return true;

            auto shutdownError = [&] {
                int soerr = 0;
                socklen_t len = sizeof(soerr);
                ::getsockopt(c->fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
                return ReceiveError("Connect is shutdown rev:0 Error Code: " + SocketErrorName(soerr));
            };
            // The payload read of an empty frame gets nothing: it ends as a shutdown.
            if (reader.length() == 0) throw shutdownError();
            // Exactly `length` payload bytes, accumulating partial reads.
            std::vector<uint8_t> chunk(reader.length());
            while (reader.PayloadMissing() > 0) {
                if (complete.load()) return false;
                if (c->shut.load() || !c->connected.load()) throw ReceiveError("Connect is closed");
                pollfd q{c->fd, POLLIN, 0};
                int qr = ::poll(&q, 1, 5);
                if (qr == 0 || (qr < 0 && errno == EINTR)) continue;
                if (qr < 0)
                    throw ReceiveError("Error while receive data from server. Error Code: " + SocketErrorName(errno));
                ssize_t r = ::recv(c->fd, chunk.data(), reader.PayloadMissing(), MSG_DONTWAIT);
                if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (r < 0)
                    throw ReceiveError("Error while receive data from server. Error Code: " + SocketErrorName(errno));
                if (r == 0) throw shutdownError();
                reader.AddPayloadBytes(chunk.data(), static_cast<size_t>(r));
            }
            std::string error;
            auto payload = reader.Finish(activeDecoder(), &error);
            if (!payload) throw ReceiveError(error);
            std::lock_guard lock(queueMu);
            queue.push_back({std::move(*payload), std::chrono::steady_clock::now()});
        } catch (const std::exception& e) {
            Log::ErrorF("Network Receive {}", e.what());
            closeAndEnd();
            return false;
        }
        return true;
    };

    while (!complete.load()) {
        if (!cycle()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
    lock.unlock();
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
    shared_->crypt.SetKey(key);
    shared_->hasCrypt = true;
    std::lock_guard lock(shared_->keyMu);
    shared_->pendingKey = std::vector<uint8_t>(key.begin(), key.end());
}

std::shared_ptr<ConnectHandle> TcpClient::ConnectAsync() { return StartConnect("Network ConnectAsync: "); }

std::shared_ptr<ConnectHandle> TcpClient::StartConnect(const char* logPrefix) {
    Close();
    auto& s = *shared_;
    if (_port < 0 || _port > 65535) {
        Log::ErrorF("{}port {} is out of range", logPrefix, _port);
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
            Close();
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
        CloseSocket(*c);
        shared_->Forget(c);
        return;
    }
    if (!ok) {
        Log::ErrorF("Network Send Error while sending data from server. Error Code: {}", SocketErrorName(err));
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

void TcpClient::Close() {
    auto& s = *shared_;
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(s.mu);
        c = std::move(s.conn);
        s.conn.reset();
        ++s.generation;  // abandons a pending connect
    }
    if (c) CloseSocket(*c);
    s.complete = true;
    if (s.thread.joinable()) s.thread.join();
}

}  // namespace YarvGame::Network
