/*
 * Drives the game's modules through each frame. Awake builds them in the order of kModuleOrder;
 * Update feeds two clocks, runs the fixed steps each has earned and then calls OnUpdate once;
 * LateUpdate follows with its own hook. RegisterGameModule sorts the modules into one list per
 * hook, and these lists are what the frame walks. Init begins the script start: a routine waits
 * one frame, OnInitialize starts the Lua host, and LuaOK records that the scripts are ready.
 * Module providers must be in place before Awake, which is where they are called.
 */
#include "host/frame/GameManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "engine/anim/TweenAnimation.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "host/frame/FrameServices.h"
#include "host/timer/NormalScriptTimer.h"
#include "host/timer/ScalableScriptTimer.h"

namespace LuaFramework {

namespace {

// A function-local static exists from its first use, so ProvideModule works even during the static
// initialisation of another source file.
std::unordered_map<std::string, GameManager::ModuleProvider>& Providers() {
    static std::unordered_map<std::string, GameManager::ModuleProvider> providers;
    return providers;
}

// Awake builds these two itself, so ProvideModule refuses their names.
bool BuiltIn(std::string_view name) { return name == "ScalableScriptTimer" || name == "NormalScriptTimer"; }

const char* BoolText(bool value) { return value ? "True" : "False"; }

void Call(const engine::Slot<void()>& slot) {
    if (slot) slot();
}

void NotifyScripts(GameManager& self, const char* event, bool flag) {
    // As Util.CallMethod("Game", "CommonCSCall", ...): nothing without a Lua manager or state.
    if (IScriptHost* lua = self.LuaManager())
        lua->CallFunction("Game.CommonCSCall", {engine::LuaValue(event), engine::LuaValue(flag)});
}

// Whether the class of `module` implements `hook` itself rather than leaving it to the base class, whose
// hooks are empty: a stall's catch-up makes thousands of steps, and a call that does nothing costs more
// than the test that skips it. Read from the module's own dispatch table; where the compiler offers no
// way to do that, every module counts as implementing every hook.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
template <typename... Args>
bool Implements(GameModule& module, void (GameModule::*hook)(Args...)) {
    using Function = void (*)(GameModule*, Args...);
    // One idle object of the base class supplies the address of the default hook to compare with.
    static GameModule base;
    // GCC turns a pointer to member bound to an object into the function that object would really
    // call. Equal addresses therefore mean the hook is not overridden: a module that overrides
    // only OnUpdate enters the kUpdate list and no other.
    return (Function)(module.*hook) != (Function)(base.*hook);
}
#pragma GCC diagnostic pop
#else
template <typename... Args>
bool Implements(GameModule&, void (GameModule::*)(Args...)) {
    return true;
}
#endif

// The handle is passed by value, so the coroutine keeps its own copy across the wait. If the
// manager is destroyed meanwhile, the handle tests false and OnInitialize is not called.
engine::Routine InitAsync(engine::Handle<GameManager> self) {
    engine::Log::Info("[InitAsync]");
    co_await engine::NextFrame();
    if (self) self->OnInitialize();
}

}  // namespace

bool GameManager::ProvideModule(std::string_view name, ModuleProvider provider) {
    const bool known = std::find(kModuleOrder.begin(), kModuleOrder.end(), name) != kModuleOrder.end();
    // Refusing an empty provider here lets Awake call whatever it finds without a test.
    if (!known || BuiltIn(name) || !provider) {
        engine::Log::ErrorF("[GameManager] no module slot named {} to fill", name);
        return false;
    }
    // A later provider for the same name replaces the earlier one, but a module that Awake has
    // already built stays as it is.
    Providers()[std::string(name)] = std::move(provider);
    return true;
}

void GameManager::ClearModuleProviders() { Providers().clear(); }

void GameManager::ResetStatics() {
    initialize = false;
    LoicFrameTime = 0.05f;
    executeFrameTime_ = 1.0f / 60.0f;
    isAppPaused = false;
    m_fTimeScale = 1.0f;
    m_bOnReseting = false;
    m_bOnClearCache = false;
    forbidQuitGame = false;
}

bool GameManager::SetExecuteFrameTime(float seconds) {
    // The negated comparison also catches NaN, for which every ordering test is false. A step of
    // zero or less could not use up time in RunSteps, and with an infinite one no step would ever
    // run.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        engine::Log::ErrorF(
            "[GameManager] ExecuteFrameTime {} refused: a step must be a positive number of seconds; "
            "it stays {}",
            seconds, executeFrameTime_);
        return false;
    }
    executeFrameTime_ = seconds;
    return true;
}

