/*
 * Walks the list in Awake and deactivates the entries that are set, so a gap does not keep later
 * objects active.
 */
#include "host/components/DisableGo.h"

#include "engine/log/Log.h"

namespace YarvGame::Components {

void DisableGo::Awake() {
    for (size_t i = 0; i < SceneObjectList.size(); ++i) {
        if (engine::SceneObject* o = SceneObjectList[i].Get()) {
            o->SetActive(false);
        } else {
            engine::Log::ErrorF("[DisableGo] entry {} of {} is not set", i, sceneObject()->name());
        }
    }
}

}  // namespace YarvGame::Components
