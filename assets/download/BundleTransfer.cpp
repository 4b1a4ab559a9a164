/*
 * Supplies the two ways a bundle download gets its file: one forwards its calls to the network
 * downloader's per-frame driver, the other stands for a file that is already in place. Both answer
 * through the same interface, so polling, the MD5 check and the commit run alike for either.
 */
#include "assets/download/BundleTransfer.h"

#include "net/http/HttpWebRequestDownloader.h"

namespace YarvGame::AssetBundleModule {
namespace {

class ThreadedTransfer final : public IBundleTransfer {
public:
    ThreadedTransfer(const std::vector<std::string>& urls, bool resume, int64_t size, int32_t speed)
        : driver_(urls, resume, size, speed) {}
    void SetCallbacks(std::function<void()> onException, std::function<void(int64_t)> onStart) override {
        driver_.RegisterDownloadExceptionCallback(std::move(onException), std::move(onStart));
    }
    void Start(const std::string& file, const std::string& savePath, float timeout) override {
        driver_.Download(file, false, savePath, timeout);
    }
    bool Update() override { return driver_.Update(); }
    std::string Error() const override { return driver_.error; }
    std::string MD5() const override { return driver_.downloadMD5; }
    float Progress() const override { return driver_.GetDownloadProgress(); }
    bool HasAttemptsLeft() const override { return driver_.CheckIsExistTryDownloadTimes(); }
    void Stop() override { driver_.Stop(); }

private:
    Network::HttpWebRequestDownloaderUpdate driver_;
};

// Is done on the first Update with no error, so the download goes straight on to OnFinish, which
// compares the MD5 given here with the list's and commits it.
class FinishedTransfer final : public IBundleTransfer {
public:
    explicit FinishedTransfer(std::string md5) : md5_(std::move(md5)) {}
    void SetCallbacks(std::function<void()>, std::function<void(int64_t)>) override {}
    void Start(const std::string&, const std::string&, float) override {}
    bool Update() override { return true; }
    std::string Error() const override { return {}; }
    std::string MD5() const override { return md5_; }
    float Progress() const override { return 1.f; }
    // Asked only after an error, which this transfer does not report.
    bool HasAttemptsLeft() const override { return true; }
    void Stop() override {}

private:
    std::string md5_;
};

}  // namespace

std::unique_ptr<IBundleTransfer> MakeFinishedTransfer(const std::string& md5) {
    return std::make_unique<FinishedTransfer>(md5);
}

// The suffix comes from the downloader itself, so the test for an unfinished file looks at the
// very name the transfer writes.
std::string PartialFilePath(const std::string& savePath) {
    return savePath + Network::HttpWebRequestDownloader::kTempSuffix;
}

std::unique_ptr<IBundleTransfer> MakeThreadedTransfer(const std::vector<std::string>& urls, bool resume, int64_t size,
                                                      int32_t downloadSpeed) {
    return std::make_unique<ThreadedTransfer>(urls, resume, size, downloadSpeed);
}

}  // namespace YarvGame::AssetBundleModule
