/*
 * Forwards the file-list downloader interface to one owned HTTP downloader, so state, error text
 * and bytes are read from it at each call.
 */
#include "assets/bundle/HttpFileListDownloader.h"

#include "net/http/HttpDownloader.h"

namespace YarvGame::AssetBundleModule {

HttpFileListDownloader::HttpFileListDownloader(const std::vector<std::string>& urls)
    : downloader_(std::make_unique<Network::HttpDownloaderUpdate>(urls)) {}

// Defined here because the header only forward-declares the held type, and unique_ptr needs it
// complete to delete it.
HttpFileListDownloader::~HttpFileListDownloader() = default;

void HttpFileListDownloader::Download(const std::string& file, bool useTimeStamp, float timeoutSeconds) {
    downloader_->Download(file, useTimeStamp, timeoutSeconds);
}

bool HttpFileListDownloader::Update() { return downloader_->Update(); }
std::string HttpFileListDownloader::error() const { return downloader_->error; }
std::vector<uint8_t> HttpFileListDownloader::bytes() const { return downloader_->bytes; }
void HttpFileListDownloader::Stop() { downloader_->Stop(); }

}  // namespace YarvGame::AssetBundleModule