void GameManager::Awake() {
    engine::Log::Info("===========> GameManager Awake");
    // The settings are static and outlive this component, so a world reset has to restore them and
    // drop the timer callback.
    engine::World::RegisterReset("GameManager", [] {
        ResetStatics();
        ScriptTimer::RegisterOnTimeCallback(nullptr);
    });
    // This order also becomes the order of the hook calls, because the lists are filled from
    // modules_ in the order of insertion.
    for (const char* name : kModuleOrder) {
        const std::string key(name);
        if (key == "ScalableScriptTimer") {
            RegisterGameModule(key, std::make_shared<ScalableScriptTimer>());
        } else if (key == "NormalScriptTimer") {
            RegisterGameModule(key, std::make_shared<NormalScriptTimer>());
        } else if (auto it = Providers().find(key); it != Providers().end()) {
            // A provider may return null. The name then stays unregistered and GetGameModule
            // throws for it.
            if (auto module = it->second()) RegisterGameModule(key, std::move(module));
        }
    }
}

void GameManager::RegisterGameModule(const std::string& name, std::shared_ptr<GameModule> module) {
    // A known name keeps its position in the map, so a replacement runs at the same point in the
    // order as the module before it.
    auto& slot = modules_[name];
    // A module replaced while the modules are being walked may be the one running: it is kept
    // until the walk is over.
    if (walking_ > 0 && slot) retired_.push_back(std::move(slot));
    slot = std::move(module);
    // The lists hold raw pointers, so they are rebuilt in full at each registration; otherwise one
    // could still point to the replaced module.
    order_.clear();
    for (auto& walk : hookOrder_) walk.clear();
    for (const auto& entry : modules_.values_container()) {
        GameModule* m = entry.second.get();
        // A null module keeps its name in the map but receives no calls.
        if (!m) continue;
        order_.push_back(m);
        if (Implements(*m, &GameModule::OnUnscaledFixedUpdate)) hookOrder_[kUnscaledFixed].push_back(m);
        if (Implements(*m, &GameModule::OnScaledFixedUpdate)) hookOrder_[kScaledFixed].push_back(m);
        if (Implements(*m, &GameModule::OnUpdate)) hookOrder_[kUpdate].push_back(m);
        if (Implements(*m, &GameModule::OnLateUpdate)) hookOrder_[kLateUpdate].push_back(m);
    }
}

GameModule* GameManager::GetGameModule(const std::string& name) const {
    auto it = modules_.find(name);
    if (it == modules_.end()) throw engine::ArgumentException("no game module named " + name);
    return it->second.get();
}

template <typename Call>
void GameManager::ForEachModule(const std::vector<GameModule*>& modules, Call&& call) {
    // By index: a module may register or replace modules while it runs without pulling the ground
    // from under this walk (replaced ones are retired, not freed, until the walk ends).
    struct Walk {
        GameManager& self;
        explicit Walk(GameManager& s) : self(s) { ++self.walking_; }
        ~Walk() {  // also when a module throws
            // Walks can nest when a hook starts another one. Only the outermost frees the retired
            // modules, since an outer walk may still be executing inside one of them.
            if (--self.walking_ == 0 && !self.retired_.empty()) self.retired_.clear();
        }
    } walk(*this);
    // The size is read on every pass, so a module added at the end of this list during the walk
    // still gets its call.
    for (size_t i = 0; i < modules.size(); ++i) call(*modules[i]);
}

