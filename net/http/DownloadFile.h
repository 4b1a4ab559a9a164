#pragma once
// What the per-frame and threaded downloaders share: the file to fetch with its optional cache-busting
// stamp, the downloader state, the retry pauses and the network clock they measure pauses on.

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

namespace YarvGame::Network {

enum class DownloaderState : int32_t {
    Wait = 0,      // the pause before an attempt is running out
    Download = 1,  // a request is in flight
    Cancel = 2,    // stopped by the caller
};

// Pauses in seconds before attempts 1..5 on one base URL; its length is the number of attempts.
using RetryTable = std::array<uint64_t, 5>;
inline constexpr RetryTable kRetryTable = {0, 1, 2, 4, 8};

// The error of a per-frame driver whose Update runs before any Download: it has nothing to report as
// finished.
inline constexpr const char* kNotStarted = "Download not started";

class DownloadFile {
public:
    DownloadFile() = default;
    DownloadFile(std::string file, bool useTimeStamp) : fileName(std::move(file)), useTimeStamp(useTimeStamp) {}

    // baseUrl + fileName, then "?v=" + the local time as "yyyyMMddHHmmss" when useTimeStamp is set.
    std::string GetFullUrl(const std::string& baseUrl) const;
    // "yyyyMMddHHmmss" (24-hour clock): distinct for every second, so caches never answer an old copy.
    static std::string TimeStamp(const std::tm& localTime);

    std::string fileName;
    bool useTimeStamp = false;
};

// The network clock (NetworkHelper::GetTickCount): every pause of the downloaders is measured on it.
uint64_t NetworkNow();

// Every downloader over a list of equivalent base URLs moves to the next one the same way: the list
// turns so that the next base URL is in front, and the position counts how many were tried. False, with
// the position back at 0, once every base URL has had its turn.
bool RotateToNextBaseUrl(std::deque<std::string>& urls, int32_t& urlIndex);

// The state machine the per-frame drivers share: the queue of base URLs and how far it has turned, the
// attempts on the current base URL after the pauses of the retry table, and the stall time-out of the
// attempt in flight. The driver owns one, says when an attempt starts and ends, and logs in its own words.
class DownloadRetry {
public:
    explicit DownloadRetry(const std::vector<std::string>& baseUrls) : urls(baseUrls.begin(), baseUrls.end()) {}

    // A base URL is taken up: its attempts count from the first and the stall clock is at zero.
    void BeginUrl() {
        trydownloadTimes = 0;
        downloadTimeOut = 0;
    }
    // Schedules the next attempt on the current base URL after its pause (in seconds, given back in
    // `pause`); false once the retry table is used up.
    bool NextAttempt(uint64_t& pause) {
        if (!HasAttemptsLeft()) return false;
        pause = trydownloadTime[size_t(trydownloadTimes)];
        waitTimeout = pause * 1000;
        ++trydownloadTimes;
        lastTime = NetworkNow();
        return true;
    }
    bool HasAttemptsLeft() const { return trydownloadTimes < int32_t(trydownloadTime.size()); }
    // The pause before the scheduled attempt is still running.
    bool Waiting() const { return NetworkNow() < lastTime + waitTimeout; }
    // One frame of the attempt in flight at progress `p`; `progress` keeps the highest seen. True when the
    // progress has not grown for longer than `timeOut` seconds of scaled frame time.
    bool Stalled(float p, float& progress);
    // Turns the queue to the next base URL; false, back at the first position, when each had its turn.
    bool NextUrl() { return RotateToNextBaseUrl(urls, urlIndex); }

    std::deque<std::string> urls;
    int32_t urlIndex = 0;
    uint64_t lastTime = 0;
    uint64_t waitTimeout = 0;
    int32_t trydownloadTimes = 0;
    RetryTable trydownloadTime = kRetryTable;
    float downloadTimeOut = 0;
    float timeOut = 10;
};

}  // namespace YarvGame::Network
