// The file-list update machine of the file manager, advanced once per frame by the module's tick.
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>
#include <stdexcept>

#include <fmt/format.h>
#include <simdjson.h>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/BundleFiles.h"
#include "assets/bundle/HttpFileListDownloader.h"
#include "assets/bundle/Utility.h"
#include "engine/common/Exceptions.h"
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

// Largest size a list entry may give: no bundle is larger than the disk it is downloaded to.
int64_t MaxListedSize(const std::string& folder) {
    constexpr int64_t kFallback = int64_t(1) << 40;
    std::error_code ec;
    const auto space = fs::space(folder, ec);
    if (ec || space.capacity == 0 || space.capacity > uint64_t(kFallback)) return kFallback;
    return int64_t(space.capacity);
}

// An entry that cannot be downloaded as listed makes the whole list malformed: a size no disk holds would
// be offered to the player.
void CheckListedSize(std::string_view name, const FileListEntryView& m, int64_t maxSize) {
    if (m.size < 0 || m.size > maxSize)
        throw engine::FormatException(
            fmt::format("FileList: {0} has the size {1}, beyond 0..{2}", name, m.size, maxSize));
}

// Likewise a bundle to fetch (its hash is not the one held) without an MD5: no download of it could pass its
// check.
void CheckListedMD5(std::string_view name, const FileListEntryView& m, const FileInfoDict& dict) {
    if (m.assetsHash.null || m.assetsHash.text.empty() || (!m.MD5.null && !m.MD5.text.empty())) return;
    const auto held = dict.find(name);
    if (held != dict.end() && TextOf(held->second.localHash) == m.assetsHash.text) return;
    throw engine::FormatException(fmt::format("FileList: {0} has no MD5", name));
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
    ++stepsTaken_;
    nowStep = step == ABFileManagerInitStep::None
                  ? static_cast<ABFileManagerInitStep>(static_cast<int32_t>(nowStep) + 1)
                  : step;
    nowState = ABFileManagerInitStepState::Start;
}

void AssetBundleFileManager::Stop() {
    nowState = ABFileManagerInitStepState::Pause;
    if (downloader) downloader->Stop();
}

void AssetBundleFileManager::OnUpdate() {
    for (;;) {
        const uint32_t before = stepsTaken_;
        UpdateStep();
        if (stepsTaken_ == before) return;
    }
}

