/*
 * Turns requests for a level or for a list of names into download groups and advances the front
 * group on each tick. A request sums the recorded sizes of its names and puts a group into the
 * sorted list; OnUpdate then polls the front group, passes on its progress, has the records saved
 * at intervals and removes the group before its end callback runs. Group ids are the given id plus
 * one, so level 2 is group 3 and a list of names is group 0.
 */
#include "assets/download/AssetBundleUpdater.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/Utility.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

using engine::Log;

namespace YarvGame::AssetBundleModule {

namespace {
AssetBundleFileManager& fm() { return AssetBundleManager::fileManager(); }

// Holds the dictionary lock over the whole sum, so the sizes come from one state of the records. A
// name without a record adds nothing, and a name listed twice counts twice.
int64_t SizeOf(const std::vector<std::string>& names) {
    std::lock_guard lock(fm().DictionaryMutex());
    int64_t sum = 0;
    for (const auto& n : names)
        if (auto r = fm().GetAssetBundleFileInfo(n)) sum += r->size;
    return sum;
}

std::vector<std::string> LevelList(std::map<int32_t, std::vector<std::string>> dict, int32_t level) {
    auto it = dict.find(level);
    return it == dict.end() ? std::vector<std::string>{} : std::move(it->second);
}
}  // namespace

AssetBundleUpdater* AssetBundleUpdater::Get() {
    return dynamic_cast<AssetBundleUpdater*>(AssetBundleManager::updater());
}

// Drops queued groups without calling their end callbacks and puts the speed back to its default,
// while the two parallel counts keep their values.
void AssetBundleUpdater::Initialize() {
    specialDownloadingList.clear();
    mainGroup = nullptr;
    frontDownloadState = false;
    downloadGroupLists.clear();
    BaseDownloadingURLs.clear();
    const std::string platform = Utility::GetPlatformName().value_or(std::string());
    if (auto* locator = Locator::Inst()) {
        for (std::string url : locator->DownloadPath()) {
            // A path a/b and a platform folder P give a/b/P/. File names are appended directly,
            // hence the closing slash; a platform without a folder name leaves a/b//.
            if (url.empty() || url.back() != '/') url += '/';
            BaseDownloadingURLs.push_back(url + platform + "/");
        }
    }
    downloadSpeed = DefaultDownloadSpeed;
    Log::Info(
        fmt::format("[AssetBundleUpdater:Initialize]frontDownloadNum={0},backgroundDownloadNum={1},downloadSpeed={2}",
                    frontDownloadNum, backgroundDownloadNum, downloadSpeed));
}

// Lower priority numbers come first and equal ones keep their order of arrival, so a new group can
// move ahead of the one in progress. Sorting moves only the owning pointers; mainGroup and
// pointers from GetGroup stay valid.
void AssetBundleUpdater::AddGroup(std::unique_ptr<DownloadGroup> group) {
    downloadGroupLists.push_back(std::move(group));
    std::stable_sort(downloadGroupLists.begin(), downloadGroupLists.end(),
                     [](const auto& a, const auto& b) { return SortPriority(*a, *b) < 0; });
}

void AssetBundleUpdater::UpdateAssetBundleByLevel(int32_t assetBundleLevel, bool frontDownload,
                                                  AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                                                  AssetBundleDefine::AssetsUpdateCallBack updateCallBack) {
    if (!AssetBundleManager::IsNeedDownloadAssetBundle) {
        // The caller hears at once, before this method returns, with the id the level's group
        // would have had.
        if (updateEndCallBack) updateEndCallBack(assetBundleLevel + 1);
        return;
    }
    frontDownloadState = frontDownload;
    // A level already queued is not queued twice: the new caller hears from the queued group.
    if (auto* queued = GetGroup(assetBundleLevel + 1)) {
        queued->OnUpdateEnd += updateEndCallBack;
        queued->OnProgressUpdate += updateCallBack;
        return;
    }
    auto list = LevelList(fm().GetDownloadFileDict(assetBundleLevel), assetBundleLevel);
    if (list.empty()) {
        Log::Info("[UpdateAssetBundleByLevel]没有需要下载的等级[" + std::to_string(assetBundleLevel) + "]资源");
        if (updateEndCallBack) updateEndCallBack(assetBundleLevel + 1);
        return;
    }
    auto group = std::make_unique<DownloadGroup>();
    const int64_t size = GetUpdateSizeByList(list);
    group->Initialize(assetBundleLevel, std::deque<std::string>(list.begin(), list.end()), size, assetBundleLevel,
                      std::move(updateEndCallBack), std::move(updateCallBack));
    AddGroup(std::move(group));
    Log::Info(fmt::format("[资源下载]开始下载L{0}级别的资源", assetBundleLevel));
}

// Every path returns false, so completion is known only through updateEndCallBack: it receives 0
// from a finished group and -1 when downloads are switched off.
bool AssetBundleUpdater::DownloadAssetBundleByGroup(const std::vector<std::string>& fileGroup, bool frontDownload,
                                                    AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                                                    AssetBundleDefine::AssetsUpdateCallBack updateCallBack) {
    if (!AssetBundleManager::IsNeedDownloadAssetBundle) {
        if (updateEndCallBack) updateEndCallBack(-1);
        return false;
    }
    frontDownloadState = frontDownload;
    DownloadGroup* running = GetGroup(0);
    // A group that is done but not yet removed by OnUpdate takes no more names; they go into a new
    // group.
    if (!running || running->IsDone()) {
        specialDownloadingList.insert(specialDownloadingList.end(), fileGroup.begin(), fileGroup.end());
        auto group = std::make_unique<DownloadGroup>();
        const int64_t size = GetUpdateSizeByList(fileGroup);
        // Priority 0 places the group behind a level 0 group queued earlier and ahead of level 1.
        group->Initialize(topPriorityDownloadID, std::deque<std::string>(fileGroup.begin(), fileGroup.end()), size, 0,
                          std::move(updateEndCallBack), std::move(updateCallBack));
        AddGroup(std::move(group));
        return false;
    }
    for (const auto& name : fileGroup) {
        // With a total of 100 for a and b, adding b and c (20 bytes) while b still waits or loads
        // gives 120: b is refused, having been counted before.
        specialDownloadingList.push_back(name);
        // The added bundle's bytes join the total, so progress stays within 1.
        if (running->AddToWaitList(name)) running->progress.totalSize += SizeOf({name});
    }
    running->OnUpdateEnd += updateEndCallBack;
    running->OnProgressUpdate += updateCallBack;
    return false;
}

void AssetBundleUpdater::OnUpdate() {
    if (downloadGroupLists.empty()) return;
    mainGroup = downloadGroupLists.front().get();
    int32_t number = frontDownloadState ? FrontDownloadNum() : BackGroundDownloadNum();
    downloadProgress = mainGroup->OnUpdate(number, downloadSpeed);
    if (mainGroup->OnProgressUpdate)
        mainGroup->OnProgressUpdate(mainGroup->groupID, downloadProgress.progress, downloadProgress.downloadSpeed,
                                    downloadProgress.nowSize, downloadProgress.totalSize);
    // A callback may have stopped everything.
    if (downloadGroupLists.empty() || downloadGroupLists.front().get() != mainGroup) {
        // The old pointer is only compared, not followed, since the group may be gone. If it was
        // merely overtaken, its end is handled once it leads the list again.
        mainGroup = nullptr;
        return;
    }
    if (mainGroup->IsDone()) {
        mainGroup->TryWriteAllText();
        // Taking the group out of the list first lets the callback queue new groups or call Stop,
        // while done keeps the group alive until the callback returns.
        auto done = std::move(downloadGroupLists.front());
        downloadGroupLists.erase(downloadGroupLists.begin());
        mainGroup = nullptr;
        if (done->OnUpdateEnd) done->OnUpdateEnd(done->groupID);
    } else if (engine::Time::realtimeSinceStartup() >= mainGroup->nextWriteTime) {
        // A new group's nextWriteTime is its creation time, so its first unfinished tick saves at
        // once and later saves are at least writeInterval seconds apart.
        mainGroup->TryWriteAllText();
        mainGroup->nextWriteTime = engine::Time::realtimeSinceStartup() + writeInterval;
    }
}

// Each group stops its transfers and saves the records before it is destroyed; the end callbacks
// do not run.
void AssetBundleUpdater::Stop() {
    for (auto& g : downloadGroupLists) g->Stop();
    downloadGroupLists.clear();
    mainGroup = nullptr;
}

// True from the request on, whether or not the file has arrived, until Initialize clears the list.
bool AssetBundleUpdater::IsSpecialDownloaded(const std::string& abName) const {
    return std::find(specialDownloadingList.begin(), specialDownloadingList.end(), abName) !=
           specialDownloadingList.end();
}

// mainGroup is null before the first tick and right after a group ends, so the front of the list
// stands in for it.
void AssetBundleUpdater::Retry() {
    if (mainGroup)
        mainGroup->Retry();
    else if (!downloadGroupLists.empty())
        downloadGroupLists.front()->Retry();
}

// A count of 0 keeps the current one and a negative count becomes 1; a negative speed becomes 0,
// which means no limit. From 10 and 2, the arguments 0, -3, -5 give 10, 1 and 0. Downloads already
// created keep their speed.
void AssetBundleUpdater::SetDownloadSetting(int32_t front, int32_t background, int32_t speed) {
    if (front != 0) frontDownloadNum = front;
    if (background != 0) backgroundDownloadNum = background;
    downloadSpeed = speed;
    if (downloadSpeed < 0) {
        downloadSpeed = 0;
        Log::Error(fmt::format("SetDownloadSetting,downloadSpeed={0}<0", speed));
    }
    if (frontDownloadNum <= 0) frontDownloadNum = 1;
    if (backgroundDownloadNum <= 0) backgroundDownloadNum = 1;
    Log::Info(fmt::format(
        "<color=#FF0000>[资源下载]设置下载数据:FrontDownloadNum={0},BackGroundDownloadNum={1},downloadSpeed={2}</color>",
        frontDownloadNum, backgroundDownloadNum, speed));
}

// The setter stores its value unchecked, so the floor of 1 is applied on reading; with 0 slots the
// waiting list would never move.
int32_t AssetBundleUpdater::FrontDownloadNum() {
    if (frontDownloadNum <= 0) frontDownloadNum = 1;
    return frontDownloadNum;
}

int32_t AssetBundleUpdater::BackGroundDownloadNum() {
    if (backgroundDownloadNum <= 0) backgroundDownloadNum = 1;
    return backgroundDownloadNum;
}

bool AssetBundleUpdater::IsDownloadingAB(bool isSpecify) const {
    if (downloadGroupLists.empty()) return false;
    if (!isSpecify) return true;
    return GetGroup(0) != nullptr;
}

bool AssetBundleUpdater::IsDownloadingAbByLevel(int32_t level) const { return GetGroup(level + 1) != nullptr; }

// Asks only the group ticked last; bundles of the groups behind it are not found.
bool AssetBundleUpdater::IsDownloadingAbByAbName(const std::string& abName) const {
    return mainGroup && mainGroup->IsDownLoading(abName);
}

void AssetBundleUpdater::RemoveDownloadingByAbName(const std::string& abName) {
    if (mainGroup) mainGroup->RemoveDownLoading(abName);
}

DownloadGroup* AssetBundleUpdater::GetGroup(int32_t groupID) const {
    for (const auto& g : downloadGroupLists)
        if (g->groupID == groupID) return g.get();
    return nullptr;
}

int32_t AssetBundleUpdater::GetCurrentDownloadGroupId() const { return mainGroup ? mainGroup->groupID : -1; }

float AssetBundleUpdater::GetDownloadSpeed() const {
    float sum = 0;
    for (const auto& g : downloadGroupLists) sum += g->GetDownloadSpeed();
    return sum;
}

std::vector<std::string> AssetBundleUpdater::GetDownloadFileLog() const {
    std::vector<std::string> lines;
    for (const auto& g : downloadGroupLists)
        for (const auto& [name, d] : g->downloadDict)
            lines.push_back(fmt::format("正在下载资源:{0},Level={1}", name, fm().GetDownloadLevel(name)));
    return lines;
}

int AssetBundleUpdater::SortPriority(const DownloadGroup& a, const DownloadGroup& b) {
    return a.priority < b.priority ? -1 : (a.priority > b.priority ? 1 : 0);
}

int64_t AssetBundleUpdater::GetUpdateSizeByList(const std::vector<std::string>& downloadGroup) {
    const int64_t sum = SizeOf(downloadGroup);
    // 1572864 bytes are logged as 1.5 mb; the float serves the log only and the exact sum is
    // returned.
    Log::Info(fmt::format("[GetUpdateSizeByList]需要下载的资源大小为{0}bytes，{1}mb", sum,
                          static_cast<float>(sum) / 1024.f / 1024.f));
    return sum;
}

int64_t AssetBundleUpdater::GetUpdateSizeByLevel(int32_t assetBundleLevel) {
    auto list = LevelList(fm().GetDownloadFileDict(assetBundleLevel), assetBundleLevel);
    if (list.empty()) {
        Log::Info("[GetUpdateSizeByLevel]没有需要下载的等级[" + std::to_string(assetBundleLevel) + "]资源");
        return 0;
    }
    return SizeOf(list);
}

int64_t AssetBundleUpdater::GetUpdateSizeByLevel(int32_t start, int32_t max) {
    auto list = fm().GetDownloadFileList(start, max);
    if (list.empty()) {
        Log::Info(fmt::format("[GetUpdateSizeByLevel]没有需要下载的起始等级:{0}-最大下载等级:{1}的资源", start, max));
        return 0;
    }
    return SizeOf(list);
}

int64_t AssetBundleUpdater::GetAllSizeByLevel(int32_t assetBundleLevel) {
    auto list = LevelList(fm().GetAllABFileDict(assetBundleLevel), assetBundleLevel);
    if (list.empty()) {
        Log::Info("[GetUpdateSizeByLevel]没有需要下载的等级[" + std::to_string(assetBundleLevel) + "]资源");
        return 0;
    }
    return SizeOf(list);
}

int64_t AssetBundleUpdater::GetAllUpdateSize() { return GetUpdateSizeByLevel(0, fm().maxDivideResLevel); }

int64_t AssetBundleUpdater::GetDownLoadPatchSize() {
    // Undivided bundles count level 0 alone. Otherwise the range starts at 0 and ends at the
    // cached level: 3 gives 0 to 3, and -1 is raised to 0.
    if (!fm().isDivideAssetBundle) return GetUpdateSizeByLevel(0);
    const int32_t level = DownloadStepCacheManager::GetCacheDownloadLevel();
    Log::Info(fmt::format("[资源更新模块]cacheDownloadLevel={0}", level));
    return GetUpdateSizeByLevel(0, std::max(0, level));
}

}  // namespace YarvGame::AssetBundleModule
