#pragma once
// Registers the scene-side building blocks under their type names, with their authored fields, so that
// saved templates can carry them and the scripts can add them by name.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::SceneUtil {

void RegisterSceneUtilComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::SceneUtil
