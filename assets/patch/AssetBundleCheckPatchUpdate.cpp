/*
 * Fetches the remote client version text and reports through a callback whether it differs from
 * the local one. CheckIsExistPatchUpdate stores the callback and starts the run; each OnUpdate
 * then performs one step, from Start through Downloading to End, and both success and failure
 * finish in Stop. The shared endCallback is emptied before it is called, so a check is answered at
 * most once.
 */
#include "assets/patch/AssetBundleCheckPatchUpdate.h"

#include <fmt/format.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/HttpFileListDownloader.h"
#include "assets/bundle/Utility.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

using engine::Log;

namespace YarvGame::AssetBundleModule {

std::string_view ToString(AssetBundleCheckPatchUpdate::DownloadFileStep step) {
    switch (step) {
        case AssetBundleCheckPatchUpdate::DownloadFileStep::None: return "None";
        case AssetBundleCheckPatchUpdate::DownloadFileStep::Start: return "Start";
        case AssetBundleCheckPatchUpdate::DownloadFileStep::Downloading: return "Downloading";
        case AssetBundleCheckPatchUpdate::DownloadFileStep::End: return "End";
        case AssetBundleCheckPatchUpdate::DownloadFileStep::Stop: return "Stop";
    }
    return "Unknown";
}

AssetBundleCheckPatchUpdate* AssetBundleCheckPatchUpdate::Get() {
    // Null when the manager holds no patch checker or one of another type.
    return dynamic_cast<AssetBundleCheckPatchUpdate*>(AssetBundleManager::checkUpdatePatch());
}

void AssetBundleCheckPatchUpdate::CheckIsExistPatchUpdate(EndCallback callback) {
    // Both early exits answer inside this call and leave a running check untouched.
    if (!AssetBundleManager::IsNeedDownloadAssetBundle) {
        if (callback) callback(false, static_cast<int32_t>(DownloadErrorCode::Success));
        return;
    }
    if (!AssetBundleManager::fileManager().configUpdateEnd) {
        Log::Error("AssetBundleFileManager配置还未下载完成，不能检查补丁更新");
        if (callback) callback(false, static_cast<int32_t>(DownloadErrorCode::None));
        return;
    }
    // Must come before the new callback is stored, because it answers the old one with false and
    // None; the other way round the new caller would get that answer.
    if (nowState == DownloadFileStep::Downloading) ForceStopDownload();
    endCallback = std::move(callback);
    StartStep();
}

// Drops the callback without calling it, so a check stopped this way is never answered.
void AssetBundleCheckPatchUpdate::Stop() {
    nowState = DownloadFileStep::Stop;
    if (downloader) downloader->Stop();
    downloader.reset();
    endCallback = nullptr;
}

void AssetBundleCheckPatchUpdate::StopStep() {
    nowState = DownloadFileStep::Stop;
    Log::Warning("[AssetBundleCheckPatchUpdate]检查补丁更新结束");
}

void AssetBundleCheckPatchUpdate::ForceStopDownload() {
    nowState = DownloadFileStep::None;
    // The abandoned download is stopped and released, so it cannot keep a request open.
    if (downloader) downloader->Stop();
    downloader.reset();
    // An exception from the old caller's callback is only logged, so it cannot keep the new check
    // from starting.
    try {
        OnDownloadSuccess(false, DownloadErrorCode::None);
    } catch (const std::exception& ex) {
        Log::Error(ex.what());
    }
    Log::Info("[AssetBundleCheckPatchUpdate]检查补丁更新，存在正在下载的client_version文件，强制停止下载");
}

void AssetBundleCheckPatchUpdate::OnDownloadSuccess(bool isSuccess, DownloadErrorCode code) {
    // Moved out and cleared before the call, because the callback may start another check;
    // clearing afterwards would wipe the callback that check has just stored.
    auto callback = std::move(endCallback);
    endCallback = nullptr;
    if (callback) callback(isSuccess, static_cast<int32_t>(code));
}

void AssetBundleCheckPatchUpdate::OnDownloadException(DownloadErrorCode code) {
    auto callback = std::move(endCallback);
    endCallback = nullptr;
    if (callback) callback(false, static_cast<int32_t>(code));
}

void AssetBundleCheckPatchUpdate::OnUpdate() {
    // Copied because the step may change nowState and StopStep sets it to Stop, while the message
    // should name the step that failed.
    const DownloadFileStep state = nowState;
    try {
        StepOnce();
    } catch (const std::exception& ex) {
        StopStep();
        throw engine::Exception("[AssetBundleCheckPatchUpdate]在" + std::string(ToString(state)) +
                                "出现错误: " + engine::DescribeException(ex));
    }
}

void AssetBundleCheckPatchUpdate::StepOnce() {
    switch (nowState) {
        case DownloadFileStep::Start: {
            clientVersionStr.clear();
            std::vector<std::string> folders;
            const std::string platform = Utility::GetPlatformName().value_or(std::string());
            if (auto* locator = Locator::Inst()) {
                for (std::string url : locator->DownloadPath()) {
                    // The empty test comes first since back() needs at least one character. With
                    // platform P, both "base" and "base/" become "base/P/".
                    if (url.empty() || url.back() != '/') url += '/';
                    folders.push_back(url + platform + "/");
                }
            }
            for (size_t i = 0; i < folders.size(); ++i)
                Log::Info(fmt::format("[AssetBundleCheckPatchUpdate]下载目录地址{0}:", i + 1) + folders[i]);
            if (folders.empty()) {
                Log::Error("检查补丁更新逻辑，没有找到对应的下载地址");
                // Stopped before the answer, so a caller that checks again from the callback is not undone.
                StopStep();
                OnDownloadSuccess(false, DownloadErrorCode::Exception);
                return;
            }
            // A factory, when set, replaces the HTTP downloader.
            downloader =
                DownloaderFactory ? DownloaderFactory(folders) : std::make_unique<HttpFileListDownloader>(folders);
            downloader->Download(std::string(AssetBundleFileManager::kClientVersion), false, 10);
            nowState = DownloadFileStep::Downloading;
            return;
        }
        case DownloadFileStep::Downloading: {
            bool finished = false;
            try {
                // An exception ends the check as a failure; a plain false leaves the state alone,
                // so the next OnUpdate polls again.
                finished = downloader->Update();
            } catch (const std::exception&) {
                Log::Warning("[AssetBundleCheckPatchUpdate]下载client_version超时");
                StopStep();
                OnDownloadException(DownloadErrorCode::Exception);
                return;
            }
            if (!finished) return;
            const std::string error = downloader->error();
            if (error.empty()) {
                Log::Info("[AssetBundleCheckPatchUpdate]下载client_version完成");
                const auto bytes = downloader->bytes();
                // The text is copied out before the downloader is released below; the comparison
                // follows on the next OnUpdate.
                clientVersionStr.assign(bytes.begin(), bytes.end());
                nowState = DownloadFileStep::End;
            } else {
                Log::Warning("[AssetBundleCheckPatchUpdate]下载client_version失败" + error);
                StopStep();
                OnDownloadException(DownloadErrorCode::Exception);
            }
            downloader.reset();
            return;
        }
        case DownloadFileStep::End: {
            const std::string local = AssetBundleFileManager::GetClientVersion();
            Log::Warning("[AssetBundleCheckPatchUpdate]比较补丁版本号,远程版本号:" + clientVersionStr +
                         ",本地版本号:" + local);
            // Any difference counts, not only a higher number: remote "1.0" against local "1.1" is
            // a patch too. An empty remote text is not.
            const bool hasPatch = !clientVersionStr.empty() && clientVersionStr != local;
            StopStep();
            OnDownloadSuccess(hasPatch, DownloadErrorCode::Success);
            return;
        }
        // Idle states, in which OnUpdate does nothing until a new check starts.
        case DownloadFileStep::None:
        case DownloadFileStep::Stop: return;
    }
}

}  // namespace YarvGame::AssetBundleModule
