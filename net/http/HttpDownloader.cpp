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

HttpDownloaderUpdate::HttpDownloaderUpdate(const std::vector<std::string>& urls) : HttpDownloader(urls) {}

HttpDownloaderUpdate::~HttpDownloaderUpdate() { ReleaseRequest(); }

void HttpDownloaderUpdate::Download(const std::string& file, bool useTimeStamp, float timeout) {
    if (retry.urls.empty()) throw engine::InvalidOperationException("Queue empty.");
    ReleaseRequest();
    retry.timeOut = timeout;
    retry.urlIndex = 0;
    downloadFile = DownloadFile(file, useTimeStamp);
    started_ = true;
    TryDownload();
}

void HttpDownloaderUpdate::TryDownload() {
    error.clear();
    retry.BeginUrl();
    isTimeOut = false;
    progress = 0;
    downloadFileUrl = downloadFile.GetFullUrl(retry.urls.front());
    Log::Info("[HttpDownloaderUpdate]开始下载" + downloadFileUrl);
    StartTryNewDownload();
}

bool HttpDownloaderUpdate::StartTryNewDownload() {
    isDone = false;
    uint64_t pause = 0;
    if (!retry.NextAttempt(pause)) {
        retry.trydownloadTimes = 0;
        return false;
    }
    nowState = DownloaderState::Wait;
    isTimeOut = false;
    progress = 0;
    return true;
}

bool HttpDownloaderUpdate::DownloadByNextUrl() {
    if (!retry.NextUrl()) return false;
    TryDownload();
    return true;
}

void HttpDownloaderUpdate::ReleaseRequest() {
    if (uwr) {
        uwr->Abort();
        uwr->Dispose();
    }
    uwr.reset();
    operation.reset();
}

bool HttpDownloaderUpdate::Update() {
    if (!started_) {
        error = kNotStarted;
        return true;
    }
    switch (nowState) {
        case DownloaderState::Cancel: error = "Download Cancel"; return true;
        case DownloaderState::Wait: {
            if (retry.Waiting()) return false;
            uwr = engine::WebRequest::Get(downloadFileUrl);
            if (maxBytes_) uwr->SetDownloadHandler(std::make_shared<BoundedBuffer>(maxBytes_));
            operation = uwr->SendWebRequest();
            nowState = DownloaderState::Download;
            retry.downloadTimeOut = 0;
            return false;
        }
        case DownloaderState::Download: {
            isDone = false;
            if (retry.Stalled(operation ? operation->progress() : 0.f, progress)) {
                isTimeOut = true;
                Log::Warning(fmt::format("[HttpDownloaderUpdate]{},error:HttpDownloader timeout,retry:{},TimeOut:{}",
                                         downloadFileUrl, retry.trydownloadTimes, retry.timeOut));
                ReleaseRequest();
                const bool result = !StartTryNewDownload() && !DownloadByNextUrl();
                if (result) error = "HttpDownloader timeout";
                isDone = result;
                return result;
            }
            isDone = operation && operation->isDone();
            if (!isDone) return false;
            const auto* bounded = dynamic_cast<const BoundedBuffer*>(uwr->downloadHandler());
            if (bounded && bounded->overflowed()) {
                error = fmt::format("the body is larger than {} bytes", maxBytes_);
                ReleaseRequest();
                return !DownloadByNextUrl();
            }
            if (!uwr->hasError()) {
                if (auto* buffer = dynamic_cast<engine::DownloadHandlerBuffer*>(uwr->downloadHandler()))
                    bytes = buffer->TakeData();
                else
                    bytes.clear();
                responseCode = uwr->responseCode();
                isDone = true;
                ReleaseRequest();
                return true;
            }
            error = uwr->error();
            ReleaseRequest();
            return !DownloadByNextUrl();
        }
    }
    return true;
}

void HttpDownloaderUpdate::Stop() {
    if (uwr && !uwr->isDone()) {
        ReleaseRequest();
        nowState = DownloaderState::Cancel;
    }
}

}  // namespace YarvGame::Network
