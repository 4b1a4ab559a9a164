#pragma once
// Immediate-mode drawing: a matrix stack, the active render target, and meshes drawn at once with a
// material's pass. Nothing is rasterised; every clear and draw is recorded with the matrices and target
// in force, so that callers can see what would have been drawn where.

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class GL {
public:
    // Saves the model-view and projection matrices; PopMatrix restores the last saved pair (nothing
    // when none is saved).
    static void PushMatrix();
    static void PopMatrix();
    static void LoadIdentity();
    static void LoadProjectionMatrix(const glm::mat4& projection);
    static const glm::mat4& modelview();
    static const glm::mat4& projection();
    static size_t stackDepth();
    // Clears the active target (recorded).
    static void Clear(bool clearDepth, bool clearColor, const glm::vec4& color);
    // Whether back-face culling takes the other winding as front (a mirrored view turns every triangle);
    // cameras record it as they start. Off after a world reset.
    static bool invertCulling();
    static void SetInvertCulling(bool invert);
};

// What the immediate-mode draws hit: none stands for the screen.
class RenderTarget {
public:
    static RenderTexture* active();
    static void SetActive(RenderTexture* texture);
};

struct ImmediateClear {
    Handle<RenderTexture> target;
    bool depth = false;
    bool color = false;
    glm::vec4 value{0.0f};
};

struct ImmediateDraw {
    Handle<Mesh> mesh;
    glm::mat4 model{1.0f};
    glm::mat4 modelview{1.0f};
    glm::mat4 projection{1.0f};
    Handle<Material> material;
    int pass = -1;
    Handle<RenderTexture> target;
};

// A copy drawn at once: the material's values as the draw read them, so that a caller changing them between
// copies can be seen to have done so.
struct ImmediateBlit {
    Handle<Texture> source;
    Handle<RenderTexture> dest;
    Handle<Material> material;
    int pass = -1;
    std::vector<Shader::Property> values;
};

class Graphics {
public:
    // Makes the material's pass current for the draws that follow; false for no material or a pass it
    // lacks (a material without a shader has one pass).
    static bool SetPass(const Material* material, int pass);
    // Draws the mesh now with the current pass, the model matrix and the immediate-mode matrices.
    static void DrawMeshNow(const Mesh* mesh, const glm::mat4& model);

    // Copies source into dest through the material's pass (-1: all its passes; no material: a plain copy)
    // and leaves dest the active target, as a draw into it would.
    static void Blit(const Texture* source, RenderTexture* dest, const Material* material = nullptr, int pass = -1);

    static const std::vector<ImmediateDraw>& draws();
    static const std::vector<ImmediateBlit>& blits();
    static const std::vector<ImmediateClear>& clears();
    // Forgets the records, the stack, the target, the pass and the winding (world reset).
    static void Reset();
};

// The mesh an object shows; its renderer beside it draws it.
class MeshFilter : public Component {
public:
    Handle<Mesh> sharedMesh;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshFilter>(*this); }
};

}  // namespace engine
