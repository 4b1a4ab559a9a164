#pragma once
// Material look-ups and swaps: built-in materials by name, an extra material added to (and taken off) every
// renderer of a model, the shader list template, and the scene camera's one-to-one copy effect.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/CommandBuffer.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Rendering {

class MaterialTool {
public:
    // The material at "Material/" + name among the resources built into the application, or none.
    static engine::Material* LoadFromResource(const std::string& name);
    static void AddMaterial(engine::SceneObject* model, engine::Material* additiveMat);
    // `filterType` names a component type (as registered for saved trees, or its full C++ name); the walk
    // over the renderers ends at the first one whose object carries such a component. Empty: no filter.
    static void AddMaterial(engine::SceneObject* model, engine::Material* additiveMat, std::string_view filterType);
    // Every occurrence goes, the other materials keep their order.
    static void RemoveMaterial(engine::SceneObject* model, engine::Material* additiveMat);
};

class ShaderList : public engine::Component {
public:
    ShaderList() = default;
    ShaderList(const ShaderList& other) : Component(other), shaders(other.shaders) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ShaderList>(*this); }

    std::vector<engine::Handle<engine::Shader>> shaders;

    // The list of the "ShaderList" template, loaded on first use; none when the template cannot be loaded.
    static ShaderList* Instance();
    // The first listed shader of exactly that name (case counts), or none.
    static engine::Shader* GetShader(std::string_view name);
    engine::Shader* GetShaderFromPrefab(std::string_view name) const;
};

// On the scene camera: its picture is copied through the one-to-one blend material when that exists.
class SceneUIEffectModifier : public engine::Component {
public:
    SceneUIEffectModifier() = default;
    SceneUIEffectModifier(const SceneUIEffectModifier& other) : Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SceneUIEffectModifier>(*this); }

    engine::Handle<engine::Material> blitMat;

    void OnEnable() override;
    // The camera's image-effect hook.
    void OnRenderImage(engine::RenderTargetIdentifier source, engine::RenderTargetIdentifier destination,
                       engine::CommandBuffer& cmd) const;
};

void RegisterMaterialToolComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Rendering