// Runs as many fixed steps as the elapsed time holds and leaves the rest for the next frame. With
// a step of 0.02 s and 0.05 s elapsed, two steps run and about 0.01 s remains. The number of steps
// per call has no upper limit, so a long stall is caught up in full.
template <typename StepCall>
void GameManager::RunSteps(float& elapsed, uint64_t& counter, Hook hook, StepCall&& step, const char* clock) {
    // The step length is read again on every test: a module may change it.
    while (elapsed >= executeFrameTime_) {
        const float rest = elapsed - executeFrameTime_;
        // With 1.0 s elapsed and a step of 1e-9 s, the float difference rounds back to 1.0, and
        // the loop would not end.
        if (rest >= elapsed) {
            // A step below the accumulator's precision would never use the time up.
            engine::Log::ErrorF("[GameManager] {} step of {} s cannot consume {} s; the remainder is dropped", clock,
                                executeFrameTime_, elapsed);
            elapsed = 0.0f;
            return;
        }
        // Counter and remainder are stored before the modules run, so a step in which a module
        // throws is not repeated in the next frame.
        counter += 1;
        elapsed = rest;
        // The copy gives all modules in this step the same frame number.
        const uint64_t frame = counter;
        ForEachModule(hookOrder_[hook], [&](GameModule& m) { step(m, frame); });
    }
}

void GameManager::Update() {
    UnscaledElsp += engine::Time::unscaledDeltaTime();
    RunSteps(
        UnscaledElsp, CurUnscaledFrame, kUnscaledFixed, [](GameModule& m, uint64_t f) { m.OnUnscaledFixedUpdate(f); },
        "unscaled");
    // The unscaled steps are finished before this clock is fed. Each clock has its own remainder
    // and counter, so the two may run different numbers of steps in one frame.
    ScaledElsp += engine::Time::deltaTime();
    RunSteps(
        ScaledElsp, CurScaledFrame, kScaledFixed, [](GameModule& m, uint64_t f) { m.OnScaledFixedUpdate(f); },
        "scaled");
    ForEachModule(hookOrder_[kUpdate], [](GameModule& m) { m.OnUpdate(); });

    // A slot is tested before its call because it may be unfilled. sdkInitialize clears the logout
    // and account-switch flags, so neither the test below nor the next frame starts a second
    // logout. While the app is paused the flags are left alone, and a logout still pending is
    // handled after the resume.
    if (FrameServices::sdkIsLogoutSucc && FrameServices::sdkIsLogoutSucc() && !isAppPaused) {
        Call(FrameServices::sdkInitialize);
        Call(FrameServices::startUpLogout);
    }
    if (FrameServices::sdkIsSwitchAcc && FrameServices::sdkIsSwitchAcc() && !isAppPaused) {
        Call(FrameServices::sdkClearSwitchAcc);
        Call(FrameServices::startUpLogout);
    }
}

void GameManager::LateUpdate() {
    ForEachModule(hookOrder_[kLateUpdate], [](GameModule& m) { m.OnLateUpdate(); });
}

void GameManager::Start() {
    engine::Log::Info("===========> GameManager Start.");
    // OnStart and Close have no hook list of their own, so their walks use the full order_.
    ForEachModule(order_, [](GameModule& m) { m.OnStart(); });
}

void GameManager::Init() {
    // Keeps this object and the components on it alive across scene loads.
    engine::DontDestroyOnLoad(sceneObject());
    m_bOnReseting = false;
    m_bOnClearCache = false;
    // OnInitialize returns at once while this is true, so it is cleared before the routine starts;
    // otherwise a second Init would not start the scripts again.
    initialize = false;
    Call(FrameServices::performanceReport);
    // Linear easing and target supervision for every tween the game makes.
    engine::TweenSettings::ApplyGameDefaults();
    // The routine waits for the next frame, so the calls below are done before the scripts start.
    StartRoutine(InitAsync(this));
    Call(FrameServices::keepScreenAwake);
    Call(FrameServices::noDepthTexture);
    Call(FrameServices::setGpuType);
}

