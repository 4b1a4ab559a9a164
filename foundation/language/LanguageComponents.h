#pragma once
// Registers the localized-text component under its type name, with its authored text id and table type,
// so that panel templates can carry it.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Language {

void RegisterLanguageComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Language
