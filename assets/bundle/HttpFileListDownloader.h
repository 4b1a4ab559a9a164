#pragma once
// The update machine's downloader: the per-frame HTTP downloader over the list of server folders.

#include <memory>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleFileManager.h"

namespace YarvGame::Network {
class HttpDownloaderUpdate;
}

namespace YarvGame::AssetBundleModule {

class HttpFileListDownloader : public IFileListDownloader {
public:
    explicit HttpFileListDownloader(const std::vector<std::string>& urls);
    ~HttpFileListDownloader() override;
    void Download(const std::string& file, bool useTimeStamp, float timeoutSeconds) override;
    bool Update() override;
    std::string error() const override;
    std::vector<uint8_t> bytes() const override;
    void Stop() override;

private:
    std::unique_ptr<Network::HttpDownloaderUpdate> downloader_;
};

}  // namespace YarvGame::AssetBundleModule
