/*
 * Runs one GET through a private curl multi handle, so that a loop on the calling thread can watch
 * cancellation and time limits between short waits. Perform sets up the easy handle, and curl then
 * calls back into OnHeader and OnData from inside that loop. HeadersDone publishes the response
 * head and asks the response callback whether to go on, and body blocks pass to the data callback.
 * The callbacks leave flags and a reason behind, which Perform turns into one Result and an error
 * text. Other threads touch just the cancel flag and, under the mutex, the multi handle.
 */
#include "engine/web/HttpRequest.h"

#include <chrono>

#include <curl/curl.h>

#include "engine/web/CurlGlobal.h"

namespace engine {
namespace {

// The steady clock does not jump when the system time is changed, so differences are fit for time
// limits.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Cuts spaces, CR and LF from the end but just spaces from the start: " bytes 5-9/10\r\n" becomes
// "bytes 5-9/10".
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

}  // namespace

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {
    web_detail::EnsureCurlGlobal();
    multi_ = curl_multi_init();
}

HttpRequest::~HttpRequest() {
    // The easy handle has to leave the multi handle before it is cleaned up, and the multi handle
    // goes last. Perform normally has cleared curl_ already.
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (curl_) {
        if (multi_) curl_multi_remove_handle(multi_, curl_);
        curl_easy_cleanup(curl_);
        curl_ = nullptr;
    }
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

void HttpRequest::Cancel() {
    // The flag is set before the wake-up, so the loop that wakes finds it. A wake-up sent while no
    // poll is running ends the next poll instead.
    cancelled_ = true;
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (multi_) curl_multi_wakeup(multi_);
}

// Must run while curl_ is alive, because status and length are read from it. The flag goes up
// first, so one head is reported once.
bool HttpRequest::HeadersDone() {
    headersDone_ = true;
    long code = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t length = -1;
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    response_.status = code;
    response_.statusLine = pendingStatusLine_;
    response_.contentLength = length;
    response_.contentRange = pendingContentRange_;
    if (onResponse_ && *onResponse_ && !(*onResponse_)(response_)) {
        refused_ = true;
        return false;
    }
    return true;
}

size_t HttpRequest::HeaderCallback(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* self = static_cast<HttpRequest*>(user);
    // An exception must not unwind through curl's C code; its text becomes the reason and the
    // short count ends the transfer.
    try {
        return self->OnHeader(ptr, size * nmemb);
    } catch (const std::exception& e) {
        self->failReason_ = e.what();
        self->refused_ = true;
        return 0;
    }
}

size_t HttpRequest::OnHeader(char* ptr, size_t n) {
    auto* self = this;
    std::string line = trimmed(std::string(ptr, n));
    // Each response of a redirect chain opens with a status line. Clearing here keeps a
    // Content-Range of an earlier hop out of the final response.
    if (line.rfind("HTTP/", 0) == 0) {
        self->pendingStatusLine_ = line;
        self->pendingContentRange_.clear();
        self->headersDone_ = false;
    } else if (line.empty()) {
        long code = 0;
        curl_easy_getinfo(self->curl_, CURLINFO_RESPONSE_CODE, &code);
        // Interim and 3xx heads are held back: of 302 then 206, just the 206 reaches the response
        // callback.
        bool final = code >= 200 && !(code >= 300 && code < 400);
        // The blank line still holds its line-end bytes, so returning 0 is a short count, which
        // curl treats as an error.
        if (final && !self->headersDone_ && !self->HeadersDone()) return 0;  // refuses the body
    } else {
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (name == "content-range") self->pendingContentRange_ = trimmed(line.substr(colon + 1));
        }
    }
    return n;
}

size_t HttpRequest::WriteCallback(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* self = static_cast<HttpRequest*>(user);
    try {
        return self->OnData(ptr, size * nmemb);
    } catch (const std::exception& e) {
        self->failReason_ = e.what();
        self->stopped_ = true;
        return CURL_WRITEFUNC_ERROR;
    }
}

size_t HttpRequest::OnData(char* ptr, size_t n) {
    auto* self = this;
    self->lastDataNs_ = nowNs();
    if (self->cancelled_) return CURL_WRITEFUNC_ERROR;
    // Catches a head that OnHeader held back, such as a 3xx that has a body and no redirect to
    // follow.
    if (!self->headersDone_ && !self->HeadersDone()) return CURL_WRITEFUNC_ERROR;
    if (self->onData_ && *self->onData_ && !(*self->onData_)(reinterpret_cast<const uint8_t*>(ptr), n)) {
        self->stopped_ = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

// An HTTP error status is no failure here: a 404 ends as Ok unless the response callback refuses
// it.
HttpRequest::Result HttpRequest::Perform(const ResponseCallback& onResponse, const DataCallback& onData) {
    if (performed_) {
        error_ = "the request was already performed";
        return Result::Failed;
    }
    performed_ = true;
    if (cancelled_) return Result::Cancelled;
    if (!multi_) {
        error_ = "unable to create the transfer";
        return Result::Failed;
    }
    // These point at the caller's objects and are valid for this call alone, so they are cleared
    // before it returns.
    onResponse_ = &onResponse;
    onData_ = &onData;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        curl_ = curl_easy_init();
    }
    if (!curl_) {
        error_ = "unable to create the transfer";
        return Result::Failed;
    }
    // curl writes its message into this buffer during the transfer, so it must not be resized
    // until the handle is gone. The zero fill lets an empty text mean no message.
    errorBuffer_.assign(CURL_ERROR_SIZE + 1, '\0');
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_.data());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, web_detail::RedirectProtocols(url_));
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &HttpRequest::WriteCallback);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &HttpRequest::HeaderCallback);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 64L * 1024L);
    if (responseTimeoutMs_ > 0) curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, long(responseTimeoutMs_));
    std::string range;
    if (rangeFrom_ > 0) {
        // An offset of 500 gives "500-", from byte 500 to the end. At 0 no Range header is sent.
        range = std::to_string(rangeFrom_) + "-";
        curl_easy_setopt(curl_, CURLOPT_RANGE, range.c_str());
    }
    curl_multi_add_handle(multi_, curl_);

    int64_t startNs = nowNs();
    lastDataNs_ = startNs;
    Result result = Result::Ok;
    CURLcode code = CURLE_OK;
    bool finished = false;
    bool timedOut = false;
    while (!finished) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                finished = true;
            }
        }
        // A transfer that ended in this pass is judged by its own result, even if a limit ran out
        // meanwhile.
        if (finished) break;
        if (cancelled_) break;
        int64_t now = nowNs();
        // Milliseconds become nanoseconds: 15000 gives 15,000,000,000. The start is not renewed
        // per hop, so redirects share one limit.
        if (!headersDone_ && responseTimeoutMs_ > 0 && now - startNs > responseTimeoutMs_ * 1000000) {
            timedOut = true;
            break;
        }
        if (headersDone_ && readTimeoutMs_ > 0 && now - lastDataNs_ > readTimeoutMs_ * 1000000) {
            timedOut = true;
            break;
        }
        // Sleeps up to 100 ms, which bounds how late a limit is noticed; socket activity or Cancel
        // ends the wait sooner.
        curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }
    // Cancellation outranks the write error it causes in OnData, but a transfer that had already
    // completed stays Ok.
    if (cancelled_ && !(finished && code == CURLE_OK)) {
        result = Result::Cancelled;
    } else if (timedOut) {
        error_ = headersDone_ ? "the response body stalled past its time-out" : "the response did not arrive in time";
        result = Result::Failed;
    } else if (code != CURLE_OK) {
        // The most specific reason wins: the callback's own text, then the generic refusal or
        // stop, then curl's message.
        if ((refused_ || stopped_) && !failReason_.empty())
            error_ = failReason_;
        else if (refused_)
            error_ = "response refused: " + response_.statusLine;
        else if (stopped_)
            error_ = "the receiver stopped the transfer";
        else if (errorBuffer_.c_str()[0] != '\0')
            error_ = errorBuffer_.c_str();
        else
            error_ = curl_easy_strerror(code);
        result = Result::Failed;
    } else if (!headersDone_) {
        // A transfer can succeed with its head still held back, such as a 304 without a body. It
        // is reported now, before curl_ is released.
        if (!HeadersDone()) {
            error_ = failReason_.empty() ? "response refused: " + response_.statusLine : failReason_;
            result = Result::Failed;
        }
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        curl_multi_remove_handle(multi_, curl_);
        curl_easy_cleanup(curl_);
        curl_ = nullptr;
    }
    onResponse_ = nullptr;
    onData_ = nullptr;
    return result;
}

}  // namespace engine
