#pragma once
// Registers the guide components (pass-through, tutorial, red dot) by name, so that templates carry them.

#include "engine/assets/ComponentRegistry.h"
#include "ui_widgets/guides/EventPass.h"

namespace YarvGame::UI {

void RegisterGuideComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::UI
