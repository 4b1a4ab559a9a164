#pragma once
// Threaded resumable file downloads. HttpWebRequestDownloader moves one URL into one file on a thread of
// its own, through a temporary file beside the target that survives stops, crashes and restarts and is
// resumed with a Range request; on completion it hashes the temporary file and moves it into place.
// MultiThreadDownloadMgr names the running downloaders by file name, so a new attempt on a file waits for
// (or finally disposes of) a thread still writing it. HttpWebRequestDownloaderUpdate is the per-frame driver
// over a list of base URLs with the retry table and stall time-out of the per-frame downloaders.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http/DownloadDriver.h"
#include "net/http/DownloadFile.h"

namespace engine {
class HttpRequest;
}

namespace YarvGame::Network {

class Md5Follower;

class HttpWebRequestDownloader : public std::enable_shared_from_this<HttpWebRequestDownloader> {
public:
    static constexpr int bufferSize = 4096;
    static constexpr const char* kTempSuffix = ".temp";

    // Nothing is opened yet. `downloadSpeed` in bytes per second; 0 for no limit.
    HttpWebRequestDownloader(const std::string& filePath, const std::string& url, int32_t downloadSpeed);
    ~HttpWebRequestDownloader();
    HttpWebRequestDownloader(const HttpWebRequestDownloader&) = delete;
    HttpWebRequestDownloader& operator=(const HttpWebRequestDownloader&) = delete;

    void Init(const std::string& filePath);
    // Opens or creates the temporary file and decides how the transfer starts: true when a transfer
    // thread is needed, false when the temporary file is already complete (its completion then runs on a
    // thread of its own). `donwloadSize` gets the bytes on disk that count towards the file.
    bool CheckBreakpointResume(bool isCanUsedCache, int64_t orginalSize, int64_t& donwloadSize);
    // Registers this downloader and starts the transfer thread.
    void TryDownload();
    // Starts a thread that only completes an already complete temporary file.
    void TryFinish();
    // Asks the thread to end before its next chunk; the temporary file keeps what it has.
    void Stop();
    // Aborts the request (ending a blocked read as a cancellation) and closes everything; once only.
    void Dispose();
    void DisposeFileStream();
    bool IsDispose() const { return m_Dispose.load() || m_DisposeFile.load(); }
    // Whether a thread was started for this downloader.
    bool GetThread() const { return threadStarted_.load(); }
    // Whether that thread is still running.
    bool ThreadRunning() const { return threadRunning_.load(); }

    float progress() const;
    std::string md5() const;
    bool IsDone() const { return m_IsDone.load(); }
    bool HasError() const { return error.load(); }
    int64_t DownloadedLength() const { return m_DownloadFileLength.load(); }
    int64_t TotalLength() const { return m_TotalFileLength.load(); }
    int32_t InternalTime() const { return m_InternalTime; }
    const std::string& SaveFilePath() const { return m_SaveFilePath; }
    const std::string& TemplateFilePath() const { return m_TemplateFilePath; }
    const std::string& FileName() const { return downloadFileName; }
    // The registry key is the file-name part of the save path unless the driver names the file itself:
    // bundles in folders ("a/x.ab", "b/x.ab") would otherwise share one key, and the driver, which looks
    // the name up as it was asked for, would never find the thread it must wait for. Set before TryDownload.
    void UseRegistryKey(const std::string& key) {
        if (!key.empty()) downloadFileName = key;
    }

    // Minimum milliseconds between chunks for a speed limit: ceil(4096 * 1000 / limit), at least 1.
    static int32_t IntervalForSpeed(int32_t downloadSpeed);

private:
    void StartThread(bool finishOnly);
    void Transfer();
    void FinishOnly();
    // Hashes and moves the complete temporary file. Throws engine::IOException when it was lost or
    // cannot be put in place: the download has then failed.
    void Complete();
    bool WriteChunk(const uint8_t* data, size_t length);
    bool WaitForChunkSlot();

