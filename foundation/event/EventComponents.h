#pragma once
// Registers the animation-event receiver under its type name, so that animated templates can carry it.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Event {

void RegisterEventComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Event
