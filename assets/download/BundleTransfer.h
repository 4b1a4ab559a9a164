#pragma once
// What a bundle download needs of one resumable file transfer over the server folders. The default is the
// threaded resumable downloader driven per frame; tests install others.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace YarvGame::AssetBundleModule {

class IBundleTransfer {
public:
    virtual ~IBundleTransfer() = default;
    // onException: the transfer was interrupted or timed out; onStart: bytes already in the partial file.
    virtual void SetCallbacks(std::function<void()> onException, std::function<void(int64_t)> onStart) = 0;
    // `file` is appended to each server folder; the finished file is moved to `savePath`.
    virtual void Start(const std::string& file, const std::string& savePath, float timeoutSeconds) = 0;
    // One frame; true once the file is complete, the transfer failed for good or was cancelled.
    virtual bool Update() = 0;
    virtual std::string Error() const = 0;  // empty after success
    virtual std::string MD5() const = 0;    // of the finished file
    virtual float Progress() const = 0;     // 0..1
    virtual bool HasAttemptsLeft() const = 0;
    virtual void Stop() = 0;
};

// (server folders, resume allowed, recorded full size, speed limit in bytes per second, 0 = none)
using BundleTransferFactory = std::function<std::unique_ptr<IBundleTransfer>(
    const std::vector<std::string>& urls, bool resume, int64_t size, int32_t downloadSpeed)>;

std::unique_ptr<IBundleTransfer> MakeThreadedTransfer(const std::vector<std::string>& urls, bool resume, int64_t size,
                                                      int32_t downloadSpeed);

// A transfer with nothing left to fetch: the file already lies at its target with this MD5.
std::unique_ptr<IBundleTransfer> MakeFinishedTransfer(const std::string& md5);

// The partial file a threaded transfer keeps beside its target until the last byte is in.
std::string PartialFilePath(const std::string& savePath);

}  // namespace YarvGame::AssetBundleModule
