#pragma once
// Registers the shader collection component, with its list of collection assets, and the collection asset
// a template carries ({"type": "ShaderVariantCollection", "name": ..., "fields": {"variants": [...]}}).

#include "engine/assets/ComponentRegistry.h"

namespace ShaderVariantCollector {

void RegisterShaderComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace ShaderVariantCollector
