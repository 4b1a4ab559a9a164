#pragma once
// A set of bundles downloaded together: every needed bundle of one download level, or an explicit list.
// Only the updater's main group advances, once per frame. Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tsl/ordered_map.h>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/download/AssetBundleDownload.h"

namespace YarvGame::AssetBundleModule {

struct DownloadProgress {
    float progress = 0;
    float downloadSpeed = 0;
    int64_t nowSize = 0;
    int64_t totalSize = 0;
};

class DownloadGroup {
public:
    static constexpr float updateTime = 1.0f;

    DownloadGroup();
    ~DownloadGroup();
    DownloadGroup(const DownloadGroup&) = delete;
    DownloadGroup& operator=(const DownloadGroup&) = delete;

    void Initialize(int32_t id, std::deque<std::string> downloadList, int64_t size, int32_t groupPriority,
                    AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                    AssetBundleDefine::AssetsUpdateCallBack updateCallBack);
    DownloadProgress OnUpdate(int32_t downloadNumAtSameTime, int32_t downloadSpeed);
    bool IsDone() const { return downloadDict.empty() && waitingList.empty(); }
    void Retry();
    void Stop();
    void TryWriteAllText();
    void DownLoadAssetBundle(const std::string& name, int32_t downloadSpeed);
    // Appends the name unless it waits or runs already; true when it was appended.
    bool AddToWaitList(const std::string& abName);
    bool IsDownLoading(const std::string& abName) const { return downloadDict.count(abName) != 0; }
    void RemoveDownLoading(const std::string& abName);
    std::vector<std::string> GetDownloadList() const;
    float GetDownloadSpeed() const { return progress.downloadSpeed; }
    int32_t Priority() const { return priority; }
    int32_t GroupID() const { return groupID; }

    int32_t groupID = 0;
    int32_t priority = 0;
    std::deque<std::string> waitingList;
    // Running downloads in the order they were started: polling, error reports and GetDownloadList follow it.
    tsl::ordered_map<std::string, std::unique_ptr<AssetBundleDownload>> downloadDict;
    std::vector<std::string> delList;
    std::vector<std::string> downloadErrorList;
    bool updateError = false;
    std::vector<std::thread> listThread;
    int64_t downloadSize = 0;
    int64_t downloadingSize = 0;
    int64_t lastSize = 0;
    float deltaTime = 0;
    bool isFirst = true;
    double nextWriteTime = 0;
    AssetBundleDefine::AssetsUpdateEndCallBack OnUpdateEnd;
    AssetBundleDefine::AssetsUpdateCallBack OnProgressUpdate;
    DownloadProgress progress;
};

}  // namespace YarvGame::AssetBundleModule
