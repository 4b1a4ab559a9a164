#include "net/http/YarvDownloadHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "net/http/FileHash.h"

namespace YarvGame::Network {

using engine::Log;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- YarvDownloadHandler

YarvDownloadHandler::YarvDownloadHandler(const std::string& filePath) { Init(filePath); }

YarvDownloadHandler::YarvDownloadHandler(const std::string& filePath, int32_t downloadSize)
    : engine::DownloadHandlerScript(size_t(std::max(downloadSize, 0))) {
    Init(filePath);
}

YarvDownloadHandler::~YarvDownloadHandler() { Release(); }

void YarvDownloadHandler::Init(const std::string& filePath) {
    Release();
    m_IsDone = false;
    m_TotalFileLength = 0;
    m_DownloadFileLength = 0;
    m_SaveFilePath = filePath;
    std::replace(m_SaveFilePath.begin(), m_SaveFilePath.end(), '\\', '/');
    m_TemplateFilePath = m_SaveFilePath + m_TempalteFileSuffix;
    ::unlink(m_TemplateFilePath.c_str());
    std::error_code ec;
    fs::create_directories(fs::path(m_TemplateFilePath).parent_path(), ec);
    fd_ = ::open(m_TemplateFilePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Log::Error("[YarvDownloadHandler] cannot create " + m_TemplateFilePath + ": " + std::strerror(errno));
}

bool YarvDownloadHandler::ReceiveData(const uint8_t* data, size_t dataLength) {
    if (m_TotalFileLength <= 0) {
        Log::Error("[YarvDownloadHandler]要下载的文件" + m_SaveFilePath + "长度是0，下载终止");
        return false;
    }
    if (!data || dataLength == 0) {
        Log::Error("[YarvDownloadHandler]下载文件" + m_SaveFilePath + "的过程中，没有获取到下载数据，下载终止");
        return false;
    }
    if (fd_ >= 0) {
        size_t done = 0;
        while (done < dataLength) {
            ssize_t n = ::write(fd_, data + done, dataLength - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // A file that cannot take the bytes must not be finished as if it had.
                Log::Error("[YarvDownloadHandler]" + m_TemplateFilePath + " write failed: " + std::strerror(errno));
                return false;
            }
            done += size_t(n);
        }
    }
    m_DownloadFileLength += int64_t(dataLength);
    return true;
}

void YarvDownloadHandler::ReceiveContentLengthHeader(uint64_t contentLength) {
    m_TotalFileLength = int64_t(std::min<uint64_t>(contentLength, uint64_t(INT64_MAX)));
}

void YarvDownloadHandler::CompleteContent() {
    struct stat st {};
    if (::stat(m_TemplateFilePath.c_str(), &st) != 0) {
        Log::Error(m_TemplateFilePath + "临时文件丢失，下载失败");
        throw engine::FileNotFoundException(m_TemplateFilePath + " is missing");
    }
    std::string md5 = GenerateMD5();
    Release();
    // Done only once the bytes are at the target: a file that could not be moved there is a failed
    // download. The rename replaces an older file in one step, so a crash leaves the old or the new one.
    engine::Files::DurableMove(m_TemplateFilePath, m_SaveFilePath);
    Dispose();
    m_MD5Str = std::move(md5);
    m_IsDone = true;
}

float YarvDownloadHandler::progress() const {
    if (m_DownloadFileLength > 0 && m_TotalFileLength > 0)
        return float(double(m_DownloadFileLength) / double(m_TotalFileLength));
    return 0.f;
}

void YarvDownloadHandler::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void YarvDownloadHandler::OnFinish() {
    Release();
    Dispose();
}

void YarvDownloadHandler::OnDispose() {}

std::string YarvDownloadHandler::GenerateMD5() {
    if (fd_ < 0) return {};
    return Md5OfOpenFile(fd_);
}

// ---------------------------------------------------------------- HttpDownloaderFileUpdate

HttpDownloaderFileUpdate::HttpDownloaderFileUpdate(const std::vector<std::string>& urlList) : retry(urlList) {}

HttpDownloaderFileUpdate::~HttpDownloaderFileUpdate() {
    if (uwr) {
        uwr->Abort();
        uwr->Dispose();
        ReleaseDownloadHandler();
    }
}

void HttpDownloaderFileUpdate::Download(const std::string& file, bool useTimeStamp, const std::string& path,
                                        float timeout) {
    if (retry.urls.empty()) throw engine::InvalidOperationException("Queue empty.");
    saveFilePath = path;
    retry.timeOut = timeout;
    retry.urlIndex = 0;
    downloadFile = DownloadFile(file, useTimeStamp);
    started_ = true;
    TryDownload();
}

void HttpDownloaderFileUpdate::TryDownload() {
    error.clear();
    retry.BeginUrl();
    isTimeOut = false;
    progress = 0;
    downloadFileUrl = downloadFile.GetFullUrl(retry.urls.front());
    StartTryNewDownload();
}

bool HttpDownloaderFileUpdate::StartTryNewDownload() {
    isDone = false;
    if (!retry.HasAttemptsLeft()) return false;
    error.clear();
    progress = 0;
    isTimeOut = false;
    const int32_t attempt = retry.trydownloadTimes;
    uint64_t pause = 0;
    retry.NextAttempt(pause);
    Log::Warning(fmt::format("开始重试:trydownloadTimes={0},waitTimeout={1},{2}", attempt, pause, downloadFileUrl));
    nowState = DownloaderState::Wait;
    return true;
}

bool HttpDownloaderFileUpdate::DownloadByNextUrl() {
    if (!retry.NextUrl()) return false;
    TryDownload();
    return true;
}

YarvDownloadHandler* HttpDownloaderFileUpdate::handler() const {
    return uwr ? dynamic_cast<YarvDownloadHandler*>(uwr->downloadHandler()) : nullptr;
}

float HttpDownloaderFileUpdate::GetDownloadProgress() const {
    auto* h = handler();
    return h ? h->progress() : 0.f;
}

std::string HttpDownloaderFileUpdate::GetMD5() const {
    auto* h = handler();
    return h ? h->md5() : std::string();
}

void HttpDownloaderFileUpdate::ReleaseDownloadHandler() {
    if (auto* h = handler()) h->Release();
}

void HttpDownloaderFileUpdate::EndAttempt() {
    if (uwr) {
        uwr->Abort();
        uwr->Dispose();
    }
    ReleaseDownloadHandler();
    downloadMD5 = GetMD5();
    uwr.reset();
    operation.reset();
}

bool HttpDownloaderFileUpdate::Update() {
    if (!started_) {
        error = kNotStarted;
        return true;
    }
    switch (nowState) {
        case DownloaderState::Cancel: error = "Download Cancel"; return true;
        case DownloaderState::Wait: {
            if (retry.Waiting()) return false;
            uwr = engine::WebRequest::Get(downloadFileUrl);
            uwr->SetDownloadHandler(std::make_shared<YarvDownloadHandler>(saveFilePath));
            operation = uwr->SendWebRequest();
            nowState = DownloaderState::Download;
            retry.downloadTimeOut = 0;
            return false;
        }
        case DownloaderState::Download: {
            isDone = false;
            bool result;
            if (retry.Stalled(GetDownloadProgress(), progress)) {
                isTimeOut = true;
                Log::Warning(
                    fmt::format("[HttpDownloaderFileUpdate]{},error:HttpDownloader timeout,retry:{},TimeOut:{}",
                                downloadFileUrl, retry.trydownloadTimes, retry.timeOut));
                EndAttempt();
                result = !StartTryNewDownload() && !DownloadByNextUrl();
                if (result) error = "HttpDownloader timeout";
                isDone = result;
                return result;
            }
            if (!operation || !operation->isDone()) return false;
            if (!uwr->hasError()) {
                responseCode = uwr->responseCode();
                result = true;
                isDone = result;
                EndAttempt();
                return result;
            }
            error = uwr->error();
            Log::Error("HttpDownloader error: " + error);
            EndAttempt();
            result = !StartTryNewDownload() && !DownloadByNextUrl();
            isDone = result;
            return result;
        }
    }
    return true;
}

void HttpDownloaderFileUpdate::Stop() {
    if (uwr && !uwr->isDone()) {
        uwr->Abort();
        uwr->Dispose();
        ReleaseDownloadHandler();
        uwr.reset();
        operation.reset();
        nowState = DownloaderState::Cancel;
    }
}

}  // namespace YarvGame::Network
