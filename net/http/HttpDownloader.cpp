#include "net/http/HttpDownloader.h"

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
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

HttpDownloader::HttpDownloader(const std::vector<std::string>& urls) : _urls(urls.begin(), urls.end()) {}

HttpDownloader::~HttpDownloader() = default;

bool HttpDownloader::DetectStall(float p) {
    if (p > progress) {
        progress = p;
        downloadTimeOut = 0;
    } else {
        downloadTimeOut += engine::Time::deltaTime();
    }
    return downloadTimeOut > TimeOut;
}

engine::Routine HttpDownloader::Download(std::string file, float timeout) {
    TimeOut = timeout;
    if (_urls.empty()) {
        error = engine::InvalidOperationException("Queue empty.").what();
        isDone = true;
        co_return;
    }
    size_t tried = 0;
    _times_trydownload = 0;
    std::string url = _urls.front() + file;
    while (true) {
        uint64_t pause = _time_trydownload[size_t(_times_trydownload)];
        ++_times_trydownload;
        _last_time = NetworkNow();
        while (NetworkNow() < _last_time + pause * 1000) co_await engine::NextFrame();

        error.clear();
        isDone = false;
        auto request = engine::WebRequest::Get(url);
        progress = 0;
        downloadTimeOut = 0;
        isTimeOut = false;
        auto operation = request->SendWebRequest();
        bool stalled = false;
        while (true) {
            co_await engine::NextFrame();
            if (DetectStall(operation->progress())) {
                stalled = true;
                break;
            }
            if (operation->isDone()) break;
        }
        if (stalled) {
            isTimeOut = true;
            error = "HttpDownloader timeout";
            Log::Warning(fmt::format("[HttpDownloader]{},error:{},retry:{}", url, error, _times_trydownload));
            request->Abort();
            request->Dispose();
            if (_times_trydownload < int32_t(_time_trydownload.size())) continue;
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
        _urls.push_back(_urls.front());
        _urls.pop_front();
        if (++tried >= _urls.size()) {
            isDone = true;
            co_return;
        }
        _times_trydownload = 0;
        url = _urls.front() + file;
    }
}

HttpDownloaderUpdate::HttpDownloaderUpdate(const std::vector<std::string>& urls) : HttpDownloader(urls) {}

HttpDownloaderUpdate::~HttpDownloaderUpdate() { ReleaseRequest(); }

void HttpDownloaderUpdate::Download(const std::string& file, bool useTimeStamp, float timeout) {
    if (_urls.empty()) throw engine::InvalidOperationException("Queue empty.");
    ReleaseRequest();
    TimeOut = timeout;
    urlIndex = 0;
    downloadFile = DownloadFile(file, useTimeStamp);
    started_ = true;
    TryDownload();
}

void HttpDownloaderUpdate::TryDownload() {
    error.clear();
    _times_trydownload = 0;
    isTimeOut = false;
    downloadTimeOut = 0;
    progress = 0;
    downloadFileUrl = downloadFile.GetFullUrl(_urls.front());
    Log::Info("[HttpDownloaderUpdate]开始下载" + downloadFileUrl);
    StartTryNewDownload();
}

bool HttpDownloaderUpdate::StartTryNewDownload() {
    isDone = false;
    if (_times_trydownload >= int32_t(_time_trydownload.size())) {
        _times_trydownload = 0;
        return false;
    }
    waitTimeout = _time_trydownload[size_t(_times_trydownload)] * 1000;
    ++_times_trydownload;
    _last_time = NetworkNow();
    nowState = DownloaderState::Wait;
    isTimeOut = false;
    progress = 0;
    return true;
}

bool HttpDownloaderUpdate::DownloadByNextUrl() {
    if (!RotateToNextBaseUrl(_urls, urlIndex)) return false;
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
            if (NetworkNow() < _last_time + waitTimeout) return false;
            uwr = engine::WebRequest::Get(downloadFileUrl);
            if (maxBytes_) uwr->SetDownloadHandler(std::make_shared<BoundedBuffer>(maxBytes_));
            operation = uwr->SendWebRequest();
            nowState = DownloaderState::Download;
            downloadTimeOut = 0;
            return false;
        }
        case DownloaderState::Download: {
            isDone = false;
            if (DetectStall(operation ? operation->progress() : 0.f)) {
                isTimeOut = true;
                Log::Warning(fmt::format("[HttpDownloaderUpdate]{},error:HttpDownloader timeout,retry:{},TimeOut:{}",
                                         downloadFileUrl, _times_trydownload, TimeOut));
                bool result;
                ReleaseRequest();
                if (StartTryNewDownload()) {
                    result = false;
                } else if (DownloadByNextUrl()) {
                    result = false;
                } else {
                    error = "HttpDownloader timeout";
                    result = true;
                }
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
