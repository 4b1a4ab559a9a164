#pragma once
// Registers the magic cube's components under their type names, with the fields its template authors.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Gacha {

void RegisterGachaComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Gacha
