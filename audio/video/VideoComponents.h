#pragma once
// Registers the video components by name with their authored fields, so that templates carry a video
// object whole: its player, the image it shows in and the subtitle label the controller drives.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Audio {

void RegisterVideoComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Audio
