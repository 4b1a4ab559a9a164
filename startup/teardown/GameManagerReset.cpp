#include "startup/teardown/GameManagerReset.h"

#include <string>

#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/AsyncHandler.h"
#include "assets/resource/ResourceModule.h"
#include "assets/resource/SyncLoadMgr.h"
#include "engine/anim/Tween.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "foundation/filter/WordFilter.h"
#include "host/frame/GameManager.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "host/timer/ScriptTimer.h"
#include "scene/camera/CameraModule.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "startup/login/LoginRecord.h"
#include "ui/panel/PanelManager.h"

namespace LuaFramework {

namespace {

bool LoadsBusy() {
    auto* loader = YarvGame::AssetBundleModule::AssetBundleLoader::Get();
    return (loader && loader->IsLoadingAB()) || !YarvGame::AsyncHandler::CanUnload();
}

// Scripts that run but have not reported readiness yet.
bool ScriptsStarting() {
    LuaManager* lua = LuaManager::Find();
    return lua && lua->Lua() && lua->looper() && !GameManager::initialize;
}

bool ScenesBusy() { return YarvGame::SceneSchedulerNative::IsUnloadDuring || !YarvGame::AsyncHandler::CanUnload(); }

GameModule* Module(GameManager& gm, const char* name) {
    for (const auto& [moduleName, module] : gm.GameModuleList())
        if (moduleName == name) return module.get();
    return nullptr;
}

// Waits frame by frame while `busy` holds; no frame passes when it does not hold at once. A wait with no
// end of its own (a load that never finishes) keeps clicks refused: it says so in the log now and then.
engine::Routine WaitWhile(bool (*busy)(), const char* what) {
    const double start = engine::Time::realtimeSinceStartup();
    double warnAt = start + GameManagerReset::warnAfterSeconds;
    while (busy()) {
        const double now = engine::Time::realtimeSinceStartup();
        if (now >= warnAt) {
            engine::Log::Warning(
                engine::Format("[GameManager.Reset]still waiting for {0} after {1:0} s", what, now - start));
            warnAt = now + GameManagerReset::warnAfterSeconds;
        }
        co_await engine::NextFrame();
    }
}

}  // namespace

engine::Routine GameManagerReset::Reset(GameManager& gameManager, std::function<void()> processCallback) {
    engine::Handle<GameManager> gm(&gameManager);
    GameManager::m_bOnReseting = true;
    engine::Log::Info(engine::Format("CanInvoke,m_bOnReseting{0}", GameManager::m_bOnReseting));
    if (uiClickEffectDestroy) uiClickEffectDestroy();
    if (auto* camera = dynamic_cast<YarvGame::CameraModule*>(Module(gameManager, "CameraModule")))
        camera->ResetModule();

    if (LoadsBusy()) co_await WaitWhile(&LoadsBusy, "bundle loads");
    if (timelinePoolClear) timelinePoolClear();
    YarvGame::SyncLoadMgr::Destroy();

    // A state whose start failed never reports readiness, nor does one closed or taken down while the reset
    // waits (its scene unloaded, the scripts' own quit): waiting for either would hold the reset forever.
    if (ScriptsStarting()) co_await WaitWhile(&ScriptsStarting, "the scripts' readiness");
    if (LuaManager* lua = LuaManager::Find(); lua && lua->Lua()) Util::CallMethod("Game", "Clear");
    PanelManager::Clear();

    if (LoadsBusy()) co_await WaitWhile(&LoadsBusy, "bundle loads");
    if (processCallback) processCallback();

    if (ScenesBusy()) co_await WaitWhile(&ScenesBusy, "scene unloading");
    co_await engine::NextFrame();

    if (GameManager* g = gm.Get()) {
        for (const char* name : {"ScalableScriptTimer", "NormalScriptTimer"})
            if (auto* timer = dynamic_cast<ScriptTimer*>(Module(*g, name))) timer->Reset();
        engine::RoutineHandle resources = g->StartRoutine(YarvGame::ResourceModule::Reset());
        co_await resources;
    }

    engine::TweenRunner::KillAll(false);

    if (!YarvGame::AsyncHandler::CanUnload()) {
        co_await WaitWhile([] { return !YarvGame::AsyncHandler::CanUnload(); }, "unload permission");
    }
    YarvGame::AsyncHandler::Clear();
    co_await engine::NextFrame();

    if (LuaManager* manager = LuaManager::Find()) manager->Close();
    co_await engine::NextFrame();

    YarvGame::WordFilter::Instance().Release();
    YarvGame::StartUp::Login::LoginRecord::ResetRecord();
    GameManager::initialize = false;
    GameManager::m_bOnReseting = false;
}

}  // namespace LuaFramework
