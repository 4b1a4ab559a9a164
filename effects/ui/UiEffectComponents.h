#pragma once
// The interface effect components by name, for saved object trees (their settings of simple kinds; the
// templates and parents they point at are given by code or the scripts).

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Effects {

void RegisterUiEffectComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Effects
