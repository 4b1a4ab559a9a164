#pragma once
// The per-frame state machine of the three download drivers (the in-memory one, the threaded file one and the
// web-request file one): the start on a base URL, the attempts after the retry table's pauses, the stall
// time-out, the move to the next base URL and the cancel. What an attempt moves and where it goes is the
// driver's transfer; what the drivers were written to say and where they differ (log texts, whether an error is
// retried on the same base URL, how a spent retry table is left) is their wording. Main thread only.

#include <optional>
#include <string>

#include "net/http/DownloadFile.h"

namespace YarvGame::Network {

// One attempt's transfer, as a driver makes it.
class DownloadTransfer {
public:
    virtual ~DownloadTransfer() = default;
    // The pause before the attempt has run out: send it to `url`. False to stay waiting a frame longer (the
    // threaded driver waits for an earlier thread to let go of the file).
    virtual bool StartAttempt(const std::string& url) = 0;
    virtual float AttemptProgress() const = 0;
    virtual bool AttemptDone() const = 0;
    // The attempt is done: take what it brought and let it go. Nothing on success, else the error text.
    virtual std::optional<std::string> FinishAttempt() = 0;
    // The attempt stalled: let it go.
    virtual void AbandonAttempt() = 0;
    // Before the stall is logged (the threaded driver tells its caller first).
    virtual void OnStall() {}
    // Every time an attempt is scheduled, also when none is left.
    virtual void OnScheduleAttempt() {}
};

struct DownloadWording {
    enum class RetryLine { None, AfterFirst, Every };
    // Logged with the full URL when a base URL is taken up; nullptr for no line.
    const char* startLine = nullptr;
    // Put before the URL of the stall warning.
    const char* stallPrefix = "";
    RetryLine retryLine = RetryLine::None;
    // A spent retry table starts over at 0 (else it stays spent, which its caller reads as "failed").
    bool resetSpentAttempts = false;
    // Each new attempt clears the previous attempt's error.
    bool clearErrorPerAttempt = false;
    // An HTTP or network error is retried on the same base URL before the next one.
    bool retryErrorsOnSameUrl = false;
    // An attempt that no pause holds back is sent in the call that schedules it, so that a near server has
    // answered by the next Update instead of the one after (else it goes out at the next Update).
    bool sendWhenDue = false;
};

// The public results the drivers report, which live on the drivers themselves.
struct DownloadResults {
    std::string& error;
    bool& isDone;
    float& progress;
    bool& isTimeOut;
};

class DownloadDriver {
public:
    DownloadDriver(DownloadRetry& retry, DownloadResults results, const DownloadWording& wording,
                   DownloadTransfer& transfer)
        : retry_(retry), results_(results), wording_(wording), transfer_(transfer) {}
    DownloadDriver(const DownloadDriver&) = delete;
    DownloadDriver& operator=(const DownloadDriver&) = delete;

    // Starts a download on the base URL at the head of the queue. Throws engine::InvalidOperationException
    // when there is no base URL.
    void Download(const std::string& file, bool useTimeStamp, float timeout);
    // One frame; true once the download has finished, failed for good or been cancelled.
    bool Update();
    // The next Update returns true with "Download Cancel".
    void Cancel() { state_ = DownloaderState::Cancel; }

    DownloaderState state() const { return state_; }
    const std::string& url() const { return url_; }

private:
    void TryDownload();
    bool StartTryNewDownload();
    bool DownloadByNextUrl();
    // Sends the scheduled attempt once its pause has run out.
    void SendWhenDue();
    // Another attempt on this base URL, else the next base URL; true when neither is left.
    bool Exhausted() { return !StartTryNewDownload() && !DownloadByNextUrl(); }

    DownloadRetry& retry_;
    DownloadResults results_;
    const DownloadWording& wording_;
    DownloadTransfer& transfer_;
    DownloadFile file_;
    std::string url_;
    DownloaderState state_ = DownloaderState::Wait;
    bool started_ = false;
};

}  // namespace YarvGame::Network
