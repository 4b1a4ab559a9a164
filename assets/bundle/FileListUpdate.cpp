// The file-list update machine of the file manager, advanced once per frame by the module's tick.
#include <exception>
#include <filesystem>
#include <unordered_set>
#include <stdexcept>

#include <fmt/format.h>
#include <simdjson.h>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/BundleFiles.h"
#include "assets/bundle/HttpFileListDownloader.h"
#include "assets/bundle/Utility.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"

namespace fs = std::filesystem;
using engine::Log;

namespace YarvGame::AssetBundleModule {
using BundleFiles::ReadText;
namespace {

constexpr float kListTimeoutSeconds = 10.0f;

void Report(EmAbExceptionType type, std::string_view file) {
    auto* locator = Locator::Inst();
    auto* handler = locator ? locator->ExceptionHandler() : nullptr;
    if (handler) handler->DownLoadExceptionCallBack(type, std::string(file));
}

}  // namespace

void AssetBundleFileManager::Initialize(std::function<void()> callBack) {
    configUpdateEnd = false;
    downloadUrls.clear();
    const std::string platform = Utility::GetPlatformName().value_or(std::string());
    if (auto* locator = Locator::Inst()) {
        for (std::string url : locator->DownloadPath()) {
            if (url.empty() || url.back() != '/') url += '/';
            downloadUrls.push_back(url + platform + "/");
        }
        isServerMaintenanceDuring = locator->IsServerMaintenanceDuring();
    }
    processEndCallBack = std::move(callBack);
    m_isOnlyCheckFileList = false;
    nowStep = ABFileManagerInitStep::Start;
    nowState = ABFileManagerInitStepState::Start;
}

void AssetBundleFileManager::CheckFileList(std::function<void()> callBack, bool onlyCheckFileList) {
    processEndCallBack = std::move(callBack);
    m_isOnlyCheckFileList = onlyCheckFileList;
    nowStep = ABFileManagerInitStep::Start;
    nowState = ABFileManagerInitStepState::Start;
}

void AssetBundleFileManager::NextStep(ABFileManagerInitStep step) {
    nowStep = step == ABFileManagerInitStep::None ? static_cast<ABFileManagerInitStep>(static_cast<int32_t>(nowStep) + 1)
                                                  : step;
    nowState = ABFileManagerInitStepState::Start;
}

void AssetBundleFileManager::Stop() {
    nowState = ABFileManagerInitStepState::Pause;
    if (downloader) downloader->Stop();
}

void AssetBundleFileManager::OnUpdate() {
    if (nowState == ABFileManagerInitStepState::Pause) return;
    const ABFileManagerInitStep step = nowStep;
    try {
        switch (step) {
            case ABFileManagerInitStep::None:
                break;
            case ABFileManagerInitStep::Start:
                DPath_Url();  // creates the download folder
                InitFileInfoDict();
                NextStep(isServerMaintenanceDuring ? ABFileManagerInitStep::End : ABFileManagerInitStep::DownloadFileList);
                break;
            case ABFileManagerInitStep::DownloadFileList:
                StepDownload(std::string(AssetBundleDefine::FileList), m_isOnlyCheckFileList
                                                                           ? ABFileManagerInitStep::End
                                                                           : ABFileManagerInitStep::DownloadManifest);
                break;
            case ABFileManagerInitStep::DownloadManifest:
                StepDownload(std::string(AssetBundleDefine::AssetBundleManifestFileName), ABFileManagerInitStep::End);
                break;
            case ABFileManagerInitStep::End:
                StepMerge();
                break;
        }
    } catch (...) {
        std::throw_with_nested(
            std::runtime_error("[AssetBundleFileManager]在" + std::string(ToString(step)) + "出现错误"));
    }
}

void AssetBundleFileManager::StepDownload(const std::string& file, ABFileManagerInitStep next) {
    const std::string timeoutLog = "[AssetBundleFileManager]下载" + file + "超时";
    if (nowState == ABFileManagerInitStepState::Start) {
        if (downloader) downloader->Stop();
        downloader = DownloaderFactory ? DownloaderFactory(downloadUrls)
                                       : std::make_unique<HttpFileListDownloader>(downloadUrls);
        for (size_t i = 0; i < downloadUrls.size(); ++i)
            Log::Info(fmt::format("[AssetBundleFileManager]下载目录地址{0}:", i + 1) + downloadUrls[i]);
        downloader->Download(file, false, kListTimeoutSeconds);
        nowState = ABFileManagerInitStepState::Wait;
        return;
    }
    if (nowState != ABFileManagerInitStepState::Wait) return;
    try {
        if (!downloader->Update()) return;
        if (!downloader->error().empty()) {
            Log::Warning(timeoutLog);
            nowState = ABFileManagerInitStepState::Pause;
            Report(EmAbExceptionType::TimeOut, file);
            return;
        }
        Log::Info("[AssetBundleFileManager]下载" + file + "完成");
        const std::string target =
            file == AssetBundleDefine::FileList ? std::string(AssetBundleDefine::DownloadFileList) : file;
        SaveDownloadFile(target, downloader->bytes());
    } catch (const std::exception& ex) {
        Log::Warning(timeoutLog);
        Log::Error(ex.what());
        nowState = ABFileManagerInitStepState::Pause;
        Report(EmAbExceptionType::NetworkError, file);
        return;
    }
    if (next == ABFileManagerInitStep::End && file != AssetBundleDefine::FileList) {
        downloader->Stop();
    }
    NextStep(next);
}

void AssetBundleFileManager::StepMerge() {
    const std::string listPath = DPath_Url() + std::string(AssetBundleDefine::DownloadFileList);
    // The list is read whole before the dictionary changes, so a broken file changes nothing. Entries of
    // bundles already in the dictionary are kept as a pointer to their record and the server's values, so
    // a large list costs no second map.
    struct Staged {
        AssetBundleFileInfo* record = nullptr;  // null: a new bundle
        std::string name;                       // only for a new bundle
        AssetBundleMD5 entry;
    };
    std::vector<Staged> staged;
    bool listEmpty = true;
    int32_t maxLevel = 0;
    bool graded = false;
    std::unique_lock lock(DictionaryMutex());
    if (!fileInfoDict) fileInfoDict = std::make_unique<FileInfoDict>();
    try {
        std::error_code ec;
        const bool exists = fs::exists(listPath, ec);
        if (isServerMaintenanceDuring)
            Log::Info("[AssetBundle模块]服务器维护中，不会下载FileList.json和AssetBundleManifest.json");
        if (exists || !isServerMaintenanceDuring) {
            auto text = LoadPadded(listPath);
            if (!text) throw std::runtime_error("cannot read " + listPath);
            staged.reserve(text->size() / 160 + 16);
            ForEachFileListEntry(*text, [&](std::string_view name, AssetBundleMD5& m) {
                maxLevel = listEmpty ? m.downloadLevel : std::max(maxLevel, m.downloadLevel);
                graded = graded || m.downloadLevel != 0;
                listEmpty = false;
                // Server names become file names under the download folder.
                if (!IsSafeFileName(name)) {
                    Log::Error("[AssetBundleFileManager]FileList里的文件名不安全，已忽略：" + std::string(name));
                    return;
                }
                auto it = fileInfoDict->find(name);
                if (it != fileInfoDict->end()) {
                    staged.push_back({&it.value(), {}, std::move(m)});
                } else {
                    staged.push_back({nullptr, std::string(name), std::move(m)});
                }
            }, /*readName=*/false);
        }
    } catch (const std::exception& ex) {
        lock.unlock();
        Log::Error("[AssetBundleFileManager]解析下载的Filelist失败，可能是文件损坏，点击确定后重新下载");
        Log::Error(ex.what());
        // The message box promises a new download: drop the broken copy and go back to fetching the list,
        // instead of reading the same broken file again on every OK. In maintenance nothing is fetched; the
        // next read then finds no list.
        std::error_code ec;
        fs::remove(listPath, ec);
        if (!isServerMaintenanceDuring) nowStep = ABFileManagerInitStep::DownloadFileList;
        nowState = ABFileManagerInitStepState::Pause;
        Report(EmAbExceptionType::NetworkError, AssetBundleDefine::FileList);
        return;
    }

    isDivideAssetBundle = graded;
    maxDivideResLevel = maxLevel;
    Log::Warning(isDivideAssetBundle ? "采用了分级下载资源" : "没有采用了分级下载资源");

    // A name listed twice: the later entry wins, as a map read of the list would have it.
    std::vector<std::string> listed;  // names of the new bundles, for the integrity check
    for (auto& st : staged) {
        AssetBundleMD5& m = st.entry;
        AssetBundleFileInfo* r = st.record;
        if (!r) {
            auto it = fileInfoDict->find(st.name);
            if (it == fileInfoDict->end()) {
                AssetBundleFileInfo fresh;
                fresh.assetBundleName = st.name;
                fresh.internalName = st.name;
                fresh.localHash = std::string();
                fresh.abbLevel = 0;
                fresh.inAppAssetMark = 1;
                it = fileInfoDict->insert_or_assign(st.name, std::move(fresh)).first;
            }
            r = &it.value();
            st.record = r;
        }
        r->downloadMD5 = std::move(m.MD5);
        r->downloadHash = std::move(m.assetsHash);
        r->downloadLevel = m.downloadLevel;
        r->size = m.size;
        if (TextOf(r->downloadHash) != TextOf(r->localHash)) {
            r->abbLevel = 0;
            r->inAppAssetMark = 1;
        }
    }
    lock.unlock();
    tempFileMgr->Init(DPath_Url());
    configUpdateEnd = true;
    nowStep = ABFileManagerInitStep::None;
    std::unordered_set<const AssetBundleFileInfo*> inServerList;
    inServerList.reserve(staged.size());
    for (const auto& st : staged) inServerList.insert(st.record);
    CheckLocalResIntegrality(
        [&](const std::string&, const AssetBundleFileInfo& r) { return inServerList.count(&r) != 0; }, listEmpty);
    if (processEndCallBack) processEndCallBack();
}

}  // namespace YarvGame::AssetBundleModule
