#pragma once
// A file download through the engine's web request, without a thread of its own and without resume:
// YarvDownloadHandler streams the body into "<target>.temp" and, when the content is complete, hashes it
// and moves it into place; HttpDownloaderFileUpdate runs it over a list of base URLs with the retry table
// and stall time-out of the per-frame downloaders. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/web/WebRequest.h"
#include "net/http/DownloadDriver.h"
#include "net/http/DownloadFile.h"

namespace YarvGame::Network {

class YarvDownloadHandler : public engine::DownloadHandlerScript {
public:
    explicit YarvDownloadHandler(const std::string& filePath);
    YarvDownloadHandler(const std::string& filePath, int32_t downloadSize);
    ~YarvDownloadHandler() override;

    // Clears the state, sets the paths and starts the temporary file anew.
    void Init(const std::string& filePath);

    float progress() const;
    const std::string& md5() const { return m_MD5Str; }
    bool IsDone() const { return m_IsDone; }
    // Closes the temporary file.
    void Release();
    // Release(), then disposes of the handler.
    void OnFinish();
    std::string GenerateMD5();

    const std::string& SaveFilePath() const { return m_SaveFilePath; }
    const std::string& TemplateFilePath() const { return m_TemplateFilePath; }

protected:
    bool ReceiveData(const uint8_t* data, size_t dataLength) override;
    void ReceiveContentLengthHeader(uint64_t contentLength) override;
    void CompleteContent() override;
    void OnDispose() override;

private:
    std::string m_SaveFilePath;
    int fd_ = -1;  // m_FileStream
    int64_t m_TotalFileLength = 0;
    int64_t m_DownloadFileLength = 0;
    std::string m_TemplateFilePath;
    std::string m_TempalteFileSuffix = ".temp";
    std::string m_MD5Str;
    bool m_IsDone = false;
};

class HttpDownloaderFileUpdate : private DownloadTransfer {
public:
    explicit HttpDownloaderFileUpdate(const std::vector<std::string>& urls);
    ~HttpDownloaderFileUpdate();
    HttpDownloaderFileUpdate(const HttpDownloaderFileUpdate&) = delete;
    HttpDownloaderFileUpdate& operator=(const HttpDownloaderFileUpdate&) = delete;

    // Throws engine::InvalidOperationException when there is no base URL.
    void Download(const std::string& file, bool useTimeStamp, const std::string& saveFilePath, float timeout);
    // One frame; true when finished, failed for good or cancelled. An empty `error` then means the file
    // is at the save path and downloadMD5 is its MD5.
    bool Update() { return driver_.Update(); }
    void Stop();
    bool CheckIsExistTryDownloadTimes() const { return retry.HasAttemptsLeft(); }
    float GetDownloadProgress() const;
    std::string GetMD5() const;
    void ReleaseDownloadHandler();

    std::string error;
    bool isDone = false;
    float progress = 0;
    int64_t responseCode = 0;
    std::string downloadMD5;

    DownloaderState state() const { return driver_.state(); }

private:
    bool StartAttempt(const std::string& url) override;
    float AttemptProgress() const override { return GetDownloadProgress(); }
    bool AttemptDone() const override { return operation && operation->isDone(); }
    std::optional<std::string> FinishAttempt() override;
    void AbandonAttempt() override { EndAttempt(); }
    YarvDownloadHandler* handler() const;
    void EndAttempt();

    std::shared_ptr<engine::WebRequest> uwr;
    std::shared_ptr<engine::WebRequestAsyncOperation> operation;
    std::string saveFilePath;
    DownloadRetry retry;
    bool isTimeOut = false;
    DownloadDriver driver_;
};

}  // namespace YarvGame::Network
