#pragma once
// What drives a map camera's target, and how its bounds hold it.

#include <cstdint>

namespace YarvGame {

enum class MapCameraState : int32_t {
    Anim = 0,  // an animated move or an offset animation drives the target
    Drag = 1,  // the target follows the drag goal
    None = 2,  // the target is left where it is
};

// Shared with the scroll views of the UI toolkit.
enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

}  // namespace YarvGame
