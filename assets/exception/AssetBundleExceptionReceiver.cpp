/*
 * Turns a load that failed for want of a bundle into a download and resumes the load when that
 * ends, and decides how a failed download is retried. LoadExceptionCallBack stores the load's
 * continuation under an id of its own, queues the files, and the end callback finds the
 * continuation again by that id. Download errors go to DownloadCallBack, where the game's receiver
 * counts them per bundle and retries silently or asks the player. The helpers at the top use a
 * filled service slot first and otherwise the real file manager or updater.
 */
#include "assets/exception/AssetBundleExceptionReceiver.h"

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/download/DownloadGroup.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "host/lua/Util.h"

namespace YarvGame::AssetBundleModule {

// ---------------------------------------------------------------- services

namespace {
using S = ExceptionReceiverServices;

std::vector<std::string> GetDownloadData(const std::string& name) {
    if (S::GetDownloadDataByAbName) return S::GetDownloadDataByAbName(name);
    return AssetBundleManager::fileManager().GetDownloadDataByAbName(name, true);
}

// False as well when there is no updater or no main group yet.
bool IsMainGroupDownloading(const std::string& name) {
    if (S::IsMainGroupDownloading) return S::IsMainGroupDownloading(name);
    auto* updater = AssetBundleUpdater::Get();
    return updater && updater->mainGroup && updater->mainGroup->IsDownLoading(name);
}

void RemoveDownloading(const std::string& name) {
    if (S::RemoveDownloadingByAbName) return S::RemoveDownloadingByAbName(name);
    if (auto* updater = AssetBundleUpdater::Get()) updater->RemoveDownloadingByAbName(name);
}

// The true passed on is the frontDownload argument. Without an updater the error is logged, false
// is returned and neither callback runs.
bool DownloadByGroup(const std::vector<std::string>& files, AssetBundleDefine::AssetsUpdateEndCallBack end,
                     AssetBundleDefine::AssetsUpdateCallBack progress) {
    if (S::DownloadAssetBundleByGroup)
        return S::DownloadAssetBundleByGroup(files, true, std::move(end), std::move(progress));
    auto* updater = AssetBundleUpdater::Get();
    if (!updater) {
        engine::Log::Error("[AssetBundleExceptionReceiver] no updater to download the missing bundles");
        return false;
    }
    return updater->DownloadAssetBundleByGroup(files, true, std::move(end), std::move(progress));
}

}  // namespace

// Used by the silent retries and by the message box's confirm; does nothing when there is neither
// a filled slot nor an updater.
void RetryDownloads() {
    if (S::Retry) return S::Retry();
    if (auto* updater = AssetBundleUpdater::Get()) updater->Retry();
}

void ContinueFileList() {
    if (S::ContinueFileList) return S::ContinueFileList();
    AssetBundleManager::fileManager().Continue();
}

// ---------------------------------------------------------------- default receiver

AssetBundleExceptionReceiver::~AssetBundleExceptionReceiver() { *alive_ = false; }

// Every exception is first reported through the virtual LoadCallBack, with -1 because no
// substitution exists yet. Only LoadNoRes goes on to a download; for other types the action is
// dropped.
void AssetBundleExceptionReceiver::LoadExceptionCallBack(EmAbExceptionType type, const std::string& abName,
                                                         AssetBundleDefine::AssetSubstitutionCallBack action) {
    LoadCallBack(type, abName, -1);
    if (type != EmAbExceptionType::LoadNoRes) return;
    // Ids count up from 0, so -1 never matches a stored group. This id is separate from the
    // download group's id that the callbacks receive.
    int32_t id = tmpGroupID++;
    SubstitutionGroup group;
    group.Initialize(id, std::move(action));

    std::vector<std::string> files = GetDownloadData(abName);
    for (size_t i = files.size(); i-- > 0;) {
        const std::string& file = files[i];
        // The main group gives up a file it is already downloading before the new group asks for
        // it.
        if (IsMainGroupDownloading(file)) RemoveDownloading(file);
        engine::Log::Error("资源:" + abName + "依赖的资源" + file + "需要下载,可能不是直接依赖");
    }
    // The callbacks hold only a weak reference, so they do not keep the flag alive, and they must
    // check it before touching this.
    std::weak_ptr<bool> alive = alive_;
    auto end = AssetBundleDefine::AssetsUpdateEndCallBack(
        std::function<void(int32_t)>([this, alive, abName, id](int32_t groupId) {
            auto live = alive.lock();
            if (!live || !*live) return;
            // The download group's id goes to the end notification, while the captured id selects
            // the continuation to resume.
            OnAssetsUpdateEnd(groupId);
            LoadCallBack(EmAbExceptionType::DownloadFinish, abName, id);
        }));
    auto progress =
        AssetBundleDefine::AssetsUpdateCallBack(std::function<void(int32_t, float, float, int64_t, int64_t)>(
            [this, alive](int32_t groupId, float p, float speed, int64_t now, int64_t total) {
                auto live = alive.lock();
                if (!live || !*live) return;
                UpdateCallBack(groupId, p, speed, now, total);
            }));
    // Added before the group is queued: a group that ends at once must find its substitution.
    subsGroupDic[id] = std::move(group);
    DownloadByGroup(files, std::move(end), std::move(progress));
}

void AssetBundleExceptionReceiver::DownLoadExceptionCallBack(EmAbExceptionType type, const std::string& abname) {
    DownloadCallBack(type, abname);
}

// Only DownloadFinish resumes a load: the stored action is called with an empty load callback. An
// unknown id, such as the -1 of the first report, does nothing.
void AssetBundleExceptionReceiver::LoadCallBack(EmAbExceptionType type, const std::string&, int32_t subsGroupID) {
    if (type != EmAbExceptionType::DownloadFinish) return;
    if (auto* group = GetGroup(subsGroupID)) {
        auto action = group->action;  // the resumed load may add groups and move this one
        if (action) action(AssetBundleDefine::AssetLoadCallBack());
    }
}

// These three do nothing by default; the game's receiver overrides them.
void AssetBundleExceptionReceiver::DownloadCallBack(EmAbExceptionType, const std::string&) {}
void AssetBundleExceptionReceiver::OnAssetsUpdateEnd(int32_t) {}
void AssetBundleExceptionReceiver::UpdateCallBack(int32_t, float, float, int64_t, int64_t) {}

// Null for an unknown id. The pointer goes into the map and stays valid as long as that entry
// exists.
SubstitutionGroup* AssetBundleExceptionReceiver::GetGroup(int32_t id) {
    auto it = subsGroupDic.find(id);
    return it == subsGroupDic.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- error counts

DownloadErrorEntityManager& DownloadErrorEntityManager::Instance() {
    static DownloadErrorEntityManager instance;
    return instance;
}

// A bundle seen for the first time starts at 0, so its first failure gives 1.
void DownloadErrorEntityManager::Add(const std::string& abName) { ++downloadErrorDic[abName]; }

// One bundle at the limit is enough, and counts are not added together: with a limit of 5, two
// bundles at 4 each give false, one at 5 gives true.
bool DownloadErrorEntityManager::CheckIsMaxRetry() const {
    for (const auto& [name, count] : downloadErrorDic) {
        if (count >= maxRetry) return true;
    }
    return false;
}

void DownloadErrorEntityManager::Print() const {
    for (const auto& [name, count] : downloadErrorDic) engine::Log::WarningF("资源{}下载出错的次数{}", name, count);
}

// Looks up with find, so asking about a bundle does not create an entry that Print would list.
int32_t DownloadErrorEntityManager::Count(const std::string& abName) const {
    auto it = downloadErrorDic.find(abName);
    return it == downloadErrorDic.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- the game's receiver

using YarvGame::AssetBundleModule::DownloadErrorEntityManager;
using YarvGame::AssetBundleModule::EmAbExceptionType;

namespace {
void CallSubPack(const std::string& func, const std::vector<engine::LuaValue>& args) {
    if (DownLoadExceptionReceiver::CallScript) return DownLoadExceptionReceiver::CallScript(func, args);
    LuaFramework::Util::CallMethod("GL_SubPack_C", func, args);
}
}  // namespace

void DownLoadExceptionReceiver::LoadCallBack(EmAbExceptionType type, const std::string& abName, int32_t subsGroupID) {
    // The base runs first, so on DownloadFinish the load's action is called before the scripts are
    // told. Other exception types are not passed to the scripts.
    AssetBundleExceptionReceiver::LoadCallBack(type, abName, subsGroupID);
    if (type == EmAbExceptionType::LoadNoRes || type == EmAbExceptionType::DownloadFinish)
        CallSubPack("LoadCallBack", {engine::LuaValue(static_cast<int32_t>(type)), engine::LuaValue(abName)});
}

void DownLoadExceptionReceiver::OnAssetsUpdateEnd(int32_t downloadGroupID) {
    CallSubPack("OnAssetsUpdateEnd", {engine::LuaValue(downloadGroupID)});
}

void DownLoadExceptionReceiver::UpdateCallBack(int32_t downloadGroupID, float progress, float downloadSpeed,
                                               int64_t nowSize, int64_t totalSize) {
    // The sizes travel as doubles, which hold whole numbers exactly up to 2^53.
    CallSubPack("UpdateCallBack",
                {engine::LuaValue(downloadGroupID), engine::LuaValue(progress), engine::LuaValue(downloadSpeed),
                 engine::LuaValue(static_cast<double>(nowSize)), engine::LuaValue(static_cast<double>(totalSize))});
}

// These two files are never counted as bundle errors; a failure goes straight to the message box,
// and confirming it continues the file list instead of retrying the updater.
bool DownLoadExceptionReceiver::CheckIsSpecialDownload(const std::string& abName) {
    return abName == "FileList.json" || abName == "AssetBundleManifest.json";
}

// With a limit of 5, a bundle's failures 1 to 4 are retried silently. The fifth gets past the
// count check and leads to the message box, unless silent mode is on.
void DownLoadExceptionReceiver::DownloadCallBack(EmAbExceptionType, const std::string& abName) {
    engine::Log::Info("【分包下载模块】下载出现异常==异常ab包名称==>" + abName);
    bool special = CheckIsSpecialDownload(abName);
    if (!special) {
        auto& errors = DownloadErrorEntityManager::Instance();
        errors.Add(abName);
        if (!errors.CheckIsMaxRetry()) {
            engine::Log::Warning("不在最大重置下载次数内，不需要弹下载失败的弹窗");
            YarvGame::AssetBundleModule::RetryDownloads();
            return;
        }
        // The counts are kept here, so until they are cleared each later bundle failure comes back
        // to this check.
        if (YarvGame::StartUpMessageBox::isSilent && YarvGame::StartUpMessageBox::isSilent()) {
            YarvGame::AssetBundleModule::RetryDownloads();
            engine::Log::Warning("当前处于静默弹窗的模式，不需要弹出下载异常的弹窗，直接静默重试下载");
            return;
        }
    }
    if (!YarvGame::StartUpMessageBox::messageOkCallBack) {
        engine::Log::Error("[DownLoadExceptionReceiver] no start-up message box to ask for a retry of " + abName);
        return;
    }
    // The confirm handler captures only the flag, not this, so it does not depend on the receiver
    // still existing when the player answers.
    YarvGame::StartUpMessageBox::messageOkCallBack(YarvGame::StartUpMessageBox::NetworkError,
                                                   YarvGame::StartUpMessageBox::DOWNLOAD_AB_COMMON_FAIL, [special] {
                                                       if (special) {
                                                           YarvGame::AssetBundleModule::ContinueFileList();
                                                       } else {
                                                           YarvGame::AssetBundleModule::RetryDownloads();
                                                           // Print must come before Clear, which drops the
                                                           // counts it lists. After that each bundle has its
                                                           // full number of silent retries again.
                                                           DownloadErrorEntityManager::Instance().Print();
                                                           DownloadErrorEntityManager::Instance().Clear();
                                                       }
                                                   });
}

// Each factory call makes a new receiver and hands its ownership to the caller.
void DownLoadExceptionReceiver::InstallFactories() {
    YarvGame::AssetBundleModule::AbsAssetBundleLocator::DefaultReceiverFactory.Fill(
        [] { return std::make_unique<YarvGame::AssetBundleModule::AssetBundleExceptionReceiver>(); });
    YarvGame::ZQAssetBundleLocator::GameReceiverFactory.Fill(
        [] { return std::make_unique<DownLoadExceptionReceiver>(); });
}

// ---------------------------------------------------------------- script publication

#include "engine/script/LuaClass.h"

// Scripts get a pointer to the same instance that DownloadCallBack counts in, so a Clear from a
// script also restarts the silent retries.
YARV_LUA_PUBLISH(DownloadErrorEntityManager) {
    engine::LuaClass<DownloadErrorEntityManager>("DownloadErrorEntityManager")
        .StaticProperty("Instance", [] { return &DownloadErrorEntityManager::Instance(); })
        .Field("maxRetry", &DownloadErrorEntityManager::maxRetry)
        .Method("CheckIsMaxRetry", &DownloadErrorEntityManager::CheckIsMaxRetry)
        .Method("Add", &DownloadErrorEntityManager::Add)
        .Method("Clear", &DownloadErrorEntityManager::Clear)
        .Method("Print", &DownloadErrorEntityManager::Print);
}

}  // namespace YarvGame::AssetBundleModule
