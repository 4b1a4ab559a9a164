#pragma once
// The configuration asset that gives the interface's glitch effects their shaders by name.

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"

namespace YarvGame {

struct ShaderRes {
    std::string name;
    engine::Handle<engine::Shader> shader;
};

class UIEffectResourceData : public engine::Asset {
public:
    explicit UIEffectResourceData(std::string name = "UIEffectResourceData") : engine::Asset(std::move(name), {}) {}

    std::vector<ShaderRes> shaderRes;

    // The last entry of that name wins, so an asset can override a shader by appending. Entries without a
    // name are dropped on the way; none when nothing matches.
    engine::Shader* GetShader(std::string_view name);
};

}  // namespace YarvGame
