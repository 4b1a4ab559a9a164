/*
 * Drives a download with retries as a state machine that its caller polls through Update. Download
 * needs a filled URL list and schedules the first attempt, which leaves the driver in Wait;
 * SendWhenDue moves it to Download once the pause is over and the transfer has started. Update
 * then watches for a stall, a failure or completion. Switches in wording_ choose how errors are
 * retried and logged.
 */
#include "net/http/DownloadDriver.h"

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

namespace YarvGame::Network {

using engine::Log;

void DownloadDriver::Download(const std::string& file, bool useTimeStamp, float timeout) {
    // Thrown before any field changes, so an empty list leaves the driver as it was.
    if (retry_.urls.empty()) throw engine::InvalidOperationException("Queue empty.");
    retry_.timeOut = timeout;
    retry_.urlIndex = 0;
    file_ = DownloadFile(file, useTimeStamp);
    started_ = true;
    TryDownload();
}

void DownloadDriver::TryDownload() {
    results_.error.clear();
    retry_.BeginUrl();
    results_.isTimeOut = false;
    results_.progress = 0;
    // The stamp is taken anew for each base URL.
    url_ = file_.GetFullUrl(retry_.urls.front());
    if (wording_.startLine) Log::Info(wording_.startLine + url_);
    // With sendWhenDue, an attempt that needs no pause starts in this call instead of at the next
    // Update.
    if (StartTryNewDownload() && wording_.sendWhenDue) SendWhenDue();
}

void DownloadDriver::SendWhenDue() {
    if (state_ != DownloaderState::Wait || retry_.Waiting()) return;
    // A refused start leaves the state at Wait, so the next Update tries again.
    if (!transfer_.StartAttempt(url_)) return;
    state_ = DownloaderState::Download;
    retry_.downloadTimeOut = 0;
    results_.isTimeOut = false;
}

bool DownloadDriver::StartTryNewDownload() {
    results_.isDone = false;
    transfer_.OnScheduleAttempt();
    if (!retry_.HasAttemptsLeft()) {
        if (wording_.resetSpentAttempts) retry_.trydownloadTimes = 0;
        return false;
    }
    if (wording_.clearErrorPerAttempt) results_.error.clear();
    results_.progress = 0;
    results_.isTimeOut = false;
    // Read before NextAttempt so that the log shows the number this attempt began with; under
    // AfterFirst, attempt 0 logs nothing and attempt 1 does.
    const int32_t attempt = retry_.trydownloadTimes;
    uint64_t pause = 0;
    retry_.NextAttempt(pause);
    using RetryLine = DownloadWording::RetryLine;
    if (wording_.retryLine == RetryLine::Every || (wording_.retryLine == RetryLine::AfterFirst && attempt > 0))
        Log::Warning(fmt::format("开始重试:trydownloadTimes={0},waitTimeout={1},{2}", attempt, pause, url_));
    state_ = DownloaderState::Wait;
    return true;
}

bool DownloadDriver::DownloadByNextUrl() {
    if (!retry_.NextUrl()) return false;
    TryDownload();
    return true;
}

// Returns true when polling can stop, which covers failure and cancellation as well as success.
bool DownloadDriver::Update() {
    if (!started_) {
        results_.error = kNotStarted;
        return true;
    }
    switch (state_) {
        case DownloaderState::Cancel: results_.error = "Download Cancel"; return true;
        case DownloaderState::Wait: SendWhenDue(); return false;
        case DownloaderState::Download: {
            results_.isDone = false;
            // The stall check comes before AttemptDone, so a stall wins when both hold in the same
            // poll.
            if (retry_.Stalled(transfer_.AttemptProgress(), results_.progress)) {
                results_.isTimeOut = true;
                transfer_.OnStall();
                Log::Warning(fmt::format("{}{},error:HttpDownloader timeout,retry:{},TimeOut:{}", wording_.stallPrefix,
                                         url_, retry_.trydownloadTimes, retry_.timeOut));
                transfer_.AbandonAttempt();
                const bool result = Exhausted();
                if (result) results_.error = "HttpDownloader timeout";
                results_.isDone = result;
                return result;
            }
            if (!transfer_.AttemptDone()) return false;
            std::optional<std::string> failure = transfer_.FinishAttempt();
            if (!failure) {
                results_.isDone = true;
                return true;
            }
            // Stored before moving on: TryDownload clears it for the next URL, and with no URL
            // left it remains as the final error.
            results_.error = std::move(*failure);
            const bool result = wording_.retryErrorsOnSameUrl ? Exhausted() : !DownloadByNextUrl();
            results_.isDone = result;
            return result;
        }
    }
    return true;
}

}  // namespace YarvGame::Network
