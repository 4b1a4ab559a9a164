#pragma once
// Scratch lists for the tracks' component searches and a cache of shader names, so that searching an
// effect's components every frame allocates nothing once the lists have grown. A user fills a list,
// walks it and empties it before it returns; no list is held across a call to another user. Main thread
// only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class MeshRenderer;
class ParticleSystem;
class Renderer;
class Shader;
class TrailRenderer;
}  // namespace engine

namespace YarvTimeline {

class YarvTmlPool {
public:
    static inline std::vector<engine::ParticleSystem*> Particles = [] {
        std::vector<engine::ParticleSystem*> list;
        list.reserve(16);
        return list;
    }();
    static inline std::vector<engine::Renderer*> Renders;
    static inline std::vector<engine::MeshRenderer*> MeshRenders;
    // Skinned renderers (the actor material append); held as renderers.
    static inline std::vector<engine::Renderer*> SkinMeshRenders;
    static inline std::vector<engine::TrailRenderer*> TrailRenders;
    // By the shader's instance id.
    static inline std::unordered_map<int32_t, std::string> ShaderNames;

    // Empty for no shader; read once per shader.
    static const std::string& GetShaderName(const engine::Shader* shader);
    // Empties every list but the trails' and the shader names (the logout reset).
    static void Clear();
    static void TrimAll();
};

}  // namespace YarvTimeline
