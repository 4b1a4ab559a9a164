#pragma once
// Marks an object that carries the lightning package's mesh-surface effect, so that game code can find
// such objects among a model's children without knowing the package's own components.

#include "engine/core/Component.h"

namespace engine {

class MeshSurfaceEffect : public Component {};

}  // namespace engine
