#pragma once
// What effect templates carry of the effect level: the tier component and the glitch shader list.

#include <memory>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Object.h"

namespace YarvGame {

// The shader list from its saved record: {"shaderRes": [{"name": text, "shader": shader name}, ...]}. A shader
// is found by its name among the shaders the client ships; an entry without one keeps no shader. Throws
// std::runtime_error for a record of another shape.
std::unique_ptr<engine::Object> ReadUIEffectResourceData(const std::string& name, const engine::FieldRecord& fields);

// "EffectLevelCtrl" with its three node lists, and the "UIEffectResourceData" asset kind.
void RegisterEffectLevelTypes(engine::ComponentRegistry& registry);

}  // namespace YarvGame
