/*
 * Holds the queue of download groups together with its settings and the last progress reading.
 * Requests add groups or join their callbacks to a group already queued, OnUpdate works the queue
 * off, and the query methods look at the same list without changing it. The list owns its groups;
 * mainGroup and the result of GetGroup merely point into it, so neither may be kept past a tick or
 * a Stop. Initialize must run before the first request, since it fills the server folders.
 */
#pragma once
// Downloads the bundles the file manager marks as needed, in download groups sorted by priority; only the
// first group advances. Ticked once per frame by the module root. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleParts.h"
#include "assets/download/DownloadGroup.h"

namespace YarvGame::AssetBundleModule {

class AssetBundleUpdater : public IAssetBundleUpdaterPart {
public:
    static constexpr int32_t DefaultDownloadSpeed = 0;
    // DownloadGroup adds one to the id it is given, so this becomes group 0.
    static constexpr int32_t topPriorityDownloadID = -1;
    // Seconds between two saves of the records while a group runs.
    static inline int32_t writeInterval = 30;
    // Each entry ends in a slash. A download copies the list when it is constructed, so a later
    // change does not reach it.
    static inline std::vector<std::string> BaseDownloadingURLs;

    // The updater of the module root, or null when the root has another (or none).
    static AssetBundleUpdater* Get();

    void Initialize() override;
    void OnUpdate() override;
    void Stop() override;
    bool IsSpecialDownloaded(const std::string& abName) const override;

    void UpdateAssetBundleByLevel(int32_t assetBundleLevel, bool frontDownload,
                                  AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                                  AssetBundleDefine::AssetsUpdateCallBack updateCallBack);
    bool DownloadAssetBundleByGroup(const std::vector<std::string>& fileGroup, bool frontDownload,
                                    AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                                    AssetBundleDefine::AssetsUpdateCallBack updateCallBack);
    void Retry();
    void SetDownloadSetting(int32_t frontDownloadNum, int32_t backgroundDownloadNum, int32_t downloadSpeed);

    int32_t FrontDownloadNum();
    void FrontDownloadNum(int32_t value) { frontDownloadNum = value; }
    int32_t BackGroundDownloadNum();
    void BackGroundDownloadNum(int32_t value) { backgroundDownloadNum = value; }
    bool FrontDownloadState() const { return frontDownloadState; }
    void FrontDownloadState(bool value) { frontDownloadState = value; }

    bool IsDownloadingAB(bool isSpecify = false) const;
    bool IsDownloadingAbByLevel(int32_t level) const;
    bool IsDownloadingAbByAbName(const std::string& abName) const;
    void RemoveDownloadingByAbName(const std::string& abName);
    // Null when no queued group has the id; a level's group has the level plus one.
    DownloadGroup* GetGroup(int32_t groupID) const;
    int32_t GetCurrentDownloadGroupId() const;
    float GetDownloadSpeed() const;
    std::vector<std::string> GetDownloadFileLog() const;
    static int SortPriority(const DownloadGroup& a, const DownloadGroup& b);

    int64_t GetUpdateSizeByList(const std::vector<std::string>& downloadGroup);
    int64_t GetUpdateSizeByLevel(int32_t assetBundleLevel);
    int64_t GetUpdateSizeByLevel(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel);
    int64_t GetUpdateSizeByMaxLevel(int32_t max) { return GetUpdateSizeByLevel(0, max); }
    int64_t GetAllSizeByLevel(int32_t assetBundleLevel);
    int64_t GetAllUpdateSize();
    int64_t GetDownLoadPatchSize();

    // Names asked for through DownloadAssetBundleByGroup, duplicates included.
    std::vector<std::string> specialDownloadingList;
    // How many bundles of the front group may load at once while frontDownloadState is set; the
    // background count holds otherwise.
    int32_t frontDownloadNum = 10;
    int32_t backgroundDownloadNum = 2;
    int32_t downloadSpeed = DefaultDownloadSpeed;
    bool frontDownloadState = false;
    DownloadGroup* mainGroup = nullptr;
    std::vector<std::unique_ptr<DownloadGroup>> downloadGroupLists;
    DownloadProgress downloadProgress;

private:
    void AddGroup(std::unique_ptr<DownloadGroup> group);
};

}  // namespace YarvGame::AssetBundleModule
