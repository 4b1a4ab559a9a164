/*
 * Works on shared lists and a shader name cache; Clear empties them, while TrimAll gives back
 * spare capacity.
 */
#include "timeline/player/YarvTmlPool.h"

#include "engine/assets/AssetTypes.h"

namespace YarvTimeline {

// Each name is read once per instance ID until Clear; the returned reference must not be kept past
// it.
const std::string& YarvTmlPool::GetShaderName(const engine::Shader* shader) {
    static const std::string empty;
    if (!shader) return empty;
    auto it = ShaderNames.find(shader->GetInstanceID());
    if (it == ShaderNames.end()) it = ShaderNames.emplace(shader->GetInstanceID(), shader->name()).first;
    return it->second;
}

void YarvTmlPool::Clear() {
    Particles.clear();
    Renders.clear();
    MeshRenders.clear();
    SkinMeshRenders.clear();
    ShaderNames.clear();
}

void YarvTmlPool::TrimAll() {
    Particles.shrink_to_fit();
    MeshRenders.shrink_to_fit();
    SkinMeshRenders.shrink_to_fit();
}

}  // namespace YarvTimeline
