#pragma once
// A scripted HTTP peer on 127.0.0.1 for the faults nginx does not make: a connection that is accepted
// and never answered, a body that stalls or is cut off, chosen status codes, a body without a length.
// Paths (anything after them is ignored):
//   /silent/...            never answers
//   /stall/TOTAL/SENT/...  200, Content-Length TOTAL, SENT bytes, then silence
//   /close/TOTAL/SENT/...  200, Content-Length TOTAL, SENT bytes, then the connection closes
//   /status/CODE/...       status CODE with a short body
//   /ok/SIZE/...           200 with SIZE bytes
//   /nolength/SIZE/...     200 without Content-Length, SIZE bytes, then close
//   /flaky/N/SIZE/...      the first N requests of that path stall after SIZE/2 bytes; later ones get SIZE
//   /echo/...              200 with "METHOD CONTENT-TYPE\n" and the request body
//   /gate/NAME/SIZE/...    200 with SIZE bytes once OpenGate(NAME) was called
// Body bytes repeat "0123456789abcdef". The peer ends with this object, or by itself after maxSeconds.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess;

class FaultHttpPeer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string range;
    };

    explicit FaultHttpPeer(int maxSeconds = 300);
    ~FaultHttpPeer();
    FaultHttpPeer(const FaultHttpPeer&) = delete;
    FaultHttpPeer& operator=(const FaultHttpPeer&) = delete;

    int port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>/"
    std::string Url(const std::string& path) const { return BaseUrl() + path; }

    std::vector<Request> Requests() const;
    // Waits (bounded) until at least `count` requests have arrived.
    std::vector<Request> WaitForRequests(size_t count, int timeoutMs = 5000) const;

    // Lets the peer answer the /gate/NAME/... requests.
    void OpenGate(const std::string& name) const;
    // Waits (bounded) until the peer has sent a /gate/NAME/... answer in full; false on the time-out.
    bool WaitForAnswer(const std::string& name, int timeoutMs = 5000) const;

    // The body bytes the peer sends for a body of `size` bytes.
    static std::string Body(size_t size);

private:
    std::filesystem::path dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testsupport
