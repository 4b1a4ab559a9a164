#pragma once
// What the presentation tracks share: an interface instance a clip spawns under the UI effect root for its
// span and gives back at its end, and calls into the scripts through the game runtime.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/script/LuaState.h"

namespace YarvTimeline {

class IRes;
class YarvTimelineCtrl;

// The instance's handle and the parent the loader gave it.
struct SpawnedUI {
    std::shared_ptr<IRes>* res;
    engine::Handle<engine::Transform>* oriParent;
};

// Spawns `templateName` under the UI effect root, remembered in `ui`, at local position zero and scale
// one; the instance, or none without a root, a loader or an instance.
engine::SceneObject* SpawnUnderEffectRoot(YarvTimelineCtrl* ctrl, const std::string& templateName, SpawnedUI ui);
// The instance while it is loaded and not released.
engine::SceneObject* LiveUI(const std::shared_ptr<IRes>& res);
// Puts a still existing instance back under its parent at local position zero and releases it.
void GiveBackUI(SpawnedUI ui);
// `module.function(values...)` in the scripts, through the environment's game runtime.
void CallScript(const std::string& module, const std::string& function, const std::vector<engine::LuaValue>& values);

}  // namespace YarvTimeline
