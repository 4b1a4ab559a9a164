#include "net/http/HttpDownloader.h"

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/web/WebRequest.h"

namespace YarvGame::Network {

using engine::Log;

namespace {

// Keeps the body in memory up to a limit; a longer one stops the transfer as soon as it shows.
class BoundedBuffer final : public engine::DownloadHandlerBuffer {
public:
    explicit BoundedBuffer(size_t limit) : limit_(limit) {}
    bool overflowed() const { return overflowed_; }

protected:
    bool ReceiveData(const uint8_t* data, size_t length) override {
        if (overflowed_ || length > limit_ - this->data().size()) {
            overflowed_ = true;
            return false;
        }
        return DownloadHandlerBuffer::ReceiveData(data, length);
    }
    void ReceiveContentLengthHeader(uint64_t contentLength) override {
        // The first block is then refused: the announced length is not waited for.
        if (contentLength > limit_)
            overflowed_ = true;
        else
            DownloadHandlerBuffer::ReceiveContentLengthHeader(contentLength);
    }

private:
    size_t limit_;
    bool overflowed_ = false;
};

}  // namespace

HttpDownloader::HttpDownloader(const std::vector<std::string>& urls) : retry(urls) {}

HttpDownloader::~HttpDownloader() = default;

engine::Routine HttpDownloader::Download(std::string file, float timeout) {
    retry.timeOut = timeout;
    if (retry.urls.empty()) {
        error = engine::InvalidOperationException("Queue empty.").what();
        isDone = true;
        co_return;
    }
    size_t tried = 0;
    retry.BeginUrl();
    std::string url = retry.urls.front() + file;
    while (true) {
        uint64_t pause = 0;
        retry.NextAttempt(pause);  // there is one: the loop comes back here only while attempts are left
        while (retry.Waiting()) co_await engine::NextFrame();

        error.clear();
        isDone = false;
        auto request = engine::WebRequest::Get(url);
        if (maxBytes_) request->SetDownloadHandler(std::make_shared<BoundedBuffer>(maxBytes_));
        progress = 0;
        retry.downloadTimeOut = 0;
        isTimeOut = false;
        auto operation = request->SendWebRequest();
        bool stalled = false;
        while (true) {
            co_await engine::NextFrame();
            if (retry.Stalled(operation->progress(), progress)) {
                stalled = true;
                break;
            }
            if (operation->isDone()) break;
        }
        const auto* bounded = dynamic_cast<const BoundedBuffer*>(request->downloadHandler());
        if (!stalled && bounded && bounded->overflowed()) {
            // The caller's line names the file and this bound.
            error = fmt::format("the body is larger than {} bytes", maxBytes_);
            request->Abort();
            request->Dispose();
        } else if (stalled) {
            isTimeOut = true;
            error = "HttpDownloader timeout";
            Log::Warning(fmt::format("[HttpDownloader]{},error:{},retry:{}", url, error, retry.trydownloadTimes));
            request->Abort();
            request->Dispose();
            if (retry.HasAttemptsLeft()) continue;
        } else if (request->hasError()) {
            error = request->error();
            responseCode = request->responseCode();
            isDone = true;
            request->Abort();
            request->Dispose();
        } else {
            if (auto* buffer = dynamic_cast<engine::DownloadHandlerBuffer*>(request->downloadHandler()))
                bytes = buffer->TakeData();
            responseCode = request->responseCode();
            isDone = true;
            request->Abort();
            request->Dispose();
        }
        if (error.empty()) {
            isDone = true;
            co_return;
        }
        retry.urls.push_back(retry.urls.front());
        retry.urls.pop_front();
        if (++tried >= retry.urls.size()) {
            isDone = true;
            co_return;
        }
        retry.BeginUrl();
        url = retry.urls.front() + file;
    }
}

namespace {

// Logs its start on each base URL; an HTTP or network error goes straight to the next base URL, and a spent
// retry table starts over, so the object can be given the next download at once. The start-up steps wait on
// these small files, so a request goes out as soon as no pause holds it back.
constexpr DownloadWording kUpdateWording{.startLine = "[HttpDownloaderUpdate]开始下载",
                                         .stallPrefix = "[HttpDownloaderUpdate]",
                                         .resetSpentAttempts = true,
                                         .sendWhenDue = true};

}  // namespace

HttpDownloaderUpdate::HttpDownloaderUpdate(const std::vector<std::string>& urls)
    : HttpDownloader(urls), driver_(retry, {error, isDone, progress, isTimeOut}, kUpdateWording, *this) {}

HttpDownloaderUpdate::~HttpDownloaderUpdate() { ReleaseRequest(); }

void HttpDownloaderUpdate::Download(const std::string& file, bool useTimeStamp, float timeout) {
    ReleaseRequest();
    driver_.Download(file, useTimeStamp, timeout);
}

void HttpDownloaderUpdate::ReleaseRequest() {
    if (uwr) {
        uwr->Abort();
        uwr->Dispose();
    }
    uwr.reset();
    operation.reset();
}

bool HttpDownloaderUpdate::StartAttempt(const std::string& url) {
    uwr = engine::WebRequest::Get(url);
    if (maxBytes_) uwr->SetDownloadHandler(std::make_shared<BoundedBuffer>(maxBytes_));
    operation = uwr->SendWebRequest();
    return true;
}

float HttpDownloaderUpdate::AttemptProgress() const { return operation ? operation->progress() : 0.f; }

bool HttpDownloaderUpdate::AttemptDone() const { return operation && operation->isDone(); }

std::optional<std::string> HttpDownloaderUpdate::FinishAttempt() {
    std::optional<std::string> failure;
    const auto* bounded = dynamic_cast<const BoundedBuffer*>(uwr->downloadHandler());
    if (bounded && bounded->overflowed()) {
        failure = fmt::format("the body is larger than {} bytes", maxBytes_);
    } else if (uwr->hasError()) {
        failure = uwr->error();
    } else {
        if (auto* buffer = dynamic_cast<engine::DownloadHandlerBuffer*>(uwr->downloadHandler()))
            bytes = buffer->TakeData();
        else
            bytes.clear();
        responseCode = uwr->responseCode();
    }
    ReleaseRequest();
    return failure;
}

void HttpDownloaderUpdate::Stop() {
    if (uwr && !uwr->isDone()) {
        ReleaseRequest();
        driver_.Cancel();
    }
}

}  // namespace YarvGame::Network
