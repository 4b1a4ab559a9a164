#pragma once
// The effect motion helpers by name, for saved object trees (their settings of simple kinds; the nodes
// they move are given by code or the scripts).

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Effects {

void RegisterMotionComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Effects
