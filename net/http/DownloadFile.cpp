/*
 * Builds full download URLs and keeps the stall and base-URL bookkeeping by which the downloaders
 * decide to wait, give up an attempt or move on.
 */
#include "net/http/DownloadFile.h"

#include <fmt/format.h>

#include "engine/time/Time.h"
#include "net/tcp/NetworkHelper.h"

namespace YarvGame::Network {

std::string DownloadFile::TimeStamp(const std::tm& t) {
    return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                       t.tm_sec);
}

std::string DownloadFile::GetFullUrl(const std::string& baseUrl) const {
    std::string url = baseUrl + fileName;
    if (useTimeStamp) {
        std::time_t seconds = std::time_t(engine::Time::UtcNowMilliseconds() / 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        url += "?v=" + TimeStamp(local);
    }
    return url;
}

uint64_t NetworkNow() { return NetworkHelper::GetTickCount(); }

bool DownloadRetry::Stalled(float p, float& progress) {
    // Only growth past the highest value resets the clock; progress that stands still or falls
    // back adds to the stalled time.
    if (p > progress) {
        progress = p;
        downloadTimeOut = 0;
    } else {
        downloadTimeOut += engine::Time::deltaTime();
    }
    return downloadTimeOut > timeOut;
}

bool RotateToNextBaseUrl(std::deque<std::string>& urls, int32_t& urlIndex) {
    // Three base URLs allow two turns; the third call returns false and leaves the last one tried
    // in front.
    if (urlIndex + 1 >= int32_t(urls.size())) {
        urlIndex = 0;
        return false;
    }
    urls.push_back(urls.front());
    urls.pop_front();
    ++urlIndex;
    return true;
}

}  // namespace YarvGame::Network
