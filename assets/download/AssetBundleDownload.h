#pragma once
// One bundle's download: a resumable transfer from the server folders into the download folder, accepted
// only when the finished file's MD5 equals the server list's. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/download/BundleTransfer.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::AssetBundleModule {

class AssetBundleDownload {
public:
    // The transfer factory; empty: the threaded resumable downloader (tests install others).
    static inline engine::Slot<BundleTransferFactory> TransferFactory{"AssetBundleDownload.TransferFactory", "tests",
                                                                      engine::SlotUse::Override};

    AssetBundleDownload(const std::string& sAssetBundleName, AssetBundleDefine::DownloadCallBack kCallBack,
                        AssetBundleDefine::AssetBundleLoadCallBack kLoadCallBack, int32_t downloadSpeed);
    ~AssetBundleDownload();
    AssetBundleDownload(const AssetBundleDownload&) = delete;
    AssetBundleDownload& operator=(const AssetBundleDownload&) = delete;

    // Advances the transfer; true once it has finished (successfully or not).
    bool IsDone();
    // Accepts the finished file: true when its MD5 matched and the record was committed.
    bool OnFinish();
    void Retry();
    void Stop();
    void Clear();
    float GetProgress() const;
    // Commits run on the main thread, so there is never a save thread to wait for.
    std::thread* GetWriteThread() { return nullptr; }

    void AddCallBack(AssetBundleDefine::DownloadCallBack kCallBack,
                     AssetBundleDefine::AssetBundleLoadCallBack kLoadCallBack);
    void AddDownloadCallBack(AssetBundleDefine::DownloadCallBack kCallBack) { m_kCallBack += kCallBack; }
    void AddLoadCallBack(AssetBundleDefine::AssetBundleLoadCallBack kLoadCallBack) { m_kLoadCallBack += kLoadCallBack; }

    std::string name;
    std::vector<std::string> urls;
    std::string saveFilePath;
    int32_t downloadSpeed = 0;
    std::unique_ptr<IBundleTransfer> m_download;
    int32_t m_iRetryCount = 0;
    bool isError = false;
    // The finished file was refused for its MD5; a retry fetches it anew.
    bool md5Refused = false;
    AssetBundleDefine::DownloadCallBack m_kCallBack;
    AssetBundleDefine::AssetBundleLoadCallBack m_kLoadCallBack;
    // The time-out handed to the current transfer (seconds).
    float currentTimeout = 0;

private:
    void NewTransfer(float timeout);
    bool TakeFinishedFile();

    // A new resume record waits to be written before the transfer's first poll starts its thread.
    bool recordToSave_ = false;
};

}  // namespace YarvGame::AssetBundleModule
