/*
 * Works through a list of bundle names with a limited number of simultaneous downloads and keeps
 * their byte counts, progress and speed. A name moves from waitingList to downloadDict when a slot
 * is free and leaves it once its file is accepted, its size then passing from downloadingSize to
 * downloadSize. A failure sets updateError, which halts polling and new starts from the next tick
 * until Retry clears it. The owner calls TryWriteAllText at intervals and at the end to put the
 * records on the disk.
 */
#include "assets/download/DownloadGroup.h"

#include <algorithm>

#include "assets/bundle/AssetBundleManager.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

using engine::Log;

namespace YarvGame::AssetBundleModule {

namespace {
AssetBundleFileManager& fm() { return AssetBundleManager::fileManager(); }

int64_t RecordSize(const std::string& name) {
    auto r = fm().GetAssetBundleFileInfo(name);
    return r ? r->size : 0;
}

void Report(const std::string& name) {
    auto* locator = Locator::Inst();
    auto* handler = locator ? locator->ExceptionHandler() : nullptr;
    if (handler) handler->DownLoadExceptionCallBack(EmAbExceptionType::DownloadError, name);
}
}  // namespace

DownloadGroup::DownloadGroup() : nextWriteTime(engine::Time::realtimeSinceStartup()) {}

// Destroying a joinable std::thread ends the program, so each is joined first.
DownloadGroup::~DownloadGroup() {
    for (auto& t : listThread)
        if (t.joinable()) t.join();
}

void DownloadGroup::Initialize(int32_t id, std::deque<std::string> downloadList, int64_t size, int32_t groupPriority,
                               AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                               AssetBundleDefine::AssetsUpdateCallBack updateCallBack) {
    // Level 0 becomes group 1, and the id -1 becomes group 0.
    groupID = id + 1;
    priority = groupPriority;
    waitingList = std::move(downloadList);
    OnUpdateEnd = std::move(updateEndCallBack);
    OnProgressUpdate = std::move(updateCallBack);
    progress = DownloadProgress{};
    progress.totalSize = size;
    isFirst = true;
    lastSize = 0;
    deltaTime = 0;
}

DownloadProgress DownloadGroup::OnUpdate(int32_t downloadNumAtSameTime, int32_t downloadSpeed) {
    if (IsDone()) return progress;
    int64_t resumed = 0;
    if (!updateError) {
        delList.clear();
        downloadErrorList.clear();
        downloadingSize = 0;
        for (auto& [name, d] : downloadDict) {
            // Read before OnFinish, which drops the resume record both when it accepts the file
            // and when the MD5 differs.
            const int64_t pre = fm().GetTempFileDownloadSize(name);
            if (d->IsDone()) {
                bool accepted = false;
                try {
                    accepted = d->OnFinish();
                } catch (const std::exception& ex) {
                    Log::Error(ex.what());
                    Log::Error("[DownloadGroup]accepting " + name + " failed");
                }
                if (accepted) {
                    // Erased after the loop, since removing an entry here would invalidate the
                    // loop's iterator.
                    delList.push_back(name);
                    downloadSize += RecordSize(name);
                } else {
                    updateError = true;
                    downloadErrorList.push_back(name);
                    resumed += pre;
                }
            } else {
                if (d->isError) {
                    updateError = true;
                    downloadErrorList.push_back(name);
                }
                const auto partial =
                    static_cast<int64_t>(static_cast<double>(d->GetProgress()) * static_cast<double>(RecordSize(name)));
                // The recorded count is a floor: with a size of 100, 40 bytes on record and a
                // progress of 0.25, 40 is counted, not 25.
                downloadingSize += std::max(pre, partial);
                resumed += pre;
            }
        }
        for (const auto& name : delList) downloadDict.erase(name);
        // Accepted downloads have left the dict by now, so their slots are filled in the same
        // tick. A lowered limit stops nothing that runs; it only holds back new starts.
        while (!waitingList.empty() && static_cast<int32_t>(downloadDict.size()) < downloadNumAtSameTime) {
            const std::string name = waitingList.front();
            waitingList.pop_front();
            // Another group (or an earlier turn) may have brought it in meanwhile: it counts as done.
            if (!fm().GetAssetBundleNeedDownload(name)) {
                // The total includes this name, so its size must count; if it is still loading
                // here, its own acceptance adds it.
                if (!downloadDict.count(name)) downloadSize += RecordSize(name);
                continue;
            }
            DownLoadAssetBundle(name, downloadSpeed);
        }
        for (size_t i = listThread.size(); i-- > 0;) {
            if (listThread[i].joinable()) continue;
            listThread.erase(listThread.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (updateError) {
            // Each failure is reported once, as the next ticks skip this block until Retry.
            for (const auto& name : downloadErrorList) Report(name);
            downloadErrorList.clear();
        }
    }
    deltaTime += engine::Time::unscaledDeltaTime();
    progress.nowSize = downloadSize + downloadingSize;
    progress.progress =
        progress.totalSize > 0
            ? static_cast<float>(static_cast<double>(progress.nowSize) / static_cast<double>(progress.totalSize))
            : 0.f;
    if (deltaTime > updateTime) {
        // 3000 new bytes in 1.5 seconds give 2000 per second. The sum can fall when a file is
        // refused, hence the floor of 0.
        progress.downloadSpeed = std::max(0.f, static_cast<float>(progress.nowSize - lastSize) / deltaTime);
        lastSize = progress.nowSize;
        deltaTime = 0;
        isFirst = false;
    } else if (isFirst) {
        // Gives a first speed before the interval is over. Resumed bytes were not fetched now: 500
        // in all with 400 resumed after 0.5 seconds gives 200 per second, not 1000.
        const int64_t fresh = progress.nowSize - lastSize - resumed;
        if (fresh <= 0) {
            lastSize = progress.nowSize;
            progress.downloadSpeed = 0;
        } else {
            progress.downloadSpeed = deltaTime > 0 ? static_cast<float>(fresh) / deltaTime : 0.f;
            isFirst = false;
        }
    }
    return progress;
}

void DownloadGroup::Retry() {
    // A download with neither flag is not restarted; once updateError is cleared, the next tick
    // polls it again.
    for (auto& [name, d] : downloadDict)
        if (d->isError || d->md5Refused) d->Retry();
    updateError = false;
}

void DownloadGroup::Stop() {
    for (auto& [name, d] : downloadDict) d->Stop();
    // Saved before the downloads are destroyed, because their destructor detaches the callbacks
    // that record the bytes of an interrupted transfer.
    TryWriteAllText();
    downloadDict.clear();
    waitingList.clear();
}

void DownloadGroup::TryWriteAllText() {
    try {
        for (auto& t : listThread)
            if (t.joinable()) t.join();
        listThread.clear();
        // Commits are made on this (the main) thread, so the write sees every one of them and none is
        // half done; it runs here as the frame's wait for it would anyway.
        fm().TryWriteAllText();
        fm().TrySaveCacheFileInfo();
        Log::Info("保存LocalFileDict.json成功");
    } catch (const std::exception& ex) {
        Log::Error(std::string("[资源下载]TryWriteAllText:") + ex.what());
    }
}

void DownloadGroup::DownLoadAssetBundle(const std::string& name, int32_t downloadSpeed) {
    if (downloadDict.count(name)) return;
    // The constructor throws on an unsafe name; catching it here keeps the rest of the tick going,
    // and nothing has been inserted then.
    try {
        downloadDict.emplace(
            name, std::make_unique<AssetBundleDownload>(name, AssetBundleDefine::DownloadCallBack{},
                                                        AssetBundleDefine::AssetBundleLoadCallBack{}, downloadSpeed));
    } catch (const std::exception& ex) {
        Log::Error(std::string("[DownloadGroup]") + ex.what());
        updateError = true;
        downloadErrorList.push_back(name);
    }
}

// A name finished earlier in this group is taken again; OnUpdate then counts its size without a
// download if the file manager no longer asks for it.
bool DownloadGroup::AddToWaitList(const std::string& abName) {
    if (downloadDict.count(abName)) return false;
    if (std::find(waitingList.begin(), waitingList.end(), abName) != waitingList.end()) return false;
    waitingList.push_back(abName);
    return true;
}

// Affects running downloads only; a name in waitingList stays there.
void DownloadGroup::RemoveDownLoading(const std::string& abName) {
    auto it = downloadDict.find(abName);
    if (it == downloadDict.end()) return;
    it->second->Stop();
    downloadDict.erase(it);
}

std::vector<std::string> DownloadGroup::GetDownloadList() const {
    std::vector<std::string> names;
    for (const auto& [name, d] : downloadDict) names.push_back(name);
    return names;
}

}  // namespace YarvGame::AssetBundleModule
