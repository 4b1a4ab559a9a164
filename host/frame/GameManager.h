#pragma once
// The game manager: owns the game modules and drives them every frame with fixed steps of
// ExecuteFrameTime seconds, first on unscaled time, then on scaled time, then with the per-frame
// and late calls. It also holds the process-wide flags the rest of the host reads and forwards
// pause and focus changes to the scripts.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/routine/Routine.h"
#include "host/frame/Base.h"
#include "host/frame/GameModule.h"

namespace LuaFramework {

class GameManager : public Manager {
public:
    // The modules in the order every call reaches them.
    static constexpr std::array<const char*, 10> kModuleOrder = {
        "MessageManagerHelper",      "CameraModule",      "UIManager",         "TimelineModule",
        "ScalableScriptTimer",       "NormalScriptTimer", "BubbleOrderModule", "EnvironmentVolumeManager",
        "LightSettingVolumeManager", "ZqProfiler"};

    // Gives the module of a slot; called once, when the game manager is created.
    using ModuleProvider = std::function<std::shared_ptr<GameModule>()>;
    // Fills a module slot; the subsystem that builds the module calls this before the game manager
    // exists. False (and an error) for a name not in the table or one the frame fills itself.
    static bool ProvideModule(std::string_view name, ModuleProvider provider);
    static void ClearModuleProviders();

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool isPaused) override;
    void OnApplicationFocus(bool isFocus) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Registers or replaces (in its place) the module of that name.
    void RegisterGameModule(const std::string& name, std::shared_ptr<GameModule> module);
    // The module of that name; engine::ArgumentException for a name that is not registered.
    GameModule* GetGameModule(const std::string& name) const;
    const tsl::ordered_map<std::string, std::shared_ptr<GameModule>>& GameModuleList() const { return modules_; }

    void Init();
    void LuaOK();
    int32_t GetLogicFrame() const;
    int32_t GetBattleLogicFrame() const;
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_fTimeScale; }
    static bool CanQuitGame() { return !forbidQuitGame && initialize; }
    static bool OnReseting() { return m_bOnClearCache || m_bOnReseting; }
    static bool OnClearCache() { return m_bOnClearCache; }
    static void SetOnClearCache(bool value) { m_bOnClearCache = value; }
    void OnInitialize();
    void Init_Start() { OnInitialize(); }
    void FakeCall() {}

    // One fixed step, seconds. A value that is not a positive number would stall the step loop:
    // it is refused with an error and the old value stays.
    static float ExecuteFrameTime() { return executeFrameTime_; }
    static bool SetExecuteFrameTime(float seconds);

    uint64_t CurUnscaledFrame = 0;
    uint64_t CurScaledFrame = 0;
    float UnscaledElsp = 0.0f;
    float ScaledElsp = 0.0f;

    static inline bool initialize = false;
    static inline float LoicFrameTime = 0.05f;
    static inline bool isAppPaused = false;
    static inline float m_fTimeScale = 1.0f;
    static inline bool m_bOnReseting = false;
    static inline bool m_bOnClearCache = false;
    static inline bool forbidQuitGame = false;

    // Every static back to its first value (teardown of tests).
    static void ResetStatics();

private:
    // The per-frame hooks, each walked over the modules whose class implements it.
    enum Hook { kUnscaledFixed, kScaledFixed, kUpdate, kLateUpdate, kHooks };

    template <typename StepCall>
    void RunSteps(float& elapsed, uint64_t& counter, Hook hook, StepCall&& step, const char* clock);
    template <typename Call>
    void ForEachModule(const std::vector<GameModule*>& modules, Call&& call);

    static inline float executeFrameTime_ = 1.0f / 60.0f;

    tsl::ordered_map<std::string, std::shared_ptr<GameModule>> modules_;
    std::vector<GameModule*> order_;  // the modules of modules_, in order, for the walks
    // Per hook, the modules of order_ that implement it; a hook left to the base class is empty.
    std::array<std::vector<GameModule*>, kHooks> hookOrder_;
    std::vector<std::shared_ptr<GameModule>> retired_;
    int walking_ = 0;
};

}  // namespace LuaFramework
