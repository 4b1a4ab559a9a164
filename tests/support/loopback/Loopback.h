#pragma once
// Loopback sockets for tests and the peers they start: every test that needs a port, a listener or a
// wait for a peer to listen takes it from here.

#include <chrono>

namespace testsupport {

// A TCP socket bound to 127.0.0.1 on a port the system picked, closed with this object.
class LoopbackListener {
public:
    // `listening` false: the port is only held, so connects to it are refused while this object lives.
    explicit LoopbackListener(bool listening = true, int backlog = 8);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // False when no socket could be bound (port() is then -1).
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    int fd() const { return fd_; }
    // One accepted connection (the caller closes it), or -1 when none came within `timeout`.
    int Accept(std::chrono::milliseconds timeout);
    // Closes the socket now; port() keeps its value.
    void Close();

private:
    int fd_ = -1;
    int port_ = -1;
};

// A port on 127.0.0.1 that was free a moment ago; -1 when none could be had.
int FreeLoopbackPort();

// True once something accepts TCP connections on 127.0.0.1:port, false after `timeout`.
bool WaitForLoopbackPort(int port, std::chrono::milliseconds timeout);

}  // namespace testsupport
