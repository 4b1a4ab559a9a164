#pragma once
// Per-frame HTTP downloads of small files over a list of equivalent base URLs, body kept in memory.
// HttpDownloader.Download is a routine the caller runs and waits for; HttpDownloaderUpdate is driven by hand:
// Download(), then Update() once per frame until it returns true; an empty `error` then means `bytes` holds the body.
// Each base URL gets up to five attempts after the pauses of the retry table; an attempt whose progress has not grown
// for `TimeOut` seconds of scaled frame time is abandoned. The queue of base URLs is rotated on failures and keeps its
// order between downloads, so the next download starts with the base URL that worked last. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "net/http/DownloadDriver.h"
#include "net/http/DownloadFile.h"

namespace engine {
class WebRequest;
class WebRequestAsyncOperation;
}  // namespace engine

namespace YarvGame::Network {

class HttpDownloader {
public:
    // `urls` must not be empty.
    explicit HttpDownloader(const std::vector<std::string>& urls);
    virtual ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // The routine form: run it on a scene component and read `error` and `bytes` when it ends. `file`
    // is appended to each base URL as is; `timeout` is the stall limit in seconds. The downloader must
    // outlive the routine; stopping the routine aborts its request.
    engine::Routine Download(std::string file, float timeout);

    std::vector<uint8_t> bytes;  // body of the last successful response
    std::string error;           // empty while running and after success
    bool isDone = false;
    float progress = 0;  // highest progress seen in the current attempt
    int64_t responseCode = 0;

    // The base URLs in their current order (head first).
    std::vector<std::string> Urls() const { return {retry.urls.begin(), retry.urls.end()}; }

    // A body longer than `limit` bytes fails its attempt like a broken transfer (the next base URL is tried)
    // and is never held whole; 0, the default, for no limit.
    void SetMaxBytes(size_t limit) { maxBytes_ = limit; }

protected:
    DownloadRetry retry;
    bool isTimeOut = false;
    size_t maxBytes_ = 0;
};

class HttpDownloaderUpdate : public HttpDownloader, private DownloadTransfer {
public:
    explicit HttpDownloaderUpdate(const std::vector<std::string>& urls);
    ~HttpDownloaderUpdate() override;

    // Starts a download; its first request goes out at the next Update. Throws
    // engine::InvalidOperationException when there is no base URL.
    void Download(const std::string& file, bool useTimeStamp, float timeout);
    // One frame; true once the download has finished, failed for good or been cancelled.
    bool Update() { return driver_.Update(); }
    // Cancels the attempt in flight; the next Update returns true with "Download Cancel". Does nothing
    // between attempts or after the end.
    void Stop();

    DownloaderState state() const { return driver_.state(); }
    const std::string& currentUrl() const { return driver_.url(); }

private:
    bool StartAttempt(const std::string& url) override;
    float AttemptProgress() const override;
    bool AttemptDone() const override;
    std::optional<std::string> FinishAttempt() override;
    void AbandonAttempt() override { ReleaseRequest(); }
    void ReleaseRequest();

    std::shared_ptr<engine::WebRequest> uwr;
    std::shared_ptr<engine::WebRequestAsyncOperation> operation;
    DownloadDriver driver_;
};

}  // namespace YarvGame::Network
