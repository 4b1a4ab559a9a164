#pragma once
// The scene scheduler "SceneScheduler": the scripts register scenes under integer aliases, switch
// between aliases (hiding the world, unloading and loading, releasing memory by the memory rules, then
// showing the target and calling back), clear aliases or everything, and find objects by path. One
// component on the facade's object; its static script API acts on the single instance. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/routine/Routine.h"
#include "host/frame/Base.h"
#include "scene/scheduler/SceneBundle.h"

namespace YarvGame {

enum class SceneSchedulerGCMode : int32_t { ALWAYS = 0, BELOW_THRESHOLD = 1 };

class SceneSchedulerNative;

class SceneSchedulerImpl {
public:
    using Action = std::function<void()>;
    using Contributor = std::function<bool(std::vector<std::string>)>;

    static constexpr const char* kTempScene = "_TEMPSCENE_";
    static constexpr const char* kFillFadeEvent = "OnSceneGoto.FillFade";

    explicit SceneSchedulerImpl(SceneSchedulerNative& owner) : owner_(owner) {}

    std::unordered_map<int32_t, std::shared_ptr<SceneBundle>> m_kSceneBundles;
    tsl::ordered_map<std::string, std::shared_ptr<SceneLoader>> m_kSceneLoaders;
    int32_t m_sCurrSceneAlias = 0;
    bool m_bIsBusy = false;
    std::shared_ptr<SceneBundle> m_kLoadingScene = SceneBundle::EMPTY();
    Action m_luaLoadStartCallback, m_luaLoadCompleteCallback;
    Contributor m_luaLoadProgressContributor;
    float m_fProgressContributorValue = 0;
    float m_fProgressContributorRatio = 0;
    int32_t m_iProgressCount = 0;
    tsl::ordered_map<std::string, std::shared_ptr<SceneLoader>> m_kTempSceneLoaders;
    bool closeForceGC = false;
    bool _isUnloading = false;

    void AddScene(int32_t alias, const std::string& sceneName);
    SceneBundle* GetBundle(int32_t alias);
    void Goto(int32_t alias, Action start, Action complete, Contributor contributor, float ratio);
    float GetLoadProgress() const;
    void Clear(Action endAction);
    engine::Routine ClearAlias(int32_t alias, std::string sceneName, Action action);
    engine::SceneObject* Find(const std::string& path, bool isActive, bool inActiveScene);
    engine::Routine UnloadAssets(bool isForceUnload, bool isFromGoTo);
    engine::Routine ForceUnloadUnusedAssets(Action action);

private:
    engine::Routine DoGoto(int32_t alias);
    engine::Routine ClearAll(Action endAction);
    void CallStart();
    void CallComplete();
    bool AskContributor();
    void ReleaseFunctions();
    void SendFillFade(const std::string& reason);

    SceneSchedulerNative& owner_;
    // Bumped by a full clear: a switch that outlives one ends without touching the new state.
    uint64_t generation_ = 0;
    bool cameraPushed_ = false;  // the running switch blanked the real camera
};

class SceneSchedulerNative : public LuaFramework::Manager {
public:
    static constexpr const char* ManagerName = "SceneScheduler";

    static inline SceneSchedulerNative* instance = nullptr;
    static inline SceneSchedulerGCMode GCMode = SceneSchedulerGCMode::ALWAYS;
    static inline float switchSceneMemoryLimit = 0;
    static inline bool forceOpenMemoryCheck = false;
    static inline bool IsSwitchScenario = false;
    static inline bool isOpenUnloadScene = false;
    static inline bool IsUnloadDuring = false;
    static inline bool isTriggerLowMemory = false;
    static inline bool m_isRegisterOk = false;

    SceneSchedulerNative();
    ~SceneSchedulerNative() override;
    void OnDestroy() override;

    SceneSchedulerImpl& Scheduler() { return *m_kScheduler; }

    // ---- script API ----
    static void AddScene(int32_t alias, const std::string& sceneName);
    static void SetMainScene(int32_t alias, const std::string& sceneName);
    static void SetPreloadScene(int32_t alias);
    static void SetResidentScene(int32_t alias);
    static void ResetResidentScene(int32_t alias, bool resetPreload);
    static bool IsLoaded();
    static bool IsSceneLoaded(int32_t alias);
    static void Goto(int32_t alias, SceneSchedulerImpl::Action startCallback,
                     SceneSchedulerImpl::Action completeCallback, SceneSchedulerImpl::Contributor progressContributor,
                     float ratio);
    static float GetLoadProgress();
    static bool IsBusy();
    static bool IsUnloading() { return IsUnloadDuring; }
    static void ClearScene();
    static void ClearScene(int32_t alias, SceneSchedulerImpl::Action action);
    static void ClearScene(int32_t alias, const std::string& sceneName, SceneSchedulerImpl::Action action);
    static engine::SceneObject* Find(const std::string& path, bool isActive = false, bool inActiveScene = false);
    static void SetUnloadSceneFunction(bool isOpen) { isOpenUnloadScene = isOpen; }

    // ---- memory rules ----
    static void SetForceMemoryCheck(bool forceCheck) { forceOpenMemoryCheck = forceCheck; }
    static void SetDeviceMemoryLimit(float sceneLimit, bool forceCheck);
    static bool CheckIsNeedReleaseResource();
    static void SetForceCloseCGFlag();
    static void ForceUnloadUnusedAssets(SceneSchedulerImpl::Action action);
    static void RegisterLowMemoryEvent();
    static void UnRegisterLowMemoryEvent();
    static void OnLowMemory();

    // Back to the first values of the static state (tests, teardown).
    static void ResetStatics();
    // Gives the facade's "SceneScheduler" slot to this component.
    static bool ProvideManagerSlot();

private:
    // The one instance, or an error naming the operation.
    static SceneSchedulerNative* Need(const char* what);
    std::unique_ptr<SceneSchedulerImpl> m_kScheduler;
};

}  // namespace YarvGame
