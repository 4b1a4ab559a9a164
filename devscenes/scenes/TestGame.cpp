/*
 * Starts the game from a test scene: it makes and initialises the game manager, waits until the
 * static initialize flag is set, and then calls the script entry for the chosen scene. The work
 * runs as a routine, so the waiting does not block the frame.
 */
#include "devscenes/scenes/TestGame.h"

#include <exception>

#include "engine/log/Log.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/lua/Util.h"

namespace YarvGame::DevScenes {

void TestGame::Start() { StartRoutine(EnterWhenReady()); }

engine::Routine TestGame::EnterWhenReady() {
    try {
        if (auto* gm = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager"))
            gm->Init();
    } catch (const std::exception& e) {
        // A test scene without the frame's "GameManager" object cannot start the game at all.
        engine::Log::Error(std::string("[TestGame] the game manager cannot be made: ") + e.what());
        co_return;
    }
    co_await engine::NextFrame();
    while (!LuaFramework::GameManager::initialize) co_await engine::WaitSeconds(0.5f);
    // Scene is read only after the wait, so a value set in the meantime still counts.
    switch (Scene) {
        case TestScene::Adventure: LuaFramework::Util::CallMethod("EnterGame", "AdventureEnter"); break;
        case TestScene::Battle: LuaFramework::Util::CallMethod("EnterGame", "BattleEnter"); break;
    }
}

}  // namespace YarvGame::DevScenes
