#pragma once
// The scripts' level downloads behind the start-up resource-update panel: open the panel, queue one
// download level or a range of them with the bundle updater, feed the panel with progress, size and
// speed, and when the download ends store the finished level, close the panel and call the script's end
// function. One download is tracked at a time; a second open replaces the end function and the level.

#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/script/LuaState.h"
#include "startup/panels/UIResUpdateCtrl.h"

// The scripts see it as the global "UIDownloadResManager".
namespace YarvGame::AssetBundleModule {

class UIDownloadResManager {
public:
    static void OpenResUpdateByLua(int32_t assetBundleLevel, bool frontDownload,
                                   const engine::LuaFunction& endCallBack);
    static void OpenResUpdateByLua(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel, bool frontDownload,
                                   const engine::LuaFunction& endCallBack, bool isVideoMode);
    static void CloseResUpdateUI();
    static void SetSortLayer(const std::string& sortLayer, int32_t order);

    static void SetResUpdateInfo(float downloadSpeed, int64_t nowSize, int64_t totalSize);
    static void UpdateProcessBarValue(float processVal);
    static void ChangeResUpdateUIState(YarvGame::StartUp::UIResUpdateStateEnum state);
    static void StartDownloadRes(int32_t assetBundleLevel, bool frontDownload);
    static void StartDownloadResByLevel(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel, bool frontDownload);
    static void AssetsUpdateCallBack(int32_t downloadGroupID, float progress, float downloadSpeed, int64_t tempNowSize,
                                     int64_t tempTotalSize);
    static void AssetsUpdateEndCallBack(int32_t downloadGroupID);

    static YarvGame::StartUp::UIResUpdateCtrl* uiResUpdateCtrl() { return uiResUpdateCtrl_.Get(); }
    static bool isStartDownload() { return isStartDownload_; }
    static int32_t curDownloadLevel() { return curDownloadLevel_; }
    // Forgets everything without touching the panel or the scripts (tests, the logout reset).
    static void Reset();

private:
    static inline engine::Handle<YarvGame::StartUp::UIResUpdateCtrl> uiResUpdateCtrl_;
    static inline engine::LuaFunction downloadEndCallBack_;
    static inline bool isStartDownload_ = false;
    static inline int32_t curDownloadLevel_ = 0;
};

}  // namespace YarvGame::AssetBundleModule