void GameManager::OnInitialize() {
    engine::Log::InfoF("[OnInitialize] initialize: {}", BoolText(initialize));
    // The flag is set in LuaOK, when the scripts report back, and not by this method.
    if (initialize) return;
    if (IScriptHost* lua = LuaManager()) {
        lua->InitStart();
    } else {
        engine::Log::Error("[OnInitialize] no LuaManager is registered; the scripts cannot start");
    }
}

// Published for the scripts to call once they are up. From then on OnInitialize does nothing until
// Init or ResetStatics clears the flag.
void GameManager::LuaOK() {
    initialize = true;
    Call(FrameServices::analyticsInitEnd);
    Call(FrameServices::createClickEffect);
}

// Throws ArgumentException when no module has the name, and InvalidCastException when the one
// registered under it is of another type, as can happen after a replacement.
int32_t GameManager::GetLogicFrame() const {
    auto* timer = dynamic_cast<NormalScriptTimer*>(GetGameModule("NormalScriptTimer"));
    if (!timer) throw engine::InvalidCastException();
    return timer->GetLogicFrame();
}

int32_t GameManager::GetBattleLogicFrame() const {
    auto* timer = dynamic_cast<ScalableScriptTimer*>(GetGameModule("ScalableScriptTimer"));
    if (!timer) throw engine::InvalidCastException();
    return timer->GetBattleLogicFrame();
}

void GameManager::SetTimeScale(float scale) {
    m_fTimeScale = scale;
    engine::Time::SetTimeScale(scale);
}

void GameManager::OnApplicationPause(bool isPaused) {
    engine::Log::InfoF("==========> OnApplicationPause {}", BoolText(isPaused));
    // Set before anything else is called; while it is true, Update holds back the SDK logout and
    // account switch. On a resume the resolution is restored before the scripts hear of it.
    isAppPaused = isPaused;
    if (!isPaused) Call(FrameServices::keepResolution);
    NotifyScripts(*this, "OnApplicationPause", isPaused);
}

void GameManager::OnApplicationFocus(bool isFocus) {
    engine::Log::InfoF("==========> OnApplicationFocus : {}", BoolText(isFocus));
    NotifyScripts(*this, "OnApplicationFocus", isFocus);
}

void GameManager::OnApplicationQuit() {
    // Modules close in the same order in which they started, not in reverse.
    ForEachModule(order_, [](GameModule& m) { m.Close(); });
}

void GameManager::OnDestroy() {
    // The Lua manager may be gone by now; LuaManager() then gives nullptr and there is nothing to
    // close.
    if (IScriptHost* lua = LuaManager()) lua->Close();
    engine::Log::Info("~GameManager was destroyed");
}

}  // namespace LuaFramework

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"
#include "host/frame/AppConst.h"

YARV_LUA_PUBLISH(LuaFramework_GameModule) {
    using LuaFramework::GameModule;
    // Pointers to virtual members dispatch at run time, so a script that calls OnUpdate on a
    // derived module reaches that module's own version.
    engine::LuaClass<GameModule>("LuaFramework.GameModule")
        .Constructor<>()
        .Method("OnStart", &GameModule::OnStart)
        .Method("OnUpdate", &GameModule::OnUpdate)
        .Method("OnScaledFixedUpdate", &GameModule::OnScaledFixedUpdate)
        .Method("OnUnscaledFixedUpdate", &GameModule::OnUnscaledFixedUpdate)
        .Method("OnLateUpdate", &GameModule::OnLateUpdate)
        .Method("Close", &GameModule::Close);
}

