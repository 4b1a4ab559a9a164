/*
 * Runs web requests in two ways: SendWebRequest adds them to one shared curl multi handle that is
 * advanced by polling, and SendAndWait blocks on a handle of its own. Both build the handle in
 * Prepare and end in Finish, which settles the error text and the done flag. Reading a request's
 * progress steps the shared handle at most once a frame, and that step advances all active
 * requests together. Body bytes go from WriteCallback to the request's download handler, which is
 * completed after a successful response and disposed with the request.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <curl/curl.h>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/web/CurlGlobal.h"

namespace engine {

namespace web_detail {
// curl must be initialised before its other calls. Threads that arrive during the first call wait
// until it has finished.
void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace web_detail

namespace {

// The shared multi handle of the polled requests; main thread only.
struct Pump {
    CURLM* multi = nullptr;
    // True while curl is being driven. A handler that reads progress from inside a callback would
    // otherwise re-enter the multi handle.
    bool stepping = false;
    // The frame of the last step; -1 matches no frame counted from 0, so the first query steps.
    int64_t steppedFrame = -1;
    // Finds the request for a finished curl handle. The pointers do not own, so a request must
    // take itself out before it dies, which Dispose does through RemoveFromMulti.
    std::unordered_map<CURL*, WebRequest*> active;
    Pump() {
        web_detail::EnsureCurlGlobal();
        multi = curl_multi_init();
    }
};

Pump& pump() {
    static Pump p;
    return p;
}

// Gives handlers that store nothing an object whose reference stays valid after the call.
const std::vector<uint8_t>& emptyBytes() {
    static const std::vector<uint8_t> empty;
    return empty;
}

}  // namespace

// ---- download handlers ----

const std::vector<uint8_t>& DownloadHandler::data() const { return emptyBytes(); }

// Copies the bytes unchanged, with no character set conversion.
std::string DownloadHandler::text() const {
    const auto& d = data();
    return std::string(d.begin(), d.end());
}

void DownloadHandler::Dispose() {
    if (disposed_) return;
    // Set before the hook runs, so OnDispose happens once even if it leads back here.
    disposed_ = true;
    OnDispose();
}

bool DownloadHandlerBuffer::ReceiveData(const uint8_t* data, size_t length) {
    data_.insert(data_.end(), data, data + length);
    return true;
}

// The limit is 64 << 20 = 67,108,864 bytes. A larger body is still accepted; the vector then grows
// as blocks arrive.
void DownloadHandlerBuffer::ReceiveContentLengthHeader(uint64_t contentLength) {
    // A hint only: a lying header must not make us reserve gigabytes.
    if (contentLength <= (64u << 20)) data_.reserve(size_t(contentLength));
}

void DownloadHandlerBuffer::OnDispose() {}

// ---- form ----

void WebForm::AddField(const std::string& name, const std::string& value) { fields_.emplace_back(name, value); }

// Builds the body in the order the fields were added, repeated names included. The pair "a b" and
// "1&2" becomes "a%20b=1%262"; a form without fields gives an empty string.
std::string WebForm::Encode() const {
    web_detail::EnsureCurlGlobal();
    std::string out;
    for (const auto& [name, value] : fields_) {
        if (!out.empty()) out += '&';
        char* n = curl_easy_escape(nullptr, name.data(), int(name.size()));
        // For a length of 0 curl measures the string itself, which works for an empty value
        // because data() ends in a null byte.
        char* v = curl_easy_escape(nullptr, value.data(), int(value.size()));
        out += n ? n : "";
        out += '=';
        out += v ? v : "";
        curl_free(n);
        curl_free(v);
    }
    return out;
}

// ---- operation ----

bool WebRequestAsyncOperation::isDone() const { return request_ && request_->isDone(); }
// Not a plain read: it goes through downloadProgress, which may step the transfers.
float WebRequestAsyncOperation::progress() const { return request_ ? request_->downloadProgress() : 0.f; }

// ---- request ----

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {
    handler_ = std::make_shared<DownloadHandlerBuffer>();
}

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    return std::shared_ptr<WebRequest>(new WebRequest(url, "GET"));
}

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url, const WebForm& form) {
    auto r = std::shared_ptr<WebRequest>(new WebRequest(url, "POST"));
    // The form is encoded here, so fields added to it afterwards do not reach this request.
    r->postBody_ = form.Encode();
    r->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    return r;
}

WebRequest::~WebRequest() { Dispose(); }

// Headers are collected until Prepare reads them. A repeated name is added again, not replaced.
void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    headers_.emplace_back(name, value);
}

// A null handler is accepted: the body is then counted for progress and dropped.
void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) {
    if (sent_) {
        Log::Error("[WebRequest] the download handler cannot change after the request was sent");
        return;
    }
    handler_ = std::move(handler);
}

float WebRequest::downloadProgress() const {
    // Polling is what moves the transfers, so a const query can finish this request or others.
    StepIfDue();
    if (done_) return 1.f;
    // With 250 of 1000 bytes in, this gives 0.25. The cap holds if more arrives than was
    // announced.
    if (contentLength_ > 0) return std::min(1.f, float(double(downloaded_) / double(contentLength_)));
    // Reached when the length is unknown or 0. Past this line, 1 MiB received gives 1048576 /
    // 2097152 = 0.5, and the value stays below 1 until the request is done.
    if (downloaded_ == 0) return 0.f;
    // No announced length: a quotient that grows with every byte keeps stall detection meaningful.
    return std::min(0.99f, float(double(downloaded_) / (double(downloaded_) + double(1 << 20))));
}

// Sets up the handle for both ways of sending. On failure the caller marks the request done;
// whatever was created is released by Dispose.
bool WebRequest::Prepare() {
    web_detail::EnsureCurlGlobal();
    curl_ = curl_easy_init();
    if (!curl_) return false;
    errorBuffer_.assign(CURL_ERROR_SIZE + 1, '\0');
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_.data());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, web_detail::RedirectProtocols(url_));
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &WebRequest::WriteCallback);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &WebRequest::HeaderCallback);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    if (timeoutSeconds_ > 0) curl_easy_setopt(curl_, CURLOPT_TIMEOUT, long(timeoutSeconds_));
    if (method_ == "POST") {
        // The size must be set before the copy: curl then copies that many bytes instead of
        // stopping at the first null byte.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody_.size()));
        curl_easy_setopt(curl_, CURLOPT_COPYPOSTFIELDS, postBody_.c_str());
    }
    // A header name without a value removes the one curl would add itself, so a larger POST does
    // not wait for a "100 Continue" answer.
    headerList_ = curl_slist_append(headerList_, "Expect:");
    for (const auto& [name, value] : headers_)
        headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
    // curl keeps the pointer and does not copy the list, so it has to live as long as the
    // transfer; Dispose frees it after the handle.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headerList_);
    return true;
}

// Needs the request to be owned by a shared_ptr, as Get and Post arrange. An operation is returned
// even on failure, with the error left in the request.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
    if (sent_) {
        Log::Error("[WebRequest] a request can be sent only once: " + url_);
        return op;
    }
    sent_ = true;
    if (!Prepare() || curl_multi_add_handle(pump().multi, curl_) != CURLM_OK) {
        error_ = "Unable to start the request";
        done_ = true;
        return op;
    }
    // Registered before the Perform below, because a request that finishes in that very pass is
    // looked up in the map. When sent from inside a step, that Perform does nothing and the
    // transfer starts with a later one.
    inMulti_ = true;
    pump().active[curl_] = this;
    // The transfer starts now rather than at the next frame's step, as a request of its own thread would:
    // connecting and writing the request out wait for nothing, so a near server has answered by that step.
    Perform();
    return op;
}

// Blocks the calling thread and bypasses the shared handle, so other requests do not advance
// meanwhile.
bool WebRequest::SendAndWait(double timeoutSeconds) {
    if (sent_) {
        Log::Error("[WebRequest] a request can be sent only once: " + url_);
        return false;
    }
    sent_ = true;
    if (!Prepare()) {
        error_ = "Unable to start the request";
        done_ = true;
        return false;
    }
    // The floor of 1 ms matters because curl takes 0 as no limit. A wait of 2.5 s gives 2500 ms,
    // lowered to 2000 if the request's own limit is 2 s. This replaces the limit set in Prepare.
    long ms = long(std::max(0.001, timeoutSeconds) * 1000.0);
    if (timeoutSeconds_ > 0) ms = std::min(ms, long(timeoutSeconds_) * 1000L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, ms);
    Finish(curl_easy_perform(curl_));
    return !hasError();
}

// Must run before curl_ is cleaned up, since the handle is also the map key. The flag makes
// repeated calls harmless.
void WebRequest::RemoveFromMulti() {
    if (!inMulti_) return;
    curl_multi_remove_handle(pump().multi, curl_);
    pump().active.erase(curl_);
    inMulti_ = false;
}

// Does nothing before sending or after the end, so a finished request keeps its result. The curl
// handle stays until Dispose.
void WebRequest::Abort() {
    if (!sent_ || done_) return;
    RemoveFromMulti();
    error_ = "Request aborted";
    done_ = true;
}

// Can be called repeatedly, and the destructor calls it too. The order counts: leave the multi
// handle, clean up the easy handle, then free the header list it refers to.
void WebRequest::Dispose() {
    Abort();
    RemoveFromMulti();
    if (curl_) {
        curl_easy_cleanup(curl_);
        curl_ = nullptr;
    }
    if (headerList_) {
        curl_slist_free_all(headerList_);
        headerList_ = nullptr;
    }
    if (handler_) handler_->Dispose();
}

void WebRequest::HeadersDone() {
    headersDone_ = true;
    long code = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
    responseCode_ = code;
    curl_off_t length = -1;
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    contentLength_ = length;
    bool errorStatus = responseCode_ >= 400;
    // The length is -1 when not announced, and the handler is then not told. An error response is
    // announced just to handlers that accept error bodies.
    if (handler_ && length >= 0 && (!errorStatus || handler_->AcceptsErrorBody())) {
        try {
            handler_->ReceiveContentLengthHeader(uint64_t(length));
        } catch (const std::exception& e) {
            // A failure here is logged and the transfer goes on, unlike one in ReceiveData, which
            // ends it.
            Log::Error(std::string("[WebRequest] download handler failed: ") + e.what());
        }
    }
}

size_t WebRequest::HeaderCallback(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* self = static_cast<WebRequest*>(user);
    size_t n = size * nmemb;
    std::string line(ptr, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // Each response of a redirect chain (and any 1xx) starts over.
        self->statusLine_ = line;
        self->headersDone_ = false;
    } else if (line.empty() && !self->statusLine_.empty()) {
        long code = 0;
        curl_easy_getinfo(self->curl_, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200) {
            // Of the heads 100, 302 and 200, just the last is reported, so a redirect's length
            // never reaches the handler.
            bool redirect = code >= 300 && code < 400;
            if (!redirect) self->HeadersDone();
        }
    }
    return n;
}

size_t WebRequest::WriteCallback(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* self = static_cast<WebRequest*>(user);
    size_t n = size * nmemb;
    if (!self->headersDone_) self->HeadersDone();  // file:// has no header lines
    // Counted before the handler is consulted, so progress also moves for a body that is dropped.
    self->downloaded_ += n;
    auto* handler = self->handler_.get();
    if (!handler || handler->disposed()) return n;
    // Claiming the whole block lets the transfer end normally, and Finish then reports the HTTP
    // status instead of a write error.
    if (self->responseCode_ >= 400 && !handler->AcceptsErrorBody()) return n;
    const auto* data = reinterpret_cast<const uint8_t*>(ptr);
    // A maximum of 0 means no splitting. With 10 bytes and a maximum of 4, the handler gets 4, 4
    // and 2.
    size_t block = handler->MaxBlockSize() ? handler->MaxBlockSize() : n;
    try {
        for (size_t off = 0; off < n; off += block) {
            if (!handler->ReceiveData(data + off, std::min(block, n - off))) {
                // curl reports just a write error for this, so the flag lets Finish name the real
                // cause.
                self->stoppedByHandler_ = true;
                return CURL_WRITEFUNC_ERROR;
            }
        }
    } catch (const std::exception& e) {
        // Nothing may unwind through curl; the handler's failure ends the request.
        Log::Error(std::string("[WebRequest] download handler failed: ") + e.what());
        self->stoppedByHandler_ = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

void WebRequest::Finish(int curlCode) {
    RemoveFromMulti();
    // A success may have had neither a final head nor a body block, as with an empty local file.
    // The status is needed below, so it is read now.
    if (!headersDone_ && curlCode == CURLE_OK) HeadersDone();
    auto code = CURLcode(curlCode);
    if (code == CURLE_OK) {
        if (responseCode_ >= 400) {
            // Prefers the server's own line, such as "HTTP/1.1 404 Not Found"; without one the
            // text is "HTTP 404".
            error_ = statusLine_.empty() ? "HTTP " + std::to_string(responseCode_) : statusLine_;
        } else if (handler_ && !handler_->disposed()) {
            // A handler that cannot complete (its file could not be put in place) fails the request:
            // the content is not where the caller will look for it.
            try {
                handler_->CompleteContent();
                handler_->done_ = true;
            } catch (const std::exception& e) {
                error_ = std::string("The download handler could not complete: ") + e.what();
                Log::Error("[WebRequest] " + error_);
            }
        }
    } else if (stoppedByHandler_) {
        error_ = "The download handler stopped the transfer";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        error_ = "Request timeout";
    } else {
        std::string detail = errorBuffer_.c_str();
        error_ = detail.empty() ? curl_easy_strerror(code) : detail;
    }
    // Set last, after the handler completed and the error text is final.
    done_ = true;
}

void WebRequest::StepIfDue() {
    auto& p = pump();
    // The first query of a frame does the work, and later ones in that frame return here, however
    // many requests are polled.
    if (p.stepping || p.active.empty() || p.steppedFrame == Time::frameCount()) return;
    StepAll();
}

void WebRequest::StepAll() {
    // Marks the frame as served. SendWebRequest calls Perform directly, so starting a request does
    // not use up the frame's step.
    pump().steppedFrame = Time::frameCount();
    Perform();
}

void WebRequest::Perform() {
    auto& p = pump();
    if (p.stepping || p.active.empty()) return;
    // Lowers the flag on each way out, exceptions included; left up, it would block all later
    // steps.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{p.stepping};
    p.stepping = true;
    int running = 0;
    curl_multi_perform(p.multi, &running);
    // A socket that became ready while curl worked (a connection made, an answer come) is served in this
    // pass too; the look is a zero wait, and a few rounds bound the pass.
    for (int round = 0; round < 4 && running > 0; ++round) {
        int ready = 0;
        if (curl_multi_wait(p.multi, nullptr, 0, 0, &ready) != CURLM_OK || ready == 0) break;
        curl_multi_perform(p.multi, &running);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(p.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Looks the request up by handle, so a message for one no longer registered is skipped.
        auto it = p.active.find(msg->easy_handle);
        if (it == p.active.end()) continue;
        // Finish removes the handle from curl and the map, which invalidates both msg and the
        // iterator. The result is passed by value and neither is used afterwards.
        it->second->Finish(msg->data.result);
    }
}

// Counts requests on the shared handle; one running in SendAndWait is not included.
size_t WebRequest::ActiveCount() { return pump().active.size(); }

}  // namespace engine
