#pragma once
// What the pipeline keeps for the game's passes: the full-screen mesh, the shaders of the player build by
// name, and materials made from them for the pipeline's own use.

#include <memory>
#include <string_view>

#include "engine/assets/AssetTypes.h"

namespace engine {

class RenderingUtils {
public:
    // One quad covering the screen, with one sub-mesh.
    static const Mesh* fullscreenMesh();
};

// Nothing is compiled headless: a name is answered by the shader registered under it, else by a stand-in
// made on first use and kept until the world resets; a stripped name by none.
class ShaderLibrary {
public:
    static const Shader* Find(std::string_view name);
    // A loaded shader takes over its name; the caller keeps it alive until it unregisters it.
    static void Register(const Shader* shader);
    static void Unregister(const Shader* shader);
    // Find answers none for the name until the world resets, as in a build that left the shader out.
    static void Strip(std::string_view name);
    static void Reset();
};

class CoreUtils {
public:
    // A material of the shader, owned by the caller; none without a shader (an error is logged).
    static std::unique_ptr<Material> CreateEngineMaterial(const Shader* shader);
    static std::unique_ptr<Material> CreateEngineMaterial(std::string_view shaderName);
};

}  // namespace engine