void AssetBundleFileManager::UpdateStep() {
    if (nowState == ABFileManagerInitStepState::Pause) return;
    const ABFileManagerInitStep step = nowStep;
    try {
        switch (step) {
            case ABFileManagerInitStep::None: break;
            case ABFileManagerInitStep::Start:
                DPath_Url();  // creates the download folder
                InitFileInfoDict();
                NextStep(isServerMaintenanceDuring ? ABFileManagerInitStep::End
                                                   : ABFileManagerInitStep::DownloadFileList);
                break;
            case ABFileManagerInitStep::DownloadFileList:
                StepDownload(std::string(AssetBundleDefine::FileList), m_isOnlyCheckFileList
                                                                           ? ABFileManagerInitStep::End
                                                                           : ABFileManagerInitStep::DownloadManifest);
                break;
            case ABFileManagerInitStep::DownloadManifest:
                StepDownload(std::string(AssetBundleDefine::AssetBundleManifestFileName), ABFileManagerInitStep::End);
                break;
            case ABFileManagerInitStep::End: StepMerge(); break;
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
        try {
            downloader->Download(file, false, kListTimeoutSeconds);
        } catch (const std::exception& ex) {
            // No download address (or a downloader that cannot start) is a failed download like any other:
            // pause and report, rather than raising from every frame while start-up waits for ever.
            Log::Warning(timeoutLog + "：" + ex.what());
            nowState = ABFileManagerInitStepState::Pause;
            Report(EmAbExceptionType::NetworkError, file);
            return;
        }
        nowState = ABFileManagerInitStepState::Wait;
        return;
    }
    if (nowState != ABFileManagerInitStepState::Wait) return;
    try {
        if (!downloader->Update()) return;
        if (!downloader->error().empty()) {
            Log::Warning(timeoutLog + "：" + downloader->error());
            nowState = ABFileManagerInitStepState::Pause;
            Report(EmAbExceptionType::TimeOut, file);
            return;
        }
        Log::Info("[AssetBundleFileManager]下载" + file + "完成");
        const std::string target =
            file == AssetBundleDefine::FileList ? std::string(AssetBundleDefine::DownloadFileList) : file;
        SaveDownloadFile(target, downloader->bytes());
    } catch (const std::exception& ex) {
        Log::Warning(timeoutLog + "：" + ex.what());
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
    // The list is read whole before the dictionary changes, so a broken file changes nothing. Entries are
    // kept as views into the list and the parser's memory (alive until the merge is done; nothing else is
    // parsed on this thread meanwhile) with the position of their record, so a large list costs no second
    // map and no texts beyond the ones the records keep.
    struct Staged {
        std::string_view name;
        FileListEntryView entry;
        size_t index = 0;  // position of the bundle's record, once merged
    };
    std::vector<Staged> staged;
    std::optional<simdjson::padded_string> text;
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
            text = LoadPadded(listPath);
            if (!text) throw engine::IOException("cannot read " + listPath);
            staged.reserve(text->size() / 160 + 16);
            const int64_t maxSize = MaxListedSize(DPath_Url());
            ForEachFileListEntryView(
                *text,
                [&](std::string_view name, const FileListEntryView& m) {
                    CheckListedSize(name, m, maxSize);
                    maxLevel = listEmpty ? m.downloadLevel : std::max(maxLevel, m.downloadLevel);
                    graded = graded || m.downloadLevel != 0;
                    listEmpty = false;
                    // Server names become file names under the download folder.
                    if (!IsSafeFileName(name)) {
                        Log::Error("[AssetBundleFileManager]FileList里的文件名不安全，已忽略：" + std::string(name));
                        return;
                    }
                    staged.push_back({name, m});
                },
                /*readName=*/false);
            for (const Staged& st : staged) CheckListedMD5(st.name, st.entry, *fileInfoDict);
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

    // A server text lands in the record's own buffer when it has one, so an unchanged record costs no new text.
    auto setText = [](NullableText& out, const TextView& in) {
        if (in.null)
            out.reset();
        else
            out.assign(in.text);
    };
    // A name listed twice: the later entry wins, as a map read of the list would have it. The server's list
    // and the dictionary usually share their order (both follow the packer's), so the record after the
    // previous one is tried before the hash lookup, and the records coming up are fetched ahead.
    FileInfoDict& dict = *fileInfoDict;
    constexpr size_t kAhead = 8;
    size_t next = 0;
    std::vector<size_t> toCheck;
    for (size_t k = 0; k < staged.size(); ++k) {
        Staged& st = staged[k];
        // The server's names are read from the list text, long out of the cache by now.
        if (k + kAhead < staged.size()) __builtin_prefetch(staged[k + kAhead].name.data());
        if (next + 2 * kAhead < dict.size()) __builtin_prefetch(&*dict.nth(next + 2 * kAhead));
        if (next + kAhead < dict.size()) {
            const auto& ahead = *dict.nth(next + kAhead);
            __builtin_prefetch(ahead.first.data());
            __builtin_prefetch(&ahead.second.downloadHash);
        }
        if (next < dict.size() && dict.nth(next)->first == st.name) {
            st.index = next;
        } else if (auto it = dict.find(st.name); it != dict.end()) {
            st.index = static_cast<size_t>(it - dict.begin());
        } else {
            AssetBundleFileInfo fresh;
            fresh.assetBundleName.assign(st.name);
            fresh.internalName.assign(st.name);
            fresh.localHash = std::string();
            fresh.abbLevel = 0;
            fresh.inAppAssetMark = 1;
            dict.try_emplace(std::string(st.name), std::move(fresh));
            st.index = dict.size() - 1;
        }
        next = st.index + 1;
        const FileListEntryView& m = st.entry;
        AssetBundleFileInfo& r = dict.nth(st.index).value();
        setText(r.downloadMD5, m.MD5);
        setText(r.downloadHash, m.assetsHash);
        r.downloadLevel = m.downloadLevel;
        r.size = m.size;
        if (TextOf(r.downloadHash) != TextOf(r.localHash)) {
            r.abbLevel = 0;
            r.inAppAssetMark = 1;
        }
        // The integrity check looks only at listed records held as downloaded and up to date; noting them
        // here spares it a walk over the whole dictionary. A later entry of the same name may change the
        // record again: the check tests each noted record as it is at the end.
        if (r.inAppAssetMark == 1 && !r.NeedDownload()) toCheck.push_back(st.index);
    }
    staged.clear();
    text.reset();
    lock.unlock();
    tempFileMgr->Init(DPath_Url());
    configUpdateEnd = true;
    nowStep = ABFileManagerInitStep::None;
    CheckLocalResIntegrality(std::move(toCheck), listEmpty);
    if (processEndCallBack) processEndCallBack();
}

}  // namespace YarvGame::AssetBundleModule
