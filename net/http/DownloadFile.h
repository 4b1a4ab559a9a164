#pragma once
// What the per-frame and threaded downloaders share: the file to fetch with its optional cache-busting
// stamp, the downloader state, the retry pauses and the network clock they measure pauses on.

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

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

}  // namespace YarvGame::Network
