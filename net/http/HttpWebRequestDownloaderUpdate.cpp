#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "net/http/HttpWebRequestDownloader.h"

namespace YarvGame::Network {

using engine::Log;

namespace {

// Its start line carries the file driver's prefix, the words it was written with; the pause before every retry
// is logged, and a spent retry table stays spent, which the bundle download reads as a failed bundle.
constexpr DownloadWording kThreadedWording{.startLine = "[HttpDownloaderFileUpdate]开始下载",
                                           .stallPrefix = "[HttpWebRequestDownloaderUpdate]",
                                           .retryLine = DownloadWording::RetryLine::AfterFirst,
                                           .clearErrorPerAttempt = true};

}  // namespace

HttpWebRequestDownloaderUpdate::HttpWebRequestDownloaderUpdate(const std::vector<std::string>& urlList,
                                                               bool existCacheFile, int64_t cacheSize, int32_t speed)
    : retry(urlList),
      downloadSpeed(speed),
      isExistCacheFile(existCacheFile),
      cacheFileSize(cacheSize),
      driver_(retry, {error, isDone, progress, isTimeOut}, kThreadedWording, *this) {}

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
    saveFilePath = path;
    downloadFileName = file;
    driver_.Download(file, useTimeStamp, timeout);
}

float HttpWebRequestDownloaderUpdate::GetDownloadProgress() const { return downloader ? downloader->progress() : 0.f; }

std::string HttpWebRequestDownloaderUpdate::GetMD5() const { return downloader ? downloader->md5() : std::string(); }

void HttpWebRequestDownloaderUpdate::RunDownloadOnStartCallback(int64_t size) {
    if (downloadStartCallback) downloadStartCallback(size);
}

void HttpWebRequestDownloaderUpdate::RunDownloadExceptionCallback() {
    if (downloadExceptionCallback) downloadExceptionCallback();
}

bool HttpWebRequestDownloaderUpdate::StartAttempt(const std::string& url) {
    // Two threads must never write one temporary file: an earlier attempt's thread gets up to 30 one-second
    // waits to let go of it before it is disposed of by force.
    if (waitNumByThread < maxWaitNum && MultiThreadDownloadMgr::IsExistDownload(downloadFileName)) {
        retry.waitTimeout += 1000;
        ++waitNumByThread;
        Log::Warning("[HttpWebRequestDownloaderUpdate]:" + url + ",由于下载线程还未结束，需要等待...");
        return false;
    }
    MultiThreadDownloadMgr::ForceDispose(downloadFileName);
    MultiThreadDownloadMgr::Remove(downloadFileName);
    downloader = std::make_shared<HttpWebRequestDownloader>(saveFilePath, url, downloadSpeed);
    downloader->UseRegistryKey(downloadFileName);
    int64_t size = 0;
    const bool transfer = downloader->CheckBreakpointResume(isExistCacheFile, cacheFileSize, size);
    if (size != 0) RunDownloadOnStartCallback(size);
    if (transfer) downloader->TryDownload();
    return true;
}

std::optional<std::string> HttpWebRequestDownloaderUpdate::FinishAttempt() {
    // A failed transfer stops making progress and ends as a stall: a done downloader has its file.
    downloadMD5 = downloader->md5();
    downloader->Stop();
    return std::nullopt;
}

void HttpWebRequestDownloaderUpdate::Stop() {
    if (downloader && !downloader->IsDone()) {
        driver_.Cancel();
        downloader->Stop();
        RunDownloadExceptionCallback();
    }
    downloadExceptionCallback = nullptr;
    downloadStartCallback = nullptr;
    waitNumByThread = 0;
}

}  // namespace YarvGame::Network
