/*
 * Runs a script-requested bundle download behind one shared update panel, with all its state in
 * static members. Opening creates or reuses the panel, records the end function and the level,
 * then hands the work to the bundle updater with two static callbacks. Progress reports flow
 * through AssetsUpdateCallBack to the panel. The end report goes to AssetsUpdateEndCallBack, which
 * calls the script, stores the level and closes the panel. Both callbacks ignore reports unless
 * isStartDownload_ is set.
 */
#include "startup/leveldownload/UIDownloadResManager.h"

#include <fmt/format.h>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Canvas.h"
#include "ui/panel/PanelManager.h"

namespace YarvGame::AssetBundleModule {

using StartUp::UIResUpdateCtrl;
using StartUp::UIResUpdateStateEnum;

// Passes the level as both start and maximum, which selects the single-level path in the longer
// overload, with video mode off.
void UIDownloadResManager::OpenResUpdateByLua(int32_t assetBundleLevel, bool frontDownload,
                                              const engine::LuaFunction& endCallBack) {
    OpenResUpdateByLua(assetBundleLevel, assetBundleLevel, frontDownload, endCallBack, false);
}

void UIDownloadResManager::OpenResUpdateByLua(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel,
                                              bool frontDownload, const engine::LuaFunction& endCallBack,
                                              bool isVideoMode) {
    // An open panel is reused as it stands, and isVideoMode then has no effect.
    if (!uiResUpdateCtrl_) {
        // Set ahead of CreatePanel so that the value is in place when the new panel comes up.
        UIResUpdateCtrl::isPlayVideo = isVideoMode;
        LuaFramework::PanelManager::CreatePanel(
            UIResUpdateCtrl::kPanelPath,
            [](engine::SceneObject* panel) {
                auto* ctrl = panel ? panel->GetComponent<UIResUpdateCtrl>() : nullptr;
                // A panel that failed to load or lacks the component leaves the handle empty, and
                // the forwarding methods below then do nothing.
                if (!ctrl) return;
                uiResUpdateCtrl_ = engine::Handle<UIResUpdateCtrl>(ctrl);
                ctrl->SetButtonRestCacheIsShow(false);
            },
            true);
    }
    downloadEndCallBack_ = endCallBack;
    // Must be set before the updater is started, since both callbacks drop their reports while it
    // is false.
    isStartDownload_ = true;
    SetSortLayer("Default", 60);
    UpdateProcessBarValue(0);
    ChangeResUpdateUIState(UIResUpdateStateEnum::ResUpdating);
    // The top of the range is what gets recorded at the end: opening 2 to 5 keeps 5.
    curDownloadLevel_ = maxAssetBundleLevel;
    // Start 3 and maximum 3 let the updater work by level; start 2 and maximum 5 go through a file
    // list built for the range.
    if (startAssetBundleLevel == maxAssetBundleLevel)
        StartDownloadRes(maxAssetBundleLevel, frontDownload);
    else
        StartDownloadResByLevel(startAssetBundleLevel, maxAssetBundleLevel, frontDownload);
}

// Drops the end function without calling it, so a script that closes the panel itself gets no end
// call from here.
void UIDownloadResManager::CloseResUpdateUI() {
    curDownloadLevel_ = 0;
    if (UIResUpdateCtrl* ctrl = uiResUpdateCtrl_.Get()) {
        LuaFramework::PanelManager::ClosePanelUI(ctrl->sceneObject(), true);
        // An empty handle makes the next open create a new panel.
        uiResUpdateCtrl_ = nullptr;
    }
    downloadEndCallBack_ = engine::LuaFunction();
}

void UIDownloadResManager::SetSortLayer(const std::string& sortLayer, int32_t order) {
    UIResUpdateCtrl* ctrl = uiResUpdateCtrl_.Get();
    // The handle is checked at each use because the panel may be absent; the request is then
    // dropped, not kept for a later panel.
    if (!ctrl) return;
    if (auto* canvas = ctrl->sceneObject()->GetComponent<engine::Canvas>()) {
        canvas->sortingLayerName = sortLayer;
        canvas->sortingOrder = order;
    }
}

void UIDownloadResManager::SetResUpdateInfo(float downloadSpeed, int64_t nowSize, int64_t totalSize) {
    if (UIResUpdateCtrl* ctrl = uiResUpdateCtrl_.Get()) ctrl->SetInfo(downloadSpeed, nowSize, totalSize);
}

void UIDownloadResManager::UpdateProcessBarValue(float processVal) {
    if (UIResUpdateCtrl* ctrl = uiResUpdateCtrl_.Get()) ctrl->SetProcessBarValue(processVal);
}

void UIDownloadResManager::ChangeResUpdateUIState(UIResUpdateStateEnum state) {
    if (UIResUpdateCtrl* ctrl = uiResUpdateCtrl_.Get()) ctrl->ChangeState(state);
}

namespace {
// Both callbacks wrap static functions, so they hold no object that would have to outlive the
// download.
AssetBundleDefine::AssetsUpdateEndCallBack EndCallBack() {
    return std::function<void(int32_t)>(&UIDownloadResManager::AssetsUpdateEndCallBack);
}
AssetBundleDefine::AssetsUpdateCallBack ProgressCallBack() {
    return std::function<void(int32_t, float, float, int64_t, int64_t)>(&UIDownloadResManager::AssetsUpdateCallBack);
}

// Returns null after logging when there is no updater; callers must test the result before using
// it.
AssetBundleUpdater* Updater() {
    AssetBundleUpdater* updater = AssetBundleUpdater::Get();
    if (!updater) engine::Log::Error("[资源更新模块]no bundle updater: nothing is downloaded");
    return updater;
}
}  // namespace

void UIDownloadResManager::StartDownloadRes(int32_t assetBundleLevel, bool frontDownload) {
    if (auto* updater = Updater())
        updater->UpdateAssetBundleByLevel(assetBundleLevel, frontDownload, EndCallBack(), ProgressCallBack());
}

void UIDownloadResManager::StartDownloadResByLevel(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel,
                                                   bool frontDownload) {
    // The range is turned into file names first, so the updater receives them as one group instead
    // of a level number.
    const std::vector<std::string> files =
        AssetBundleManager::fileManager().GetDownloadFileList(startAssetBundleLevel, maxAssetBundleLevel);
    if (files.empty()) {
        // The panel stays open and no end function is called: the scripts close it themselves.
        engine::Log::Info(
            fmt::format("[资源更新模块]没有L{0}-L{1}的任何资源下载", startAssetBundleLevel, maxAssetBundleLevel));
        return;
    }
    engine::Log::Info(fmt::format("[资源更新模块]开始下载L{0}-L{1}的资源", startAssetBundleLevel, maxAssetBundleLevel));
    if (auto* updater = Updater())
        updater->DownloadAssetBundleByGroup(files, frontDownload, EndCallBack(), ProgressCallBack());
}

void UIDownloadResManager::AssetsUpdateCallBack(int32_t, float progress, float downloadSpeed, int64_t tempNowSize,
                                                int64_t tempTotalSize) {
    // Drops progress that arrives after the end report or after Reset, when no download is
    // tracked.
    if (!isStartDownload_) return;
    SetResUpdateInfo(downloadSpeed, tempNowSize, tempTotalSize);
    UpdateProcessBarValue(progress);
}

void UIDownloadResManager::AssetsUpdateEndCallBack(int32_t downloadGroupID) {
    if (!isStartDownload_) return;
    // Cleared before the script runs: a repeated end report is ignored, while a download opened by
    // the end function can set the flag again.
    isStartDownload_ = false;
    // Held until the panel is closed: the end function runs first and may reopen a download.
    const engine::LuaFunction end = downloadEndCallBack_;
    // The script receives the updater's group id, not the level. Without a valid end function the
    // steps below still run.
    if (end.IsValid()) end.CallLogged({engine::LuaValue(downloadGroupID)});
    // Has to precede CloseResUpdateUI, which sets curDownloadLevel_ to 0; after a download of
    // level 3 the other order would store 0.
    DownloadStepCacheManager::SetDownloadFinish(curDownloadLevel_);
    CloseResUpdateUI();
    DownloadErrorEntityManager::Instance().Clear();
}

void UIDownloadResManager::Reset() {
    uiResUpdateCtrl_ = nullptr;
    downloadEndCallBack_ = engine::LuaFunction();
    // From here on, late reports from an updater still at work are ignored by both callbacks.
    isStartDownload_ = false;
    curDownloadLevel_ = 0;
}

}  // namespace YarvGame::AssetBundleModule

YARV_LUA_PUBLISH(UIDownloadResManager) {
    using YarvGame::AssetBundleModule::UIDownloadResManager;
    // The lambdas choose between the two C++ overloads, whose shared name alone would be
    // ambiguous; scripts see one name, taking three or five arguments.
    engine::LuaClass<UIDownloadResManager>("UIDownloadResManager")
        .Static("OpenResUpdateByLua",
                [](int32_t level, bool front, const engine::LuaFunction& end) {
                    UIDownloadResManager::OpenResUpdateByLua(level, front, end);
                })
        .Static("OpenResUpdateByLua",
                [](int32_t start, int32_t max, bool front, const engine::LuaFunction& end, bool isVideoMode) {
                    UIDownloadResManager::OpenResUpdateByLua(start, max, front, end, isVideoMode);
                })
        .Static("CloseResUpdateUI", &UIDownloadResManager::CloseResUpdateUI)
        .Static("SetSortLayer", &UIDownloadResManager::SetSortLayer);
}
