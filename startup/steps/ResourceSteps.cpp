/*
 * Brings up the resource system, updates the bundles and preloads them, either as sub-steps or
 * through AssetUpdate, a static machine driven by polling OnUpdate. Both forms share
 * StartUpdateDownload and MarkLevelZeroAfter, and both wait for the project's confirmation before
 * a download. Work finishes in callbacks that may arrive late: the sub-steps check forceStopStart
 * and mostly their state, while AssetUpdate compares the generation number captured when the work
 * began. The manifest is loaded before the preload in both forms.
 */
#include "startup/steps/ResourceSteps.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "startup/framework/MessageType.h"
#include "startup/framework/StartUpErrorCode.h"
#include "startup/framework/StartUpModule.h"

namespace YarvGame::StartUp {

using AssetBundleModule::AssetBundleDefine;
using AssetBundleModule::AssetBundleLoader;
using AssetBundleModule::AssetBundleManager;
using AssetBundleModule::AssetBundleUpdater;
using AssetBundleModule::DownloadStepCacheManager;

namespace {

const std::string kRule90(90, '-');
const std::string kRule86(86, '-');

// Looked up on every call, not kept, and a missing updater raises an error. In the polled machine
// OnUpdate catches that error, pauses and names the step in it.
AssetBundleUpdater& Updater() {
    AssetBundleUpdater* updater = AssetBundleUpdater::Get();
    if (!updater) throw engine::InvalidOperationException("[Login.Step5]资源模块没有下载器");
    return *updater;
}

AssetBundleLoader& Loader() {
    AssetBundleLoader* loader = AssetBundleLoader::Get();
    if (!loader) throw engine::InvalidOperationException("[Login.Step5]资源模块没有加载器");
    return *loader;
}

// The download level the update covers when bundles are divided: the cached finished level, 0 when none.
int32_t CachedLevel() {
    const int32_t level = DownloadStepCacheManager::GetCacheDownloadLevel();
    engine::Log::Info(engine::Format("[资源更新模块]cacheDownloadLevel={0}", level));
    // A negative cached level counts as level 0: -1 gives 0, while 2 stays 2.
    return std::max(0, level);
}

// Starts the confirmed download. False when the divided list is empty: nothing was started then.
bool StartUpdateDownload(AssetBundleDefine::AssetsUpdateEndCallBack end,
                         AssetBundleDefine::AssetsUpdateCallBack progress) {
    AssetBundleUpdater& updater = Updater();
    auto& files = AssetBundleManager::fileManager();
    // CheckAssetsUpdate splits on the same condition and uses the same cached level, so the size
    // put up for confirmation and the download started here cover the same levels. Change both
    // together.
    if (!files.IsDivideAssetBundle()) {
        updater.UpdateAssetBundleByLevel(0, true, std::move(end), std::move(progress));
        return true;
    }
    const int32_t level = CachedLevel();
    std::vector<std::string> list = files.GetDownloadFileList(level);
    // Neither callback is used on this path, so the caller has to report the end itself when this
    // returns false.
    if (list.empty()) {
        engine::Log::Info(engine::Format("[资源更新模块]登录之前没有L0-L{0}的任何资源更新", level));
        return false;
    }
    updater.DownloadAssetBundleByGroup(list, true, std::move(end), std::move(progress));
    engine::Log::Info(engine::Format("[资源更新模块]登录之前更新下载L0-L{0}级别的所有资源", level));
    return true;
}

// Marks level 0 finished after the level-0 group, which also reports when the level had nothing to fetch.
void MarkLevelZeroAfter(int32_t downloadGroupID) {
    // Group 1 is the level-0 group. The callers pass 0 when no download was started, and that id
    // marks nothing.
    if (downloadGroupID == 1 && AssetBundleManager::IsNeedDownloadAssetBundle)
        DownloadStepCacheManager::SetDownloadFinish(0);
}

// Maps the resource module's message kinds to those of the start-up boxes. It calls show at most
// once and before returning, so the callers' lambdas can capture by reference and move the button
// callbacks out. Other kinds show no box, and then no button callback runs.
void ShowResourceBox(ResourceMessageType msg, const std::function<void(MessageType)>& show) {
    switch (msg) {
        case ResourceMessageType::Unknown: show(MessageType::Unknown); break;
        case ResourceMessageType::NetworkError: show(MessageType::NetworkError); break;
        default: break;
    }
}

}  // namespace

// ---- step 4 ----

void SubStepResourceSystem::Start() {
    StartUpSubStep::Start();
    auto end = Guard<>([this] {
        engine::Log::Info("[Login.Step4]第四步，初始化资源管理系统结束" + kRule86);
        // On a forced stop the sub-step is left unfinished, so this callback does not move
        // start-up on.
        if (forceStopStart) return;
        Finish();
    });
    ResourceModule::Initalize(OnResourceMessageOk, OnResourceMessageOkCancel, assetBundleLocator,
                              assetsNeedUpdateCallback, end);
    engine::Log::Info("[Login.Step4]第四步，初始化资源管理系统" + kRule90);
}

void SubStepResourceSystem::OnResourceMessageOk(ResourceMessageType msg, std::function<void()> okCallBack) {
    ShowResourceBox(msg, [&](MessageType kind) {
        // Read when the message arrives, not when the resource system is set up, so a handler
        // installed or replaced later is the one used. Without a handler the message is logged and
        // okCallBack is not called.
        MessageOkCallBack box = StartUpModule::messageOkCallBack;
        if (!box) {
            engine::Log::Error("[Login.Step5]没有设置消息框回调，资源模块的消息没有显示");
            return;
        }
        box(kind, StartUpErrorCode::RESOURCE_COMMON_ERROR, std::move(okCallBack));
    });
}

void SubStepResourceSystem::OnResourceMessageOkCancel(ResourceMessageType msg, std::function<void()> okCallBack,
                                                      std::function<void()> cancelCallBack) {
    ShowResourceBox(msg, [&](MessageType kind) {
        MessageOkCancelCallBack box = StartUpModule::messageOkCancelCallBack;
        if (!box) {
            engine::Log::Error("[Login.Step5]没有设置消息框回调，资源模块的消息没有显示");
            return;
        }
        box(kind, StartUpErrorCode::RESOURCE_COMMON_ERROR, std::move(okCallBack), std::move(cancelCallBack));
    });
}

// ---- step 5: the update ----

void SubStepAssetsUpdate::Start() {
    StartUpSubStep::Start();
    // The step ends at once during maintenance, in simulation mode or when there is nothing to
    // fetch; only the last of these marks level 0 finished. Otherwise it stays open until the
    // download reports its end.
    if (IsServerMaintenanceDuring) {
        engine::Log::Info("[Login.Step5]服务器维护中，跳过热更步骤");
    } else if (AssetBundleManager::IsNeedDownloadAssetBundle) {
        const int64_t size = Updater().GetDownLoadPatchSize();
        if (size > 0) {
            // The pause comes before the request, so if the confirmation is answered inside
            // OnAssetsNeedUpdate, the pause does not land on top of a download already started.
            Pause();
            engine::Log::Info("[Login.Step5]需要热更，大小：" + std::to_string(size) + "，等待项目确认");
            ResourceModule::OnAssetsNeedUpdate(size, Guard<>([this] {
                                                   if (forceStopStart) return;
                                                   UpdateAssets();
                                               }));
            return;
        }
        engine::Log::Info("[Login.Step5]不需要热更，跳过热更步骤");
        DownloadStepCacheManager::SetDownloadFinish(0);
    } else {
        engine::Log::Info("[Login.Step5]模拟模式不需要热更，跳过热更步骤");
    }
    FinishAndPause();
}

void SubStepAssetsUpdate::UpdateAssets() {
    auto end = Guard<int32_t>([this](int32_t id) { OnAssetsUpdateEnd(id); });
    // An empty list would leave the step waiting for an end that never comes.
    if (!StartUpdateDownload(end, assetsUpdate)) OnAssetsUpdateEnd(0);
}

void SubStepAssetsUpdate::OnAssetsUpdateEnd(int32_t downloadGroupID) {
    // A chained group can report more than once; the sub-step ends once.
    if (forceStopStart || state == SubStepState::End) return;
    // The project's callback runs first, while the sub-step is still open; finishing comes last,
    // after the level mark has been written.
    if (assetsUpdateEnd) assetsUpdateEnd(downloadGroupID);
    MarkLevelZeroAfter(downloadGroupID);
    FinishAndPause();
}

engine::Routine SubStepAssetsUpdate::Stop() {
    // This is a plain function, not a coroutine, so the state is End from the call itself, before
    // the returned routine is run. A download report that arrives after that is dropped in
    // OnAssetsUpdateEnd.
    state = SubStepState::End;
    return StartUpSubStep::Stop();
}

// ---- step 5: the preload ----

void SubStepAssetsPreload::Start() {
    StartUpSubStep::Start();
    AssetBundleLoader& loader = Loader();
    loader.LoadManifestAsset();
    engine::Log::Info("[Login.Step5]开始预加载资源");
    // The closure shares ownership, so the preload record outlives a change of the member while
    // bundles are loading. Without a record an empty preload is run, and the step still ends
    // through the same callback.
    std::shared_ptr<AssetsPreload> preload = assetsPreload;
    loader.PreloadOnStart(preload ? preload->bundlePreload : AssetBundleLoader::BundlePreload{},
                          Guard<>([this, preload] {
                              engine::Log::Info("[Login.Step5]预加载资源结束");
                              // A preload that completes after a stop calls neither the project's
                              // callback nor FinishAndPause.
                              if (forceStopStart || state == SubStepState::End) return;
                              if (preload && preload->preloadCallback) preload->preloadCallback();
                              FinishAndPause();
                          }));
}

engine::Routine SubStepAssetsPreload::Stop() {
    // Set at the call, as in the update sub-step, so the preload's end callback finds the step
    // closed.
    state = SubStepState::End;
    return StartUpSubStep::Stop();
}

// ---- the polled machine ----

std::string AssetsUpdateStepName(AssetsUpdateStep step) {
    switch (step) {
        case AssetsUpdateStep::None: return "None";
        case AssetsUpdateStep::Start: return "Start";
        case AssetsUpdateStep::CheckAssetsUpdate: return "CheckAssetsUpdate";
        case AssetsUpdateStep::AssetsUpdate: return "AssetsUpdate";
        case AssetsUpdateStep::PreloadResource: return "PreloadResource";
        case AssetsUpdateStep::End: return "End";
        case AssetsUpdateStep::Stop: return "Stop";
    }
    // A value without a case above is given as its number, so an error text can still name it.
    return std::to_string(static_cast<int32_t>(step));
}

// Begins a new run of the polled machine. All four arguments are required: a missing one is logged
// and the method returns before any state changes, so a run already under way goes on untouched.
// The work itself starts with later OnUpdate calls.
void AssetUpdate::Start(std::shared_ptr<AssetsPreload> _assetsPreload,
                        AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                        AssetBundleDefine::AssetsUpdateCallBack updateCallBack, StepEndCallBack callBack) {
    engine::Log::Info("[Login.Step5]第五步，资源更新" + kRule90);
    if (!_assetsPreload) {
        engine::Log::Error("[Login.Step5]错误，初始化的时候没有传入AssetsPreload对象");
        return;
    }
    if (!updateEndCallBack) {
        engine::Log::Error("[Login.Step5]错误，初始化的时候没有传入AssetsUpdateEndCallBack方法");
        return;
    }
    if (!updateCallBack) {
        engine::Log::Error("[Login.Step5]错误，初始化的时候没有传入AssetsUpdateCallBack方法");
        return;
    }
    if (!callBack) {
        engine::Log::Error("[Login.Step5]错误，初始化的时候没有传入StepEndCallBack方法");
        return;
    }
    // Cuts off callbacks of the earlier run. If that run captured 3, the number is now 4, and a
    // late confirmation, download end or preload end holding 3 returns without touching the new
    // run.
    ++generation_;
    assetsPreload = std::move(_assetsPreload);
    assetsUpdateEnd = std::move(updateEndCallBack);
    assetsUpdate = std::move(updateCallBack);
    stepEndCallBack = std::move(callBack);
    forceStop = false;
    // NextStep counts on from nowStep, so it has to be None here for the run to begin at the first
    // step.
    nowStep = AssetsUpdateStep::None;
    nowState = AssetsUpdateStepState::None;
    NextStep(AssetsUpdateStep::None);
}

// None as the argument means the step after the current one, found by adding one to its number;
// the order of the enumerators therefore decides the path. Any other value is a direct jump. The
// state becomes Start, which lets the next OnUpdate enter the step.
void AssetUpdate::NextStep(AssetsUpdateStep step) {
    nowStep = step == AssetsUpdateStep::None ? static_cast<AssetsUpdateStep>(static_cast<int32_t>(nowStep) + 1) : step;
    nowState = AssetsUpdateStepState::Start;
}

// Advances the machine by at most one step per call. The working steps act only in state Start and
// then change it to Wait or Pause or move on, so repeated polls do not start the same work twice.
void AssetUpdate::OnUpdate() {
    if (nowState == AssetsUpdateStepState::Pause) return;
    // Kept because the handlers change nowStep; the error below then names the step that failed,
    // not the one reached since.
    const AssetsUpdateStep step = nowStep;
    try {
        switch (step) {
            case AssetsUpdateStep::Start: NextStep(AssetsUpdateStep::None); break;
            case AssetsUpdateStep::CheckAssetsUpdate:
                if (nowState == AssetsUpdateStepState::Start) CheckAssetsUpdate();
                break;
            case AssetsUpdateStep::AssetsUpdate:
                if (nowState == AssetsUpdateStepState::Start) StartDownload();
                break;
            case AssetsUpdateStep::PreloadResource:
                if (nowState == AssetsUpdateStepState::Start) StartPreload();
                break;
            case AssetsUpdateStep::End: {
                // Called through a copy, because the callback may call Reset, which clears
                // stepEndCallBack while it would still be running.
                StepEndCallBack callBack = stepEndCallBack;
                if (callBack) callBack();
                break;
            }
            case AssetsUpdateStep::Stop: forceStop = false; break;
            case AssetsUpdateStep::None: break;
        }
    } catch (const std::exception& e) {
        // Pausing makes the following polls return at once, so the failed step is not tried again
        // on every update. The error still goes to the caller, with the step's name and the cause.
        PauseState();
        throw engine::Exception("[Login.Step5]在" + AssetsUpdateStepName(step) + "出现错误 ---> " +
                                engine::DescribeException(e));
    }
}

void AssetUpdate::CheckAssetsUpdate() {
    if (!AssetBundleManager::IsNeedDownloadAssetBundle) {
        engine::Log::Info("[Login.Step5]模拟模式不需要热更，跳过热更步骤");
        // A direct jump past the download step; the same is done below when the size is 0 or less.
        NextStep(AssetsUpdateStep::PreloadResource);
        return;
    }
    AssetBundleUpdater& updater = Updater();
    const int64_t size = AssetBundleManager::fileManager().IsDivideAssetBundle()
                             ? updater.GetUpdateSizeByMaxLevel(CachedLevel())
                             : updater.GetUpdateSizeByLevel(0);
    if (size <= 0) {
        engine::Log::Info("[Login.Step5]不需要热更，跳过热更步骤");
        DownloadStepCacheManager::SetDownloadFinish(0);
        NextStep(AssetsUpdateStep::PreloadResource);
        return;
    }
    // Pausing first matters if the confirmation is answered inside OnAssetsNeedUpdate: NextStep
    // sets the state to Start, and a pause after that would hold the machine for good.
    PauseState();
    engine::Log::Info("[Login.Step5]需要热更，大小：" + std::to_string(size) + "，等待项目确认");
    const uint64_t run = generation_;
    ResourceModule::OnAssetsNeedUpdate(size, [run] {
        if (run != generation_) return;
        // forceStop is read when the answer comes, so a stop requested while the project was
        // deciding leads to Stop instead of the download.
        NextStep(forceStop ? AssetsUpdateStep::Stop : AssetsUpdateStep::None);
    });
}

void AssetUpdate::StartDownload() {
    // Set before the download is started, so an end reported during the call can set Start through
    // NextStep without being overwritten by Wait.
    nowState = AssetsUpdateStepState::Wait;
    const uint64_t run = generation_;
    std::function<void(int32_t)> end = [run](int32_t id) {
        if (run == generation_) OnAssetsUpdateEnd(id);
    };
    // With an empty list no callback will come, so the end is reported here with id 0 and the
    // machine moves on.
    if (!StartUpdateDownload(end, assetsUpdate)) OnAssetsUpdateEnd(0);
}

void AssetUpdate::StartPreload() {
    nowState = AssetsUpdateStepState::Wait;
    AssetBundleLoader& loader = Loader();
    loader.LoadManifestAsset();
    engine::Log::Info("[Login.Step5]开始预加载资源");
    const uint64_t run = generation_;
    // Not null in this step, because Start refuses a missing record. The closure shares ownership,
    // so the record survives a Reset during the preload.
    std::shared_ptr<AssetsPreload> preload = assetsPreload;
    loader.PreloadOnStart(preload->bundlePreload, [run, preload] {
        if (run != generation_) return;
        engine::Log::Info("[Login.Step5]预加载资源结束");
        // The machine moves on before the project's callback runs, so a callback that resets or
        // restarts it does not have its new state overwritten. The preload sub-step does it the
        // other way round and calls back before it finishes.
        NextStep(forceStop ? AssetsUpdateStep::Stop : AssetsUpdateStep::None);
        if (preload->preloadCallback) preload->preloadCallback();
    });
}

void AssetUpdate::OnAssetsUpdateEnd(int32_t downloadGroupID) {
    if (assetsUpdateEnd) assetsUpdateEnd(downloadGroupID);
    MarkLevelZeroAfter(downloadGroupID);
    NextStep(AssetsUpdateStep::None);
}

// Returns the machine to idle: with nowStep at None, OnUpdate does nothing until the next Start.
// Raising the generation cuts off callbacks still under way, and clearing the members releases
// what the project's callbacks and preload record hold.
void AssetUpdate::Reset() {
    ++generation_;
    nowStep = AssetsUpdateStep::None;
    nowState = AssetsUpdateStepState::None;
    stepEndCallBack = {};
    assetsUpdateEnd = {};
    assetsUpdate = {};
    assetsPreload.reset();
    clientVersionBefore.clear();
    forceStop = false;
}

}  // namespace YarvGame::StartUp
