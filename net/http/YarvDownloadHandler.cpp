/*
 * Downloads one URL into a file from the per-frame loop, with no thread of its own. A handler
 * writes the arriving bytes to a temporary file beside the target, then hashes it and moves it
 * into place. The updater creates one request and one handler per attempt and leaves the choice of
 * URL, retries and stalls to the shared driver, which calls back into StartAttempt and
 * FinishAttempt. The handler is reached through the request, so whatever is wanted from it must be
 * read before the request is reset.
 */
#include "net/http/YarvDownloadHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "net/http/FileHash.h"

namespace YarvGame::Network {

using engine::Log;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- YarvDownloadHandler

YarvDownloadHandler::YarvDownloadHandler(const std::string& filePath) { Init(filePath); }

// A negative size is clamped to 0, since -1 cast to size_t would ask for an enormous buffer.
YarvDownloadHandler::YarvDownloadHandler(const std::string& filePath, int32_t downloadSize)
    : engine::DownloadHandlerScript(size_t(std::max(downloadSize, 0))) {
    Init(filePath);
}

YarvDownloadHandler::~YarvDownloadHandler() { Release(); }

void YarvDownloadHandler::Init(const std::string& filePath) {
    // Closes the descriptor of an earlier Init, so a handler can be pointed at another file
    // without leaking it.
    Release();
    m_IsDone = false;
    m_TotalFileLength = 0;
    m_DownloadFileLength = 0;
    m_SaveFilePath = filePath;
    std::replace(m_SaveFilePath.begin(), m_SaveFilePath.end(), '\\', '/');
    m_TemplateFilePath = m_SaveFilePath + m_TempalteFileSuffix;
    ::unlink(m_TemplateFilePath.c_str());
    std::error_code ec;
    // The error code is not examined: if the folder is missing, the open below fails and is
    // logged.
    fs::create_directories(fs::path(m_TemplateFilePath).parent_path(), ec);
    fd_ = ::open(m_TemplateFilePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Log::Error("[YarvDownloadHandler] cannot create " + m_TemplateFilePath + ": " + std::strerror(errno));
}

bool YarvDownloadHandler::ReceiveData(const uint8_t* data, size_t dataLength) {
    // The length must have been announced first: with a total of 0, the first chunk is refused
    // before anything is written.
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
        // write may take only part of the data: if 1000 of 4096 bytes go in, the next round starts
        // at offset 1000 with 3096 left. An interrupted call is repeated.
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
    // Clamped because a larger value would turn negative in int64_t, and ReceiveData would treat
    // it as no length.
    m_TotalFileLength = int64_t(std::min<uint64_t>(contentLength, uint64_t(INT64_MAX)));
}

void YarvDownloadHandler::CompleteContent() {
    struct stat st {};
    // Checked by path, because an open descriptor stays readable after its name is gone, while the
    // move needs the name.
    if (::stat(m_TemplateFilePath.c_str(), &st) != 0) {
        Log::Error(m_TemplateFilePath + "临时文件丢失，下载失败");
        throw engine::FileNotFoundException(m_TemplateFilePath + " is missing");
    }
    // Must precede Release: the hash is read through the open descriptor and comes back empty once
    // that is closed.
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

// Can be called repeatedly: the -1 stops a second close from hitting a number the system has since
// given to another file.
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

namespace {

// Nothing is logged when a base URL is taken up but every attempt's pause is, the first included; an HTTP or
// network error is retried on the same base URL like a stall.
constexpr DownloadWording kFileWording{.stallPrefix = "[HttpDownloaderFileUpdate]",
                                       .retryLine = DownloadWording::RetryLine::Every,
                                       .clearErrorPerAttempt = true,
                                       .retryErrorsOnSameUrl = true};

}  // namespace

HttpDownloaderFileUpdate::HttpDownloaderFileUpdate(const std::vector<std::string>& urlList)
    : retry(urlList), driver_(retry, {error, isDone, progress, isTimeOut}, kFileWording, *this) {}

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
    driver_.Download(file, useTimeStamp, timeout);
}

// Returns true at once, unlike the threaded downloader, which may return false while an older
// thread holds the file.
bool HttpDownloaderFileUpdate::StartAttempt(const std::string& url) {
    uwr = engine::WebRequest::Get(url);
    // A new handler empties the temporary file: there is no resume.
    uwr->SetDownloadHandler(std::make_shared<YarvDownloadHandler>(saveFilePath));
    operation = uwr->SendWebRequest();
    return true;
}

std::optional<std::string> HttpDownloaderFileUpdate::FinishAttempt() {
    std::optional<std::string> failure;
    if (uwr->hasError()) {
        // The text is copied out here because EndAttempt drops the request.
        failure = uwr->error();
        Log::Error("HttpDownloader error: " + *failure);
    } else {
        responseCode = uwr->responseCode();
    }
    EndAttempt();
    return failure;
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
    // GetMD5 goes through the request, so the hash is saved before the reset; afterwards GetMD5
    // returns an empty string.
    downloadMD5 = GetMD5();
    uwr.reset();
    operation.reset();
}

void HttpDownloaderFileUpdate::Stop() {
    // A request that has already finished is left untouched, and the driver is then not cancelled.
    if (uwr && !uwr->isDone()) {
        uwr->Abort();
        uwr->Dispose();
        ReleaseDownloadHandler();
        uwr.reset();
        operation.reset();
        driver_.Cancel();
    }
}

}  // namespace YarvGame::Network
