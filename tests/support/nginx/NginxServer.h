#pragma once
// A real HTTP server for tests: nginx on a free 127.0.0.1 port with a generated configuration in a
// temporary prefix, serving the folder root(). It stops with this object (or when this process dies).
//
// Locations:
//   Url(p)       /p            plain static files: 200, 206 with Content-Range, 404, 416
//   NoRangeUrl(p) /norange/p   the same files from a server that ignores Range (max_ranges 0)
//   SlowUrl(p)   /slow/p       the same files sent at Options::slowRate bytes per second per connection
//   StatusUrl(c) /status/c     answers status c (200..599) with a short body
//   RedirectUrl(t) /redirect   answers 302 to t (any scheme; t is not encoded)
//   /nginx-status              nginx's own count of open requests (not logged), for WaitUntilIdle

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess;

class NginxServer {
public:
    struct Options {
        int64_t slowRate = 64 * 1024;  // bytes per second on /slow/
        // Also serve everything over TLS on httpsPort() with a freshly made self-signed certificate for
        // 127.0.0.1 that no client trusts (to show that clients verify their peer).
        bool https = false;
    };
    struct Access {
        std::string method;
        std::string uri;    // path and query as requested
        std::string range;  // the Range header, empty when absent
        int status = 0;
        int64_t bytesSent = 0;  // body bytes
    };

    NginxServer();
    explicit NginxServer(const Options& options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int port() const { return port_; }
    int httpsPort() const { return httpsPort_; }
    std::string HttpsUrl(const std::string& path) const;  // "https://127.0.0.1:<httpsPort>/<path>"
    // The self-signed certificate (PEM) of the TLS listener.
    std::filesystem::path CertificateFile() const { return prefix_ / "cert.pem"; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>/"
    std::string Url(const std::string& path) const;
    std::string NoRangeUrl(const std::string& path) const;
    std::string SlowUrl(const std::string& path) const;
    std::string StatusUrl(int status) const;
    std::string RedirectUrl(const std::string& target) const;

    const std::filesystem::path& root() const { return root_; }
    // Writes a file below root() and returns its full path.
    std::filesystem::path WriteFile(const std::string& relative, const std::string& content) const;
    // Writes `size` deterministic pseudo-random bytes (from `seed`) and returns their lower-case MD5.
    std::string WriteRandomFile(const std::string& relative, int64_t size, uint32_t seed = 1) const;

    // Requests logged so far, oldest first (nginx writes the line when the response has ended).
    std::vector<Access> AccessLog() const;
    // Waits (bounded) until nginx has no request open, so that every request made so far is logged, also
    // those whose client went away mid-response; false on the time-out.
    bool WaitUntilIdle(int timeoutMs = 5000) const;
    // Waits (bounded) until at least `count` requests are logged.
    std::vector<Access> WaitForAccesses(size_t count, int timeoutMs = 5000) const;

private:
    void Start(const Options& options);

    std::filesystem::path prefix_;
    std::filesystem::path root_;
    int port_ = 0;
    int httpsPort_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

// Deterministic test content: the bytes WriteRandomFile writes.
std::string RandomBytes(int64_t size, uint32_t seed = 1);
// Lower-case hexadecimal MD5 of a text or of a file's content.
std::string Md5Hex(const std::string& data);
std::string Md5OfFile(const std::filesystem::path& path);

}  // namespace testsupport
