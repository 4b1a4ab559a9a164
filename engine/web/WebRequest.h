#pragma once
// The engine's polled web request. Requests are sent on the main thread and all of them advance together
// when the frame loop calls WebRequest::StepAll() once per frame (curl's multi interface, never blocking);
// a send advances them too, so a new transfer connects and writes its request out at once. A request
// polled (isDone, progress) in a frame in which nothing has stepped yet steps them first, so requests
// advance at least once per frame under any frame loop. Download handlers receive the body as it
// arrives, on the main thread inside a step or a send.
//
// URLs: http://, https:// (peer and host verification always on) and file:// for local files. Redirects
// are followed between http and https only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;

namespace engine {

class WebRequest;

// Receives the body of a request. The engine calls the three hooks; subclasses supply them.
class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;

    // The body kept in memory; empty for handlers that do not keep it.
    virtual const std::vector<uint8_t>& data() const;
    std::string text() const;
    // The transfer ended and the content is complete.
    bool isDone() const { return done_; }
    // Frees what the handler holds; runs OnDispose() once however often it is called.
    void Dispose();
    bool disposed() const { return disposed_; }

protected:
    // A block of body bytes; false stops the transfer (the request then ends with an error).
    virtual bool ReceiveData(const uint8_t* data, size_t length) = 0;
    // The length the server announced, before the first block. Not called when none is announced.
    virtual void ReceiveContentLengthHeader(uint64_t contentLength) {}
    // The whole body has arrived and the response was successful.
    virtual void CompleteContent() {}
    virtual void OnDispose() {}
    // Whether the body of an error response (status 400 and up) is handed to this handler.
    virtual bool AcceptsErrorBody() const { return false; }
    // Largest block handed to ReceiveData; 0 for no limit.
    virtual size_t MaxBlockSize() const { return 0; }

private:
    friend class WebRequest;
    bool done_ = false;
    bool disposed_ = false;
};

// Keeps the body in memory; what Get() attaches by default.
class DownloadHandlerBuffer : public DownloadHandler {
public:
    const std::vector<uint8_t>& data() const override { return data_; }
    // Hands the body over without a copy; data() is empty afterwards.
    std::vector<uint8_t> TakeData() { return std::move(data_); }

protected:
    bool ReceiveData(const uint8_t* data, size_t length) override;
    void ReceiveContentLengthHeader(uint64_t contentLength) override;
    void OnDispose() override;
    bool AcceptsErrorBody() const override { return true; }

private:
    std::vector<uint8_t> data_;
};

// Base of handlers written by the game: it supplies ReceiveData, ReceiveContentLengthHeader and
// CompleteContent. With a preallocated buffer of N bytes, blocks are handed over N bytes at most.
class DownloadHandlerScript : public DownloadHandler {
public:
    DownloadHandlerScript() = default;
    explicit DownloadHandlerScript(size_t preallocatedBufferSize) : bufferSize_(preallocatedBufferSize) {}

protected:
    size_t MaxBlockSize() const override { return bufferSize_; }

private:
    size_t bufferSize_ = 0;
};

// Text fields sent as application/x-www-form-urlencoded.
class WebForm {
public:
    void AddField(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
    std::string Encode() const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

class WebRequestAsyncOperation {
public:
    explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request) : request_(std::move(request)) {}
    bool isDone() const;
    float progress() const;
    const std::shared_ptr<WebRequest>& webRequest() const { return request_; }

private:
    std::shared_ptr<WebRequest> request_;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    // A GET with a DownloadHandlerBuffer attached.
    static std::shared_ptr<WebRequest> Get(const std::string& url);
    // A POST of the form's fields with a DownloadHandlerBuffer attached.
    static std::shared_ptr<WebRequest> Post(const std::string& url, const WebForm& form);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    void SetRequestHeader(const std::string& name, const std::string& value);
    // Limit for the whole request in seconds; 0 (the default) for none.
    void SetTimeout(int seconds) { timeoutSeconds_ = seconds < 0 ? 0 : seconds; }
    void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler);
    DownloadHandler* downloadHandler() const { return handler_.get(); }

    // Starts the transfer, advancing every request in flight once without waiting (a file:// request or a
    // refused connection may be done on return); it goes on in StepAll(). A request is sent once.
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
    // Sends and runs the request to its end on the calling thread, at most `timeoutSeconds`.
    // For reads that must finish before the caller goes on (package files). Returns !hasError().
    bool SendAndWait(double timeoutSeconds);

    // Ends a request in flight with the error "Request aborted". Nothing happens when it is done.
    void Abort();
    // Aborts and frees the transfer and disposes of the download handler (which stays readable).
    void Dispose();

    bool isDone() const {
        StepIfDue();
        return done_;
    }
    bool hasError() const { return !error_.empty(); }
    // Empty while running and after success; otherwise why the request failed. An HTTP status of 400
    // or more is an error ("HTTP/1.1 404 Not Found").
    const std::string& error() const { return error_; }
    // The status of the final response; 0 before one arrived and for file:// URLs.
    int64_t responseCode() const { return responseCode_; }
    // 0..1: received / announced length; without an announced length it still grows with every byte,
    // staying below 1 until the request is done.
    float downloadProgress() const;
    uint64_t downloadedBytes() const { return downloaded_; }

    // Advances every request in flight; called once per frame on the main thread.
    static void StepAll();
    // StepAll() unless it already ran in this frame (or is running).
    static void StepIfDue();
    // Requests in flight (sent, not done).
    static size_t ActiveCount();

private:
    WebRequest(std::string url, std::string method);
    bool Prepare();
    void Finish(int curlCode);
    void HeadersDone();
    void RemoveFromMulti();
    // One non-waiting pass over every request in flight; nothing while one is under way.
    static void Perform();
    static size_t WriteCallback(char* ptr, size_t size, size_t nmemb, void* user);
    static size_t HeaderCallback(char* ptr, size_t size, size_t nmemb, void* user);

    std::string url_;
    std::string method_;
    std::string postBody_;
    std::vector<std::pair<std::string, std::string>> headers_;
    int timeoutSeconds_ = 0;
    std::shared_ptr<DownloadHandler> handler_;
    CURL* curl_ = nullptr;
    ::curl_slist* headerList_ = nullptr;
    std::string errorBuffer_;
    bool sent_ = false;
    bool inMulti_ = false;
    bool done_ = false;
    bool headersDone_ = false;
    bool stoppedByHandler_ = false;
    std::string error_;
    std::string statusLine_;
    int64_t responseCode_ = 0;
    int64_t contentLength_ = -1;
    uint64_t downloaded_ = 0;
};

}  // namespace engine
