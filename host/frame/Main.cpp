/*
 * Starts the facade at once when a "GameManager" object already exists, and otherwise from Start
 * of the Main placed on a new one. A separate routine wakes two objects after a delay.
 */
#include "host/frame/Main.h"

#include "engine/routine/Routine.h"
#include "host/frame/AppFacade.h"

namespace LuaFramework {

void Main::CreateGameManagerObj() {
    if (engine::SceneObject::Find("GameManager") != nullptr) {
        AppFacade::Instance().StartUp();
        return;
    }
    engine::SceneObject* object = engine::SceneObject::Create("GameManager");
    object->AddComponent<Main>();
}

void Main::Start() { AppFacade::Instance().StartUp(); }

namespace {

engine::Routine WakeLater(engine::Handle<engine::SceneObject> skillObj,
                          engine::Handle<engine::SceneObject> gameManager) {
    co_await engine::WaitSeconds(2.0f);
    // Each handle is tested after the wait because its object may be gone by then.
    if (skillObj) skillObj->SetActive(true);
    if (gameManager) gameManager->SetActive(true);
}

}  // namespace

void LazyMain::Start() { StartRoutine(WakeLater(skillObj, gameManager)); }

}  // namespace LuaFramework