    std::string m_SaveFilePath;
    int fd_ = -1;  // m_FileStream
    mutable std::mutex fileMutex_;
    std::atomic<int64_t> m_TotalFileLength{0};
    std::atomic<int64_t> m_DownloadFileLength{0};
    std::string m_TemplateFilePath;
    std::string m_TempalteFileSuffix = kTempSuffix;
    mutable std::mutex md5Mutex_;
    std::string m_MD5Str;
    std::atomic<bool> m_IsDone{false};
    std::atomic<bool> m_Stop{false};
    bool m_InitOk = false;
    std::string m_DownloadUrl;
    std::mutex requestMutex_;
    std::shared_ptr<engine::HttpRequest> m_HttpWebRequest;
    std::atomic<bool> error{false};
    int32_t downloadSpeed = 0;
    std::thread thread;
    int32_t m_InternalTime = 50;
    std::atomic<bool> m_Dispose{false};
    int64_t stopwatchStartNs_ = 0;
    bool stopwatchRunning_ = false;
    bool firstChunk_ = true;
    std::atomic<bool> m_DisposeFile{false};
    std::string downloadFileName;
    std::atomic<bool> threadStarted_{false};
    std::atomic<bool> threadRunning_{false};
    // Hashes the temporary file while the transfer writes it; the transfer thread's.
    std::unique_ptr<Md5Follower> hasher_;
};

// Running thread downloaders by file name. Main thread only. Entries do not keep a downloader alive.
class MultiThreadDownloadMgr {
public:
    using Dict = std::map<std::string, std::weak_ptr<HttpWebRequestDownloader>>;

    // The first registration of a name wins.
    static void Add(const std::string& downloadFileName, const std::shared_ptr<HttpWebRequestDownloader>& downloader);
    static void Remove(const std::string& downloadFileName);
    // True while the named downloader holds its file; stale entries are removed.
    static bool IsExistDownload(const std::string& downloadFileName);
    // Disposes of the named downloader when it has a thread; the entry stays.
    static void ForceDispose(const std::string& downloadFileName);
    static void Clear();
    static Dict& downloadDict();
};

class HttpWebRequestDownloaderUpdate : private DownloadTransfer {
public:
    static constexpr int32_t maxWaitNum = 30;

    HttpWebRequestDownloaderUpdate(const std::vector<std::string>& urls, bool isExistCacheFile, int64_t cacheFileSize,
                                   int32_t downloadSpeed);
    ~HttpWebRequestDownloaderUpdate();
    HttpWebRequestDownloaderUpdate(const HttpWebRequestDownloaderUpdate&) = delete;
    HttpWebRequestDownloaderUpdate& operator=(const HttpWebRequestDownloaderUpdate&) = delete;

    void RegisterDownloadExceptionCallback(std::function<void()> exceptionCallback,
                                           std::function<void(int64_t)> onStartCallback);
    // `file` must be the file-name part of `saveFilePath` (the registry key of both sides). Throws
    // engine::InvalidOperationException when there is no base URL.
    void Download(const std::string& file, bool useTimeStamp, const std::string& saveFilePath, float timeout);
    // One frame; true when the file is complete, the download failed for good, or it was cancelled.
    bool Update() { return driver_.Update(); }
    bool CheckIsExistTryDownloadTimes() const { return retry.HasAttemptsLeft(); }
    float GetDownloadProgress() const;
    std::string GetMD5() const;
    void Stop();
    void RunDownloadOnStartCallback(int64_t size);
    void RunDownloadExceptionCallback();

    std::string error;
    bool isDone = false;
    float progress = 0;
    std::string downloadMD5;

    DownloaderState state() const { return driver_.state(); }
    const std::shared_ptr<HttpWebRequestDownloader>& currentDownloader() const { return downloader; }
    std::vector<std::string> Urls() const { return {retry.urls.begin(), retry.urls.end()}; }

private:
    bool StartAttempt(const std::string& url) override;
    float AttemptProgress() const override { return GetDownloadProgress(); }
    bool AttemptDone() const override { return downloader && downloader->IsDone(); }
    std::optional<std::string> FinishAttempt() override;
    void AbandonAttempt() override {
        if (downloader) downloader->Stop();
    }
    void OnStall() override { RunDownloadExceptionCallback(); }
    void OnScheduleAttempt() override { waitNumByThread = 0; }

    std::shared_ptr<HttpWebRequestDownloader> downloader;
    std::function<void()> downloadExceptionCallback;
    std::function<void(int64_t)> downloadStartCallback;
    std::string saveFilePath;
    DownloadRetry retry;
    bool isTimeOut = false;
    int32_t downloadSpeed = 0;
    bool isExistCacheFile = false;
    int64_t cacheFileSize = 0;
    std::string downloadFileName;
    int32_t waitNumByThread = 0;
    DownloadDriver driver_;
};

}  // namespace YarvGame::Network
