/*
 * Keeps one shared state of matrices, target, current pass and winding, and appends a record to a
 * list for each clear, mesh draw and blit. Setters change only that state, and a record copies the
 * parts it needs, so later changes don't alter earlier records. Order therefore matters: set the
 * target, matrices and pass before the draw that should use them. The lists grow until Reset
 * empties them.
 */
#include "engine/render/Immediate.h"

#include <utility>

#include "engine/core/World.h"

namespace engine {

namespace {

struct ImmediateState {
    glm::mat4 modelview{1.0f};
    glm::mat4 projection{1.0f};
    std::vector<std::pair<glm::mat4, glm::mat4>> stack;
    Handle<RenderTexture> target;
    Handle<Material> passMaterial;
    int pass = -1;
    std::vector<ImmediateDraw> draws;
    std::vector<ImmediateClear> clears;
    std::vector<ImmediateBlit> blits;
    bool invertCulling = false;
};

// Starts from the declared default, so the value keeps its type tag and a type without a case
// keeps its default; the tag then picks the getter to read the material with.
MaterialValue ValueOf(const Material& material, const Shader::Property& property) {
    MaterialValue v = property.defaultValue;
    switch (v.type) {
        case ShaderPropertyType::Float: v.floatValue = material.GetFloat(property.name); break;
        case ShaderPropertyType::Int: v.intValue = material.GetInt(property.name); break;
        case ShaderPropertyType::Color:
        case ShaderPropertyType::Vector: v.vector = material.GetVector(property.name); break;
        case ShaderPropertyType::Matrix: v.matrix = material.GetMatrix(property.name); break;
        case ShaderPropertyType::Texture: v.texture = material.GetTexture(property.name); break;
    }
    return v;
}

// The first use of the state also registers its world reset, once, through the initialiser of a
// static. The reset callback comes back through this function, which is fine because it runs only
// after that initialiser has finished.
ImmediateState& State() {
    static ImmediateState state;
    static const bool registered = [] {
        World::RegisterReset("engine::Immediate", [] { Graphics::Reset(); });
        return true;
    }();
    (void)registered;
    return state;
}

}  // namespace

void GL::PushMatrix() {
    ImmediateState& s = State();
    s.stack.emplace_back(s.modelview, s.projection);
}

void GL::PopMatrix() {
    ImmediateState& s = State();
    // An unmatched pop keeps the current matrices.
    if (s.stack.empty()) return;
    s.modelview = s.stack.back().first;
    s.projection = s.stack.back().second;
    s.stack.pop_back();
}

void GL::LoadIdentity() { State().modelview = glm::mat4(1.0f); }
void GL::LoadProjectionMatrix(const glm::mat4& projection) { State().projection = projection; }
const glm::mat4& GL::modelview() { return State().modelview; }
const glm::mat4& GL::projection() { return State().projection; }
size_t GL::stackDepth() { return State().stack.size(); }

void GL::Clear(bool clearDepth, bool clearColor, const glm::vec4& color) {
    ImmediateState& s = State();
    s.clears.push_back({s.target, clearDepth, clearColor, color});
}

bool GL::invertCulling() { return State().invertCulling; }
void GL::SetInvertCulling(bool invert) { State().invertCulling = invert; }

RenderTexture* RenderTarget::active() { return State().target.Get(); }
void RenderTarget::SetActive(RenderTexture* texture) { State().target = texture; }

// A refused call leaves the previous material and pass in force, so later draws still record
// those. A shader with no passes counts as having one: pass 0 is accepted and pass 1 refused.
bool Graphics::SetPass(const Material* material, int pass) {
    ImmediateState& s = State();
    if (!material || pass < 0) return false;
    const Shader* shader = material->shader.Get();
    const int passes = shader && !shader->passes.empty() ? int(shader->passes.size()) : 1;
    if (pass >= passes) return false;
    s.passMaterial = material;
    s.pass = pass;
    return true;
}

void Graphics::DrawMeshNow(const Mesh* mesh, const glm::mat4& model) {
    ImmediateState& s = State();
    if (!mesh) return;
    // The pass is not required: before any successful SetPass the record holds no material and
    // pass -1.
    s.draws.push_back({mesh, model, s.modelview, s.projection, s.passMaterial, s.pass, s.target});
}

void Graphics::Blit(const Texture* source, RenderTexture* dest, const Material* material, int pass) {
    ImmediateState& s = State();
    ImmediateBlit blit{source, dest, material, material ? pass : -1, {}};
    // Values are read now, one for each property the shader declares; without a material or shader
    // the list stays empty.
    if (const Shader* shader = material ? material->shader.Get() : nullptr)
        for (const Shader::Property& p : shader->properties()) blit.values.push_back({p.name, ValueOf(*material, p)});
    s.blits.push_back(std::move(blit));
    // A Clear or DrawMeshNow after Blit(a, b) therefore lands in b, and a null dest switches back
    // to the screen.
    s.target = dest;
}

const std::vector<ImmediateDraw>& Graphics::draws() { return State().draws; }
const std::vector<ImmediateBlit>& Graphics::blits() { return State().blits; }
const std::vector<ImmediateClear>& Graphics::clears() { return State().clears; }

// Assigning a fresh state restores every default at once, including identity matrices and pass -1.
void Graphics::Reset() { State() = ImmediateState{}; }

}  // namespace engine