YARV_LUA_PUBLISH(LuaFramework_GameManager) {
    using LuaFramework::GameManager;
    // No constructor is published, unlike for GameModule, as the manager is a component of a scene
    // object. ExecuteFrameTime is written through SetExecuteFrameTime: a script that assigns 0
    // causes an error in the log, and the old step stays.
    engine::LuaClass<GameManager>("LuaFramework.GameManager")
        .Method("Init", &GameManager::Init)
        .Method("LuaOK", &GameManager::LuaOK)
        .Method("GetGameModule", &GameManager::GetGameModule)
        .Method("GetLogicFrame", &GameManager::GetLogicFrame)
        .Method("GetBattleLogicFrame", &GameManager::GetBattleLogicFrame)
        .Method("SetTimeScale", &GameManager::SetTimeScale)
        .Method("GetTimeScale", &GameManager::GetTimeScale)
        .Static("CanQuitGame", &GameManager::CanQuitGame)
        .StaticProperty("LoicFrameTime", &GameManager::LoicFrameTime)
        .StaticProperty("ExecuteFrameTime", &GameManager::ExecuteFrameTime,
                        [](float seconds) { GameManager::SetExecuteFrameTime(seconds); })
        .StaticProperty("forbidQuitGame", &GameManager::forbidQuitGame)
        .StaticProperty("OnReseting", &GameManager::OnReseting)
        .StaticProperty("OnClearCache", &GameManager::OnClearCache, &GameManager::SetOnClearCache);
}

// The host constants are published here, with the class every program that runs the frame links.
YARV_LUA_PUBLISH(LuaFramework_AppConst) {
    using LuaFramework::AppConst;
    // Constant is handed the value itself, while StaticProperty gets an address or a function,
    // through which a later change can be read.
    engine::LuaClass<AppConst>("LuaFramework.AppConst")
        .Constant("DebugMode", AppConst::DebugMode)
        .Constant("LuaByteMode", AppConst::LuaByteMode)
        .Constant("LuaBundleMode", AppConst::LuaBundleMode)
        .StaticProperty("SceneBundleMode", &AppConst::SceneBundleMode)
        .Constant("TimerInterval", AppConst::TimerInterval)
        .Constant("AppName", AppConst::AppName)
        .Constant("LuaTempDir", AppConst::LuaTempDir)
        .Constant("AppPrefix", AppConst::AppPrefix)
        .Constant("ExtName", AppConst::ExtName)
        .Constant("AssetDir", AppConst::AssetDir)
        .StaticProperty("WebUrl", [] { return AppConst::WebUrl; })
        .Constant("ABZipFileName", AppConst::ABZipFileName)
        .Constant("ClientVersionName", AppConst::ClientVersionName)
        .Constant("FilesSizeName", AppConst::FilesSizeName)
        .Constant("FilesTextVerifyName", AppConst::FilesTextVerifyName)
        .Constant("FilesMD5Name", AppConst::FilesMD5Name)
        .Constant("VersionCodeOrBuildNumber", AppConst::VersionCodeOrBuildNumber)
        .Constant("NewSetupCheckStringKeyStr", AppConst::NewSetupCheckStringKeyStr)
        .Constant("ZipInfoFileName", AppConst::ZipInfoFileName)
        .Constant("IsMiniClient", AppConst::IsMiniClient)
        .Constant("DecryptKey", AppConst::DecryptKey)
        .Constant("ExtraFileName", AppConst::ExtraFileName)
        .Constant("FileServerUrlKey", AppConst::FileServerUrlKey)
        .Constant("Sdkid", AppConst::Sdkid)
        .StaticProperty("UserId", &AppConst::UserId)
        .StaticProperty("SocketPort", &AppConst::SocketPort)
        .StaticProperty("SocketAddress", &AppConst::SocketAddress)
        .Constant("Online", AppConst::Online)
        .Constant("Offline", AppConst::Offline)
        .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot);
}
