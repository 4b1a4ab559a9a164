/*
 * Finds a shader by searching the list from its end, and may shorten the list while doing so.
 */
#include "effects/level/UIEffectResourceData.h"

namespace YarvGame {

engine::Shader* UIEffectResourceData::GetShader(std::string_view name) {
    if (name.empty()) return nullptr;
    // Counting down keeps the remaining indexes valid after an erase, which shifts only entries
    // already visited.
    for (size_t i = shaderRes.size(); i-- > 0;) {
        if (shaderRes[i].name.empty()) {
            shaderRes.erase(shaderRes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (shaderRes[i].name == name) return shaderRes[i].shader.Get();
    }
    return nullptr;
}

}  // namespace YarvGame
