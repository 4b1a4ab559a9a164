#pragma once
// A blocking HTTP GET for code that runs on a thread of its own: optional "Range: bytes=N-", a limit on
// the wait for the response head, a limit on silence while the body arrives, and cancellation from any
// other thread that ends even a transfer blocked on a silent server at once. A cancelled transfer ends as
// Result::Cancelled, told apart from every other failure (Result::Failed with error()).
//
// http:// and https:// only; peer and host verification always on; no proxy; redirects are followed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

typedef void CURL;
typedef void CURLM;

namespace engine {

class HttpRequest {
public:
    enum class Result { Ok, Cancelled, Failed };

    struct Response {
        int64_t status = 0;
        std::string statusLine;      // "HTTP/1.1 206 Partial Content"
        int64_t contentLength = -1;  // of this response's body; -1 when not announced
        std::string contentRange;    // the Content-Range header's value, empty when absent
    };

    // Called once the head of the final response is in; false refuses the body (Failed, with the
    // reason given to Fail() or a generic one).
    using ResponseCallback = std::function<bool(const Response&)>;
    // A block of the body; false stops the transfer (Cancelled when Cancel() was called, else Failed).
    using DataCallback = std::function<bool(const uint8_t* data, size_t length)>;

    explicit HttpRequest(std::string url);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& url() const { return url_; }
    // Asks for the bytes from `offset` to the end; 0 asks for the whole resource.
    void SetRangeFrom(int64_t offset) { rangeFrom_ = offset < 0 ? 0 : offset; }
    // Connect plus the wait for the response head.
    void SetResponseTimeoutMs(int64_t ms) { responseTimeoutMs_ = ms; }
    // Longest silence while the body arrives.
    void SetReadTimeoutMs(int64_t ms) { readTimeoutMs_ = ms; }

    // Runs the transfer on the calling thread. Call once.
    Result Perform(const ResponseCallback& onResponse, const DataCallback& onData);

    // Any thread, any time (before, during or after Perform).
    void Cancel();
    bool cancelled() const { return cancelled_.load(); }
    // Lets a callback give the reason for refusing a response or stopping the body.
    void Fail(const std::string& reason) { failReason_ = reason; }

    const std::string& error() const { return error_; }
    const Response& response() const { return response_; }

private:
    static size_t WriteCallback(char* ptr, size_t size, size_t nmemb, void* user);
    static size_t HeaderCallback(char* ptr, size_t size, size_t nmemb, void* user);
    size_t OnHeader(char* ptr, size_t n);
    size_t OnData(char* ptr, size_t n);
    bool HeadersDone();

    std::string url_;
    int64_t rangeFrom_ = 0;
    int64_t responseTimeoutMs_ = 15000;
    int64_t readTimeoutMs_ = 300000;
    std::atomic<bool> cancelled_{false};
    std::mutex wakeMutex_;
    CURLM* multi_ = nullptr;
    CURL* curl_ = nullptr;
    bool performed_ = false;
    bool headersDone_ = false;
    bool refused_ = false;
    bool stopped_ = false;
    int64_t lastDataNs_ = 0;
    std::string pendingStatusLine_;
    std::string pendingContentRange_;
    const ResponseCallback* onResponse_ = nullptr;
    const DataCallback* onData_ = nullptr;
    Response response_;
    std::string error_;
    std::string failReason_;
    std::string errorBuffer_;
};

}  // namespace engine
