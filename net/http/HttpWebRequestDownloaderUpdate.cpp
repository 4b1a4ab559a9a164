#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "net/http/HttpWebRequestDownloader.h"

namespace YarvGame::Network {

using engine::Log;

HttpWebRequestDownloaderUpdate::HttpWebRequestDownloaderUpdate(const std::vector<std::string>& urlList,
                                                               bool existCacheFile, int64_t cacheSize, int32_t speed)
    : retry(urlList), downloadSpeed(speed), isExistCacheFile(existCacheFile), cacheFileSize(cacheSize) {}

HttpWebRequestDownloaderUpdate::~HttpWebRequestDownloaderUpdate() {
    // A driver that goes away takes its transfer with it; the temporary file stays for a resume.
    if (downloader && !downloader->IsDone()) downloader->Stop();
}

void HttpWebRequestDownloaderUpdate::RegisterDownloadExceptionCallback(std::function<void()> exceptionCallback,
                                                                       std::function<void(int64_t)> onStartCallback) {
    downloadExceptionCallback = std::move(exceptionCallback);
    downloadStartCallback = std::move(onStartCallback);
}

void HttpWebRequestDownloaderUpdate::Download(const std::string& file, bool useTimeStamp, const std::string& path,
                                              float timeout) {
    if (retry.urls.empty()) throw engine::InvalidOperationException("Queue empty.");
    retry.timeOut = timeout;
    retry.urlIndex = 0;
    saveFilePath = path;
    downloadFileName = file;
    downloadFile = DownloadFile(file, useTimeStamp);
    started_ = true;
    TryDownload();
}

void HttpWebRequestDownloaderUpdate::TryDownload() {
    error.clear();
    retry.BeginUrl();
    isTimeOut = false;
    progress = 0;
    downloadFileUrl = downloadFile.GetFullUrl(retry.urls.front());
    Log::Info("[HttpDownloaderFileUpdate]开始下载" + downloadFileUrl);
    StartTryNewDownload();
}

bool HttpWebRequestDownloaderUpdate::StartTryNewDownload() {
    isDone = false;
    waitNumByThread = 0;
    if (!retry.HasAttemptsLeft()) return false;
    error.clear();
    progress = 0;
    const int32_t attempt = retry.trydownloadTimes;
    uint64_t pause = 0;
    retry.NextAttempt(pause);
    if (attempt > 0)
        Log::Warning(fmt::format("开始重试:trydownloadTimes={0},waitTimeout={1},{2}", attempt, pause, downloadFileUrl));
    nowState = DownloaderState::Wait;
    isTimeOut = false;
    return true;
}

bool HttpWebRequestDownloaderUpdate::DownloadByNextUrl() {
    if (!retry.NextUrl()) return false;
    TryDownload();
    return true;
}

float HttpWebRequestDownloaderUpdate::GetDownloadProgress() const { return downloader ? downloader->progress() : 0.f; }

std::string HttpWebRequestDownloaderUpdate::GetMD5() const { return downloader ? downloader->md5() : std::string(); }

void HttpWebRequestDownloaderUpdate::RunDownloadOnStartCallback(int64_t size) {
    if (downloadStartCallback) downloadStartCallback(size);
}

void HttpWebRequestDownloaderUpdate::RunDownloadExceptionCallback() {
    if (downloadExceptionCallback) downloadExceptionCallback();
}

bool HttpWebRequestDownloaderUpdate::Update() {
    if (!started_) {
        error = kNotStarted;
        return true;
    }
    switch (nowState) {
        case DownloaderState::Cancel: error = "Download Cancel"; return true;
        case DownloaderState::Wait: {
            if (retry.Waiting()) return false;
            if (waitNumByThread < maxWaitNum && MultiThreadDownloadMgr::IsExistDownload(downloadFileName)) {
                retry.waitTimeout += 1000;
                ++waitNumByThread;
                Log::Warning("[HttpWebRequestDownloaderUpdate]:" + downloadFileUrl +
                             ",由于下载线程还未结束，需要等待...");
                return false;
            }
            MultiThreadDownloadMgr::ForceDispose(downloadFileName);
            MultiThreadDownloadMgr::Remove(downloadFileName);
            downloader = std::make_shared<HttpWebRequestDownloader>(saveFilePath, downloadFileUrl, downloadSpeed);
            downloader->UseRegistryKey(downloadFileName);
            int64_t size = 0;
            bool transfer = downloader->CheckBreakpointResume(isExistCacheFile, cacheFileSize, size);
            if (size != 0) RunDownloadOnStartCallback(size);
            if (transfer) downloader->TryDownload();
            retry.downloadTimeOut = 0;
            nowState = DownloaderState::Download;
            isTimeOut = false;
            return false;
        }
        case DownloaderState::Download: {
            isDone = false;
            if (retry.Stalled(GetDownloadProgress(), progress)) {
                isTimeOut = true;
                RunDownloadExceptionCallback();
                Log::Warning(
                    fmt::format("[HttpWebRequestDownloaderUpdate]{},error:HttpDownloader timeout,retry:{},TimeOut:{}",
                                downloadFileUrl, retry.trydownloadTimes, retry.timeOut));
                const bool result = !StartTryNewDownload() && !DownloadByNextUrl();
                if (result) error = "HttpDownloader timeout";
                isDone = result;
                if (downloader) downloader->Stop();
                return result;
            }
            isDone = downloader && downloader->IsDone();
            if (!isDone) return false;
            downloadMD5 = downloader->md5();
            downloader->Stop();
            return true;
        }
    }
    return true;
}

void HttpWebRequestDownloaderUpdate::Stop() {
    if (downloader && !downloader->IsDone()) {
        nowState = DownloaderState::Cancel;
        downloader->Stop();
        RunDownloadExceptionCallback();
    }
    downloadExceptionCallback = nullptr;
    downloadStartCallback = nullptr;
    waitNumByThread = 0;
}

}  // namespace YarvGame::Network
