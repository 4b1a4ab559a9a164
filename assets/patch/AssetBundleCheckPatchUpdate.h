#pragma once
// Answers whether the resource server has published a client version other than the local one since the
// client started. A small per-frame machine, ticked last by the module root. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleParts.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::AssetBundleModule {

class AssetBundleCheckPatchUpdate : public IAssetBundleCheckPatchPart {
public:
    enum class DownloadFileStep : int32_t { None = 0, Start = 1, Downloading = 2, End = 3, Stop = 4 };
    enum class DownloadErrorCode : int32_t { None = 0, Exception = 1, Success = 2 };
    using EndCallback = std::function<void(bool hasPatch, int32_t downloadErrorCode)>;

    // The downloader of "client_version"; empty: the per-frame HTTP downloader (tests install others).
    static inline engine::Slot<FileListDownloaderFactory> DownloaderFactory{
        "AssetBundleCheckPatchUpdate.DownloaderFactory", "tests", engine::SlotUse::Override};

    // The checker of the module root, or null when the root has another (or none).
    static AssetBundleCheckPatchUpdate* Get();

    void CheckIsExistPatchUpdate(EndCallback callback);
    void OnUpdate() override;
    void Stop() override;
    void StartStep() { nowState = DownloadFileStep::Start; }
    void ReStartStep() { nowState = DownloadFileStep::Start; }
    void NextStep() { nowState = static_cast<DownloadFileStep>(static_cast<int32_t>(nowState) + 1); }
    void StopStep();
    void ForceStopDownload();
    void OnDownloadSuccess(bool isSuccess, DownloadErrorCode downloadErrorCode);
    void OnDownloadException(DownloadErrorCode downloadErrorCode);

    std::string clientVersionStr;
    std::unique_ptr<IFileListDownloader> downloader;
    DownloadFileStep nowState = DownloadFileStep::None;
    EndCallback endCallback;

private:
    void StepOnce();
};

std::string_view ToString(AssetBundleCheckPatchUpdate::DownloadFileStep step);

}  // namespace YarvGame::AssetBundleModule
