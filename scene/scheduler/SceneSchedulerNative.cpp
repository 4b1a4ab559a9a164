/*
 * Switches the game from one group of scenes to another, clears groups, and frees memory in
 * between. Scripts call static functions that forward to the one live component; its scheduler
 * keeps groups by alias and loaders by lower-case name. A Goto runs as a routine: it hides
 * everything and blanks the camera, unloads, loads, waits for the contributor and for bundle work,
 * collects if needed, then shows the target. Clear may cut in at a wait, so the routine compares a
 * generation number before it goes on. Groups are registered with AddScene before they can be the
 * target of a Goto.
 */
#include "scene/scheduler/SceneSchedulerNative.h"

#include <algorithm>
#include <cctype>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/common/Format.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "host/frame/StartUpCommand.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "platform/device/DeviceTool.h"
#include "scene/camera/CameraModule.h"

namespace YarvGame {

namespace {

// The form in which scene names serve as keys. The unsigned char matters because tolower is
// undefined for negative values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// True while bundles are being loaded or downloaded. An updater of another type fails the cast and
// counts as having no downloads.
bool BundleWorkPending() {
    auto* loader = AssetBundleModule::AssetBundleLoader::Get();
    if (loader && loader->IsLoadingAB()) return true;
    auto* updater =
        dynamic_cast<AssetBundleModule::AssetBundleUpdater*>(AssetBundleModule::AssetBundleManager::updater());
    return updater && updater->IsDownloadingAB(true);
}

float ReservedMB() { return Device::MemoryHelper::TotalAllocMemory() / Device::MemoryHelper::RATIO; }

// Does nothing when no camera module exists.
void RealCamera(bool active) {
    if (CameraModule* camera = CameraModule::Instance()) camera->ActiveRealCamera(active, 0);
}

}  // namespace

// ---------------------------------------------------------------- registration

void SceneSchedulerImpl::AddScene(int32_t alias, const std::string& sceneName) {
    // Alias 0 is refused because m_sCurrSceneAlias uses it for "no current scene".
    if (alias == 0 || sceneName.empty()) {
        engine::Log::Error(
            engine::Format("[SceneLoad] Invalid argument to add scene. alias={0}, sceneName={1}", alias, sceneName));
        return;
    }
    auto& bundle = m_kSceneBundles[alias];
    if (!bundle) bundle = std::make_shared<SceneBundle>();
    std::string name = Lower(sceneName);
    // One loader per name for all aliases: if groups 1 and 2 both list "town", they share a loader
    // and the scene is loaded once.
    auto& loader = m_kSceneLoaders[name];
    if (!loader) loader = std::make_shared<SceneLoader>(name);
    bundle->Add(loader);
}

SceneBundle* SceneSchedulerImpl::GetBundle(int32_t alias) {
    auto it = m_kSceneBundles.find(alias);
    return it == m_kSceneBundles.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- the switch

void SceneSchedulerImpl::Goto(int32_t alias, Action start, Action complete, Contributor contributor, float ratio) {
    m_luaLoadStartCallback = std::move(start);
    m_luaLoadCompleteCallback = std::move(complete);
    m_luaLoadProgressContributor = std::move(contributor);
    m_fProgressContributorRatio = ratio;
    // Busy from the moment a switch is asked, also while it waits for a full clear to finish.
    if (m_bIsBusy) {
        engine::Log::Warning(
            engine::Format("[SceneLoad] Scene({0}) is loading... you can NOT go to the specified scene({1})",
                           m_sCurrSceneAlias, alias));
        return;
    }
    if (alias == m_sCurrSceneAlias) {
        engine::Log::Warning(engine::Format("[SceneLoad] Scene({0}) is the current scene.", alias));
        return;
    }
    owner_.StartRoutine(DoGoto(alias));
}

// Blends the two parts by ratio. With ratio 0.3, scenes at 0.5 and the contributor at 0.2, the
// result is 0.5 * 0.7 + 0.3 * 0.2 = 0.41.
float SceneSchedulerImpl::GetLoadProgress() const {
    float ratio = m_fProgressContributorRatio;
    return m_kLoadingScene->LoadProgress() * (1 - ratio) + ratio * m_fProgressContributorValue;
}

// The held function is called through a copy: a Goto made from inside it replaces the held one, which
// must not destroy the function while it runs.
void SceneSchedulerImpl::CallStart() {
    if (Action call = m_luaLoadStartCallback) call();
}

void SceneSchedulerImpl::CallComplete() {
    if (Action call = m_luaLoadCompleteCallback) call();
}

// True means the scripts are ready; having no contributor counts as ready. It works on a copy for
// the same reason as the two calls above.
bool SceneSchedulerImpl::AskContributor() {
    Contributor ask = m_luaLoadProgressContributor;
    return !ask || ask(std::vector<std::string>{""});
}

// Called when a switch completes and on a clear, so that script functions are not held between
// switches.
void SceneSchedulerImpl::ReleaseFunctions() {
    m_luaLoadStartCallback = nullptr;
    m_luaLoadCompleteCallback = nullptr;
    m_luaLoadProgressContributor = nullptr;
}

void SceneSchedulerImpl::SendFillFade(const std::string& reason) {
    LuaFramework::Util::CallMethod("EventManager", "OnGlobalEvent",
                                   {engine::LuaValue(std::string(kFillFadeEvent)), engine::LuaValue(reason)});
}

// The body of one switch. Each exit on cleared() leaves m_bIsBusy alone, because Clear has already
// reset it and a newer Goto may have set it again.
engine::Routine SceneSchedulerImpl::DoGoto(int32_t alias) {
    // Read and reset at once: the mark left by a full clear applies to a single switch.
    bool isSwitch = SceneSchedulerNative::IsSwitchScenario;
    SceneSchedulerNative::IsSwitchScenario = false;
    bool needGC = isSwitch || SceneSchedulerNative::GCMode == SceneSchedulerGCMode::ALWAYS;
    // Clear raises generation_, so a difference seen after a wait means the groups this routine
    // started with have been dropped.
    const uint64_t generation = generation_;
    auto cleared = [this, generation] { return generation_ != generation; };
    m_bIsBusy = true;
    if (SceneSchedulerNative::IsUnloadDuring) {
        engine::Log::Info("[Goto]切换情景，场景正在异步卸载中");
        co_await engine::WaitWhile([] { return SceneSchedulerNative::IsUnloadDuring; });
        if (cleared()) co_return;
    }
    // Held as shared pointers so that both groups survive the waits below even if their map
    // entries are erased.
    std::shared_ptr<SceneBundle> toScene, fromScene;
    if (auto it = m_kSceneBundles.find(alias); it != m_kSceneBundles.end()) toScene = it->second;
    if (!toScene) {
        engine::Log::Error(engine::Format("[SceneLoad] to-scene({0}) is undefined", alias));
        m_bIsBusy = false;
        co_return;
    }
    // The first switch, or one after a clear, leaves from the empty group and so has nothing to
    // unload.
    if (m_sCurrSceneAlias == 0) {
        fromScene = SceneBundle::EMPTY();
    } else if (auto it = m_kSceneBundles.find(m_sCurrSceneAlias); it != m_kSceneBundles.end()) {
        fromScene = it->second;
    }
    if (!fromScene) {
        engine::Log::Error(engine::Format("[SceneLoad] from-scene({0}) is undefined", m_sCurrSceneAlias));
        m_bIsBusy = false;
        co_return;
    }
    // With unloading open, the old group's scenes that the target lacks are unloaded, unless that
    // group is resident or preloaded. With it closed, nothing is unloaded and the old scenes stay
    // in the loading set, hidden.
    bool open = SceneSchedulerNative::isOpenUnloadScene;
    std::shared_ptr<SceneBundle> unloadScene = open ? fromScene->GetUnloadScene(toScene.get()) : nullptr;
    auto loading = SceneBundle::Union(*toScene, *fromScene, nullptr, !open);
    // Preloaded groups join each switch, even when they are neither its origin nor its target.
    // Their loaders are added to the loading set itself, so the returned pointer is not needed.
    for (auto& [other, bundle] : m_kSceneBundles)
        if (bundle != fromScene && bundle != toScene && bundle->NeedPreload)
            SceneBundle::Union(*bundle, SceneBundle(), loading, true);
    m_kLoadingScene = loading;
    // Both answers are taken before any wait. A contributor that is ready now is not asked again,
    // and if everything is loaded as well, the load step is skipped.
    bool isSceneCached = loading->IsLoaded();
    bool isContributorCached = AskContributor();
    m_fProgressContributorValue = 0;
    m_iProgressCount = 0;

    // Bundle work already under way finishes before scenes are hidden or unloaded.
    co_await engine::WaitWhile(BundleWorkPending);
    if (cleared()) co_return;
    loading->DealConfigTag(false);
    loading->SetVisible(false);
    RealCamera(false);
    // Remembers that this switch has turned the camera off, so that Clear can turn it back on if
    // it ends the switch early.
    cameraPushed_ = true;
    if (unloadScene) co_await SceneBundle::UnloadScene(unloadScene);
    if (cleared()) co_return;
    if (!(isSceneCached && isContributorCached)) co_await SceneBundle::LoadScene(loading);
    if (cleared()) co_return;
    // Runs once the scenes are loaded but still hidden, before the contributor is waited for.
    CallStart();
    engine::Log::Warning(engine::Format("[GOTO]:Korvane内存:{0}MB", ReservedMB()));
    if (isSwitch) co_await engine::NextFrame();
    if (!isContributorCached) {
        // Asks again until the contributor is ready. The shown value climbs with the number of
        // questions and never reaches 1 on its own: 1 gives about 0.03, 30 gives 0.5, 270 gives
        // 0.9.
        auto answered = [this] {
            ++m_iProgressCount;
            m_fProgressContributorValue = 1.0f - 30.0f / (static_cast<float>(m_iProgressCount) + 30.0f);
            return AskContributor();
        };
        co_await engine::WaitUntil(answered);
        if (cleared()) co_return;
    }
    bool isForceUnload = false;
    // A low-memory event since the last switch forces both the collection and the emptying of the
    // delayed bundle list. Resetting the flag lets the next event be noticed again.
    if (SceneSchedulerNative::isTriggerLowMemory) {
        needGC = true;
        isForceUnload = true;
        SceneSchedulerNative::isTriggerLowMemory = false;
        engine::Log::Info("<color=#FF0000>[GOTO]Korvane触发了低内存事件，会强制清空延迟卸载列表</color>");
    } else if (SceneSchedulerNative::CheckIsNeedReleaseResource()) {
        needGC = true;
        isForceUnload = true;
        engine::Log::Info("[GOTO]超过当前设置的内存上限，会强制清空延迟卸载列表");
    }
    double debugStartTime = engine::Time::realtimeSinceStartup();
    bool exceedTimelimit = false;
    bool needFillFade = false;
    // Polled frame by frame instead of with WaitWhile, so that the fade event goes out once, and
    // only if there is something to wait for. After 60 seconds the loader prints its state, once,
    // and the wait goes on.
    while (BundleWorkPending()) {
        if (!needFillFade) {
            needFillFade = true;
            SendFillFade("Load Before SceneSchedulerImpl.UnloadAssets");
        }
        if (engine::Time::realtimeSinceStartup() - debugStartTime > 60 && !exceedTimelimit) {
            if (auto* loader = AssetBundleModule::AssetBundleLoader::Get()) loader->PrintLog();
            exceedTimelimit = true;
        }
        co_await engine::NextFrame();
        if (cleared()) co_return;
    }
    // Lets the second wait below send its own fade event.
    needFillFade = false;
    // SetForceCloseCGFlag outranks each reason gathered above, low memory included, and holds for
    // this one switch.
    if (closeForceGC) needGC = false;
    closeForceGC = false;
    if (needGC) {
        SendFillFade("SceneSchedulerImpl.UnloadAssets");
        // Passes true as the second argument so that the loader also drops the dependences tied to
        // the scene change.
        co_await UnloadAssets(isForceUnload, true);
        co_await engine::NextFrame();
        if (cleared()) co_return;
    }
    // Bundle work may have started again during the release. The counter goes on from its last
    // value, so the progress does not jump back.
    while (BundleWorkPending()) {
        if (!needFillFade) {
            needFillFade = true;
            SendFillFade("Load After SceneSchedulerImpl.UnloadAssets");
        }
        ++m_iProgressCount;
        m_fProgressContributorValue = 1.0f - 30.0f / (static_cast<float>(m_iProgressCount) + 30.0f);
        co_await engine::NextFrame();
        if (cleared()) co_return;
    }
    // What was loaded but does not belong to the target. With target {a, b} and loading {c, a, b},
    // the intersection is {a, b} and its symmetric difference with loading is {c}. These are
    // hidden before the target is shown.
    auto shown = toScene->Intersection(*loading)->Difference(*loading);
    shown->DealConfigTag(false);
    shown->SetVisible(false);
    toScene->DealConfigTag(true);
    toScene->SetVisible(true);
    if (toScene->MainScene)
        engine::SceneManager::Get().SetActiveScene(toScene->MainScene->SceneName);
    else
        engine::Log::Warning(
            engine::Format("[SceneLoad] scene group {0} has no main scene; the active scene stays", alias));
    RealCamera(true);
    cameraPushed_ = false;
    // The scheduler is still busy here, so a Goto made from the complete function is refused.
    CallComplete();
    m_bIsBusy = false;
    m_sCurrSceneAlias = alias;
    ReleaseFunctions();
    engine::Log::Warning(engine::Format("Korvane内存Goto完成之后:{0}MB,设备内存:{1}GB", ReservedMB(),
                                        Device::MemoryHelper::GetDeviceMemory() / 1024.0f));
}

// ---------------------------------------------------------------- clears

void SceneSchedulerImpl::Clear(Action endAction) {
    SceneSchedulerNative::IsUnloadDuring = true;
    auto& scenes = engine::SceneManager::Get();
    // A temporary scene becomes the active one before the real scenes start to unload.
    scenes.CreateScene(kTempScene);
    engine::Scene* active = scenes.activeScene();
    if ((!active || active->name() != kTempScene) && !scenes.SetActiveScene(kTempScene))
        engine::Log::Error("Fail to create temp scene");
    // A switch under way ends at its next step; the functions it held go, and a camera it blanked
    // comes back.
    ++generation_;
    ReleaseFunctions();
    if (cameraPushed_) {
        RealCamera(true);
        cameraPushed_ = false;
    }
    // A clear while an earlier one still unloads adds its scenes to the same set-aside list.
    for (auto& [name, loader] : m_kSceneLoaders) m_kTempSceneLoaders[name] = loader;
    m_kSceneLoaders.clear();
    m_kSceneBundles.clear();
    // Back to no current scene, so the next Goto starts from the empty group and may name the same
    // alias again.
    m_sCurrSceneAlias = 0;
    m_bIsBusy = false;
    m_kLoadingScene = SceneBundle::EMPTY();
    owner_.StartRoutine(ClearAll(std::move(endAction)));
}

engine::Routine SceneSchedulerImpl::ClearAll(Action endAction) {
    const uint64_t generation = generation_;
    while (!m_kTempSceneLoaders.empty()) {
        // The loader is taken out of the list before the wait, so a second clear running alongside
        // does not unload it again.
        auto loader = m_kTempSceneLoaders.begin()->second;
        m_kTempSceneLoaders.erase(m_kTempSceneLoaders.begin());
        co_await loader->UnloadScene();
    }
    // A later clear took over the list and ends it.
    if (generation != generation_) co_return;
    engine::Log::Info("[Goto]情景切换，卸载所有场景结束");
    SceneSchedulerNative::IsUnloadDuring = false;
    if (endAction) endAction();
}

// Unloads one group, or a single scene of it when sceneName is given. The action runs in either
// case, at once if the alias is unknown. The loader objects stay in m_kSceneLoaders, so a later
// AddScene of the same name gets the same one.
engine::Routine SceneSchedulerImpl::ClearAlias(int32_t alias, std::string sceneName, Action action) {
    auto it = m_kSceneBundles.find(alias);
    if (it == m_kSceneBundles.end()) {
        if (action) action();
        co_return;
    }
    std::shared_ptr<SceneBundle> bundle = it->second;
    if (sceneName.empty())
        co_await SceneBundle::UnloadScene(bundle);
    else
        co_await SceneBundle::UnloadScene(bundle, sceneName);
    if (bundle->m_kLoaders.empty()) {
        // Looked up afresh, since the map may have changed during the unload. The entry goes only
        // if it still holds this very group, not one registered anew under the alias.
        auto now = m_kSceneBundles.find(alias);
        if (now != m_kSceneBundles.end() && now->second == bundle) m_kSceneBundles.erase(now);
        // Another alias may have become current meanwhile; only this one's record goes.
        if (m_sCurrSceneAlias == alias) m_sCurrSceneAlias = 0;
    }
    if (action) action();
}

// ---------------------------------------------------------------- find

engine::SceneObject* SceneSchedulerImpl::Find(const std::string& path, bool isActive, bool inActiveScene) {
    if (inActiveScene) {
        engine::Scene* active = engine::SceneManager::Get().activeScene();
        // Loaders are keyed in lower case, while the engine's scene name may have capitals.
        std::string name = active ? Lower(active->name()) : std::string();
        auto it = m_kSceneLoaders.find(name);
        if (it == m_kSceneLoaders.end()) {
            engine::Log::Warning("查找场景节点不正确，请检查代码sceneName=" + name + ",path=" + path);
        } else if (engine::SceneObject* found = it->second->Find(path, isActive)) {
            return found;
        }
    } else {
        for (auto& [name, loader] : m_kSceneLoaders)
            if (engine::SceneObject* found = loader->Find(path, isActive)) return found;
    }
    engine::Log::Warning(engine::Format("未找到物体，path: {0}, isActive: {1}, inActiveScene: {2}，尝试默认查找", path,
                                        isActive, inActiveScene));
    return engine::SceneObject::Find(path);
}

// ---------------------------------------------------------------- releases

engine::Routine SceneSchedulerImpl::UnloadAssets(bool isForceUnload, bool isFromGoTo) {
    // A release asked for during another one waits for it to end instead of running alongside.
    if (_isUnloading) co_await engine::WaitWhile([this] { return _isUnloading; });
    _isUnloading = true;
    auto* loader = AssetBundleModule::AssetBundleLoader::Get();
    if (loader) {
        if (isFromGoTo) loader->ReleaseDependenceOnChangeScene();
        // Forced, the loader empties its list of bundles waiting for delayed removal; otherwise it
        // only checks that list.
        if (isForceUnload)
            loader->ForceRemoveDelayAB();
        else
            loader->CheckDelayRemoveAB();
    }
    engine::Log::Info("[Goto]gc start");
    // Lua collects first, so that assets held only by dead script values can count as unused
    // below.
    if (auto* lua = LuaFramework::LuaManager::Find()) lua->LuaGC();
    // Script handles of destroyed objects already read as gone, so the binding layer has nothing to drop.
    auto& scenes = engine::SceneManager::Get();
    ++scenes.runtimeCollections;
    ++scenes.bundleCacheClears;
    co_await scenes.UnloadUnusedAssets();
    ResourceModule::PreloadLog();
    engine::Log::Info("[Goto]gc end.");
    _isUnloading = false;
}

// The release on a script's request: it collects and unloads unused assets but leaves the bundle
// loader's delayed list alone. The action runs once the unload has ended.
engine::Routine SceneSchedulerImpl::ForceUnloadUnusedAssets(Action action) {
    engine::Log::Info("<color=#FF0000>ForceUnloadUnusedAssets Start:强制卸载未使用的资源</color>");
    if (auto* lua = LuaFramework::LuaManager::Find()) lua->LuaGC();
    auto& scenes = engine::SceneManager::Get();
    ++scenes.runtimeCollections;
    ++scenes.bundleCacheClears;
    co_await scenes.UnloadUnusedAssets();
    engine::Log::Info("<color=#FF0000>ForceUnloadUnusedAssets End:强制卸载未使用的资源</color>");
    if (action) action();
}

// ---------------------------------------------------------------- the component and its script API

SceneSchedulerNative::SceneSchedulerNative() : m_kScheduler(std::make_unique<SceneSchedulerImpl>(*this)) {
    instance = this;
    RegisterLowMemoryEvent();
}

SceneSchedulerNative::~SceneSchedulerNative() {
    // Cleared only if it still points here, so a replacement created earlier keeps its place.
    if (instance == this) instance = nullptr;
}

void SceneSchedulerNative::OnDestroy() {
    UnRegisterLowMemoryEvent();
    if (instance == this) instance = nullptr;
}

// Gives the live component, or logs which call came without one and returns null. The callers then
// do nothing or return false, 0 or null.
SceneSchedulerNative* SceneSchedulerNative::Need(const char* what) {
    if (!instance) engine::Log::Error(std::string("[SceneSchedulerNative] no scene scheduler for ") + what);
    return instance;
}

void SceneSchedulerNative::AddScene(int32_t alias, const std::string& sceneName) {
    if (auto* s = Need("AddScene")) s->Scheduler().AddScene(alias, sceneName);
}

// The scene must already be in the group through AddScene; an unknown alias or name leaves the
// main scene as it was.
void SceneSchedulerNative::SetMainScene(int32_t alias, const std::string& sceneName) {
    auto* s = Need("SetMainScene");
    SceneBundle* bundle = s ? s->Scheduler().GetBundle(alias) : nullptr;
    if (!bundle) return;
    std::string name = Lower(sceneName);
    for (auto& l : bundle->m_kLoaders)
        if (l->SceneName == name) bundle->MainScene = l;
}

// From the next switch on, the group's scenes are loaded along with any target, and the group is
// not unloaded when it is left.
void SceneSchedulerNative::SetPreloadScene(int32_t alias) {
    auto* s = Need("SetPreloadScene");
    if (SceneBundle* b = s ? s->Scheduler().GetBundle(alias) : nullptr) b->NeedPreload = true;
}

// A resident group keeps its scenes when it is left, but unlike a preloaded one it is not loaded
// by switches between other groups.
void SceneSchedulerNative::SetResidentScene(int32_t alias) {
    auto* s = Need("SetResidentScene");
    if (SceneBundle* b = s ? s->Scheduler().GetBundle(alias) : nullptr) b->IsResident = true;
}

void SceneSchedulerNative::ResetResidentScene(int32_t alias, bool resetPreload) {
    auto* s = Need("ResetResidentScene");
    if (SceneBundle* b = s ? s->Scheduler().GetBundle(alias) : nullptr) {
        b->IsResident = false;
        if (resetPreload) b->NeedPreload = false;
    }
}

// Asks about each registered scene of all groups, not just the current one; with none registered
// the answer is true.
bool SceneSchedulerNative::IsLoaded() {
    auto* s = Need("IsLoaded");
    if (!s) return false;
    for (auto& [name, loader] : s->Scheduler().m_kSceneLoaders)
        if (!loader->IsLoaded) return false;
    return true;
}

bool SceneSchedulerNative::IsSceneLoaded(int32_t alias) {
    auto* s = Need("IsSceneLoaded");
    SceneBundle* b = s ? s->Scheduler().GetBundle(alias) : nullptr;
    return b && b->IsLoaded();
}

void SceneSchedulerNative::Goto(int32_t alias, SceneSchedulerImpl::Action startCallback,
                                SceneSchedulerImpl::Action completeCallback,
                                SceneSchedulerImpl::Contributor progressContributor, float ratio) {
    if (auto* s = Need("Goto"))
        s->Scheduler().Goto(alias, std::move(startCallback), std::move(completeCallback),
                            std::move(progressContributor), ratio);
}

float SceneSchedulerNative::GetLoadProgress() {
    auto* s = Need("GetLoadProgress");
    return s ? s->Scheduler().GetLoadProgress() : 0.0f;
}

// Does not go through Need, so asking without a scheduler is simply false and logs nothing.
bool SceneSchedulerNative::IsBusy() { return instance && instance->Scheduler().m_bIsBusy; }

void SceneSchedulerNative::ClearScene() {
    if (auto* s = Need("ClearScene")) {
        s->Scheduler().Clear(nullptr);
        // Makes the next Goto collect memory whatever GCMode says, and wait one more frame after
        // its start function.
        IsSwitchScenario = true;
    }
}

// Clears a single group; unlike the full clear it neither ends a running switch nor sets
// IsSwitchScenario.
void SceneSchedulerNative::ClearScene(int32_t alias, SceneSchedulerImpl::Action action) {
    if (auto* s = Need("ClearScene")) s->StartRoutine(s->Scheduler().ClearAlias(alias, "", std::move(action)));
}

void SceneSchedulerNative::ClearScene(int32_t alias, const std::string& sceneName, SceneSchedulerImpl::Action action) {
    if (auto* s = Need("ClearScene")) s->StartRoutine(s->Scheduler().ClearAlias(alias, sceneName, std::move(action)));
}

engine::SceneObject* SceneSchedulerNative::Find(const std::string& path, bool isActive, bool inActiveScene) {
    auto* s = Need("Find");
    return s ? s->Scheduler().Find(path, isActive, inActiveScene) : nullptr;
}

void SceneSchedulerNative::SetDeviceMemoryLimit(float sceneLimit, bool forceCheck) {
    forceOpenMemoryCheck = forceCheck;
    // From GB to bytes, to compare with TotalAllocMemory: 1.5 becomes 1610612736.
    switchSceneMemoryLimit = sceneLimit * 1048576.0f * 1024.0f;
    engine::Log::Warning(
        engine::Format("[场景GOTO]设置切换场景内存上限,forceOpenMemoryCheck={0},switchSceneMemoryLimit={1}GB",
                       forceCheck, sceneLimit));
}

// False unless the check was switched on through forceOpenMemoryCheck. Reaching the limit exactly
// already counts as over it.
bool SceneSchedulerNative::CheckIsNeedReleaseResource() {
    if (!forceOpenMemoryCheck) return false;
    float reserved = Device::MemoryHelper::TotalAllocMemory();
    if (reserved < switchSceneMemoryLimit) return false;
    engine::Log::Warning(engine::Format(
        "[场景GOTO]Korvane内存:{0}MB,设备内存:{1}GB, Limit:{2}MB", reserved / Device::MemoryHelper::RATIO,
        Device::MemoryHelper::GetDeviceMemory() / 1024.0f, switchSceneMemoryLimit / Device::MemoryHelper::RATIO));
    return true;
}

void SceneSchedulerNative::SetForceCloseCGFlag() {
    if (auto* s = Need("SetForceCloseCGFlag")) s->Scheduler().closeForceGC = true;
}

void SceneSchedulerNative::ForceUnloadUnusedAssets(SceneSchedulerImpl::Action action) {
    if (auto* s = Need("ForceUnloadUnusedAssets"))
        s->StartRoutine(s->Scheduler().ForceUnloadUnusedAssets(std::move(action)));
}

// The static flag keeps a second call from adding the listener twice. An event noted before
// registration is forgotten.
void SceneSchedulerNative::RegisterLowMemoryEvent() {
    if (m_isRegisterOk) return;
    isTriggerLowMemory = false;
    m_isRegisterOk = true;
    engine::Log::Info("<color=#FF0000>RegisterLowMemoryEvent监听Korvane的lowMemory事件</color>");
    engine::SceneManager::Get().AddLowMemoryListener(ManagerName, &SceneSchedulerNative::OnLowMemory);
}

void SceneSchedulerNative::UnRegisterLowMemoryEvent() {
    if (!m_isRegisterOk) return;
    m_isRegisterOk = false;
    engine::SceneManager::Get().RemoveLowMemoryListener(ManagerName);
    engine::Log::Info("<color=#FF0000>UnRegisterLowMemoryEvent低内存事件</color>");
}

// Only the first event counts until a switch takes the flag back. Usually the release waits for
// that switch; at memory level 0 it also starts right away, and the flag stays set, so the next
// switch still forces one.
void SceneSchedulerNative::OnLowMemory() {
    if (isTriggerLowMemory) return;
    isTriggerLowMemory = true;
    engine::Log::Warning(
        engine::Format("<color=#FF0000>Korvane触发了低内存事件，当前内存：{0}MB</color>", ReservedMB()));
    if (Device::DeviceTool::MemoryLevel() == 0)
        if (auto* s = Need("OnLowMemory")) s->StartRoutine(s->Scheduler().UnloadAssets(true, false));
}

// Puts the static settings back to their starting values. With m_isRegisterOk false, the next
// component registers its listener again.
void SceneSchedulerNative::ResetStatics() {
    GCMode = SceneSchedulerGCMode::ALWAYS;
    switchSceneMemoryLimit = 0;
    forceOpenMemoryCheck = false;
    IsSwitchScenario = false;
    isOpenUnloadScene = false;
    IsUnloadDuring = false;
    isTriggerLowMemory = false;
    m_isRegisterOk = false;
}

// Offers this component to the facade under ManagerName, so that it can be created as one of the
// managers.
bool SceneSchedulerNative::ProvideManagerSlot() {
    return LuaFramework::StartUpCommand::ProvideManager<SceneSchedulerNative>(ManagerName);
}

namespace {

// A script function held for a switch. Once its state has closed it counts as absent: an action does
// nothing and a contributor no longer holds the switch back.
SceneSchedulerImpl::Action ScriptAction(engine::LuaFunction f) {
    if (!f.IsValid()) return nullptr;
    return [f] {
        if (f.IsValid()) f.CallLogged({});
    };
}

SceneSchedulerImpl::Contributor ScriptContributor(engine::LuaFunction f) {
    if (!f.IsValid()) return nullptr;
    return [f](std::vector<std::string>) {
        if (!f.IsValid()) return true;
        // Builds the argument as a Lua array with one string, the same shape as the list
        // AskContributor passes.
        auto args = engine::LuaValue::FromPusher([](lua_State* L) {
            lua_createtable(L, 1, 0);
            lua_pushstring(L, "");
            lua_rawseti(L, -2, 1);
        });
        auto results = f.CallLogged({args});
        // A failed call, no result or a false one means not ready yet, so the switch asks again.
        return results && !results->empty() && results->front().AsBool();
    };
}

}  // namespace

YARV_LUA_PUBLISH_ENUM(SceneSchedulerGCMode) {
    engine::LuaEnum<SceneSchedulerGCMode>("SceneSchedulerGCMode")
        .Value("ALWAYS", SceneSchedulerGCMode::ALWAYS)
        .Value("BELOW_THRESHOLD", SceneSchedulerGCMode::BELOW_THRESHOLD);
}

// The script side of the static functions. Find is published as three small functions because a
// pointer to a function does not carry its default arguments. IsOpenUnloadScene is given as a
// getter, while the three properties above it are bound to the variables themselves.
YARV_LUA_PUBLISH(SceneSchedulerNative) {
    using S = SceneSchedulerNative;
    using Action = SceneSchedulerImpl::Action;
    engine::LuaClass<S>("SceneSchedulerNative")
        .Static("AddScene", &S::AddScene)
        .Static("SetMainScene", &S::SetMainScene)
        .Static("SetPreloadScene", &S::SetPreloadScene)
        .Static("SetResidentScene", &S::SetResidentScene)
        .Static("ResetResidentScene", &S::ResetResidentScene)
        .Static("IsLoaded", &S::IsLoaded)
        .Static("IsSceneLoaded", &S::IsSceneLoaded)
        .Static("Goto",
                [](int32_t alias, engine::LuaFunction start, engine::LuaFunction complete,
                   engine::LuaFunction contributor, float ratio) {
                    // Invalid script functions become null here, which the scheduler treats as
                    // nothing to call and a contributor that is ready.
                    S::Goto(alias, ScriptAction(std::move(start)), ScriptAction(std::move(complete)),
                            ScriptContributor(std::move(contributor)), ratio);
                })
        .Static("GetLoadProgress", &S::GetLoadProgress)
        .Static("IsBusy", &S::IsBusy)
        .Static("IsUnloading", &S::IsUnloading)
        .Static("ClearScene", static_cast<void (*)()>(&S::ClearScene))
        .Static("ClearScene", static_cast<void (*)(int32_t, const std::string&, Action)>(&S::ClearScene))
        .Static("ClearScene", static_cast<void (*)(int32_t, Action)>(&S::ClearScene))
        .Static("Find", [](const std::string& path) { return S::Find(path); })
        .Static("Find", [](const std::string& path, bool isActive) { return S::Find(path, isActive); })
        .Static("Find",
                [](const std::string& path, bool isActive, bool inActive) { return S::Find(path, isActive, inActive); })
        .Static("SetUnloadSceneFunction", &S::SetUnloadSceneFunction)
        .Static("SetForceMemoryCheck", &S::SetForceMemoryCheck)
        .Static("SetDeviceMemoryLimit", &S::SetDeviceMemoryLimit)
        .Static("CheckIsNeedReleaseResource", &S::CheckIsNeedReleaseResource)
        .Static("SetForceCloseCGFlag", &S::SetForceCloseCGFlag)
        .Static("ForceUnloadUnusedAssets", &S::ForceUnloadUnusedAssets)
        .Static("RegisterLowMemoryEvent", &S::RegisterLowMemoryEvent)
        .Static("UnRegisterLowMemoryEvent", &S::UnRegisterLowMemoryEvent)
        .StaticProperty("GCMode", &S::GCMode)
        .StaticProperty("IsSwitchScenario", &S::IsSwitchScenario)
        .StaticProperty("isTriggerLowMemory", &S::isTriggerLowMemory)
        .StaticProperty("IsOpenUnloadScene", [] { return S::isOpenUnloadScene; });
}

}  // namespace YarvGame
