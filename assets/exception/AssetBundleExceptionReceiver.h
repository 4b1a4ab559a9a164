#pragma once
// The module's default exception receiver turns a load of a bundle that is not on the device into a download
// of that bundle and its missing dependencies, then resumes the load. The game's receiver adds error counting,
// the retry box and the script notifications of these on-demand downloads.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/IAssetBundleException.h"
#include "engine/wiring/Slot.h"

namespace engine {
class LuaValue;
}

namespace YarvGame::AssetBundleModule {

// What the receivers ask of the file set and the updater. Each slot left empty reaches the module root's
// file manager and updater; tests fill them.
struct ExceptionReceiverServices {
    static constexpr engine::SlotUse kUse = engine::SlotUse::Override;

    static inline engine::Slot<std::vector<std::string>(const std::string& abName)> GetDownloadDataByAbName{
        "ExceptionReceiverServices.GetDownloadDataByAbName", "tests", kUse};
    static inline engine::Slot<bool(const std::string& abName)> IsMainGroupDownloading{
        "ExceptionReceiverServices.IsMainGroupDownloading", "tests", kUse};
    static inline engine::Slot<void(const std::string& abName)> RemoveDownloadingByAbName{
        "ExceptionReceiverServices.RemoveDownloadingByAbName", "tests", kUse};
    static inline engine::Slot<bool(const std::vector<std::string>& files, bool frontDownload,
                                    AssetBundleDefine::AssetsUpdateEndCallBack end,
                                    AssetBundleDefine::AssetsUpdateCallBack progress)>
        DownloadAssetBundleByGroup{"ExceptionReceiverServices.DownloadAssetBundleByGroup", "tests", kUse};
    // The updater's Retry.
    static inline engine::Slot<void()> Retry{"ExceptionReceiverServices.Retry", "tests", kUse};
    // The file manager's Continue.
    static inline engine::Slot<void()> ContinueFileList{"ExceptionReceiverServices.ContinueFileList", "tests", kUse};
};

class SubstitutionGroup {
public:
    void Initialize(int32_t id, AssetBundleDefine::AssetSubstitutionCallBack action) {
        groupID = id;
        this->action = std::move(action);
    }
    void InvokeAction(AssetBundleDefine::AssetLoadCallBack assetLoadCall) {
        if (action) action(std::move(assetLoadCall));
    }
    int32_t GroupID() const { return groupID; }

    int32_t groupID = 0;
    AssetBundleDefine::AssetSubstitutionCallBack action;
};

class AssetBundleExceptionReceiver : public IAssetBundleException {
public:
    AssetBundleExceptionReceiver() = default;
    ~AssetBundleExceptionReceiver() override;

    void LoadExceptionCallBack(EmAbExceptionType emAbExceptionType, const std::string& abName,
                               AssetBundleDefine::AssetSubstitutionCallBack action) override;
    void DownLoadExceptionCallBack(EmAbExceptionType emAbExceptionType, const std::string& abname) override;
    virtual void LoadCallBack(EmAbExceptionType emAbExceptionType, const std::string& abName, int32_t subsGroupID);
    virtual void DownloadCallBack(EmAbExceptionType emAbExceptionType, const std::string& abName);
    virtual void OnAssetsUpdateEnd(int32_t downloadGroupID);
    virtual void UpdateCallBack(int32_t downloadGroupID, float progress, float downloadSpeed, int64_t nowSize,
                                int64_t totalSize);

    SubstitutionGroup* GetGroup(int32_t id);

protected:
    std::map<int32_t, SubstitutionGroup> subsGroupDic;
    int32_t tmpGroupID = 0;
    // The download callbacks can outlive the receiver (a group still queued when the locator goes).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Bundle download errors per bundle; five errors of one bundle end the silent retries.
class DownloadErrorEntityManager {
public:
    static DownloadErrorEntityManager& Instance();
    void Add(const std::string& abName);
    bool CheckIsMaxRetry() const;
    void Clear() { downloadErrorDic.clear(); }
    void Print() const;
    int32_t Count(const std::string& abName) const;

    int32_t maxRetry = 5;

private:
    // In the order the bundles first failed, which Print keeps.
    tsl::ordered_map<std::string, int32_t> downloadErrorDic;
};

}  // namespace YarvGame::AssetBundleModule

namespace YarvGame {

// The start-up module's message box, which a later part of the client provides. Until it is installed the
// box cannot be shown: the failure is logged and nothing is retried (no silent endless loop).
struct StartUpMessageBox {
    static constexpr int32_t NetworkError = 3;  // message type
    static constexpr int32_t DOWNLOAD_AB_COMMON_FAIL = 10501;
    // `StartUpModule.messageOkCallBack`: shows the box; onOk runs when the user confirms.
    static inline engine::Slot<void(int32_t messageType, int32_t code, std::function<void()> onOk)> messageOkCallBack{
        "StartUpMessageBox.messageOkCallBack", "yarv_startup_framework"};
    // `UI_MessageBox_Manager.isSilent`.
    static inline engine::Slot<bool()> isSilent{"StartUpMessageBox.isSilent", "yarv_startup_panels"};
};

}  // namespace YarvGame

namespace YarvGame::AssetBundleModule {

// The game's receiver (the scripts know it by its bare name).
class DownLoadExceptionReceiver : public YarvGame::AssetBundleModule::AssetBundleExceptionReceiver {
public:
    using EmAbExceptionType = YarvGame::AssetBundleModule::EmAbExceptionType;

    // Calls into the scripts' "GL_SubPack_C" table; empty: through the script host (a missing function is
    // skipped). Tests record the calls here.
    static inline engine::Slot<void(const std::string& func, const std::vector<engine::LuaValue>& args)> CallScript{
        "DownLoadExceptionReceiver.CallScript", "tests", engine::SlotUse::Override};

    void LoadCallBack(EmAbExceptionType emAbExceptionType, const std::string& abName, int32_t subsGroupID) override;
    void DownloadCallBack(EmAbExceptionType emAbExceptionType, const std::string& abName) override;
    void OnAssetsUpdateEnd(int32_t downloadGroupID) override;
    void UpdateCallBack(int32_t downloadGroupID, float progress, float downloadSpeed, int64_t nowSize,
                        int64_t totalSize) override;
    static bool CheckIsSpecialDownload(const std::string& abName);

    // Makes the locators hand out these receivers (the module's default and the game's).
    static void InstallFactories();
};

}  // namespace YarvGame::AssetBundleModule
