/*
 * Adds and removes an extra material on all renderers under a model, finds shaders by name in a
 * list loaded from a template, and copies a camera's picture through a blend material. The shader
 * list is shared state: Instance loads it on first use and remembers the attempt until the world
 * is reset, and GetShader goes through it. The copy effect takes its material from MaterialTool
 * when enabled and falls back to a plain copy without it.
 */
#include "render/materials/MaterialTool.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/World.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Rendering {

namespace {

// Accepts the full type name or its last part, as long as "::" stands right before that part. For
// "YarvGame::Rendering::Mirror" and "Mirror" the two characters at 27 - 6 - 2 = 19 are "::", so it
// matches; a name such as "BigMirror" does not. The size test comes first so that the subtraction
// cannot wrap below zero.
bool IsOfType(const engine::Component& component, std::string_view type) {
    const std::string name = component.TypeName();
    if (name == type) return true;
    return name.size() > type.size() + 2 && name.ends_with(type) &&
           std::string_view(name).substr(name.size() - type.size() - 2, 2) == "::";
}

// Looks only at the components of this one object, not at its parents or children.
bool CarriesType(const engine::SceneObject& object, std::string_view type) {
    for (auto* component : object.GetComponents<engine::Component>())
        if (IsOfType(*component, type)) return true;
    return false;
}

// Whether a load of the template was tried since the world was last reset (a missing template is not
// asked for on every look-up).
bool& ShaderListTried() {
    // The initialiser runs once, so the reset is registered once. The registered function calls
    // back into ShaderListTried, which is fine only because it runs later, after the static has
    // been initialised.
    static bool tried = [] {
        engine::World::RegisterReset("YarvGame::Rendering::ShaderList", [] { ShaderListTried() = false; });
        return false;
    }();
    return tried;
}

engine::Handle<ShaderList>& LoadedShaderList() {
    static engine::Handle<ShaderList> instance;
    return instance;
}

}  // namespace

engine::Material* MaterialTool::LoadFromResource(const std::string& name) {
    return LocalResources::Load<engine::Material>("Material/" + name);
}

void MaterialTool::AddMaterial(engine::SceneObject* model, engine::Material* additiveMat) {
    AddMaterial(model, additiveMat, {});
}

// Appends the material behind the existing ones. Renderers visited before the filter ends the walk
// keep the material they were given, and a second call with the same material appends it a second
// time.
void MaterialTool::AddMaterial(engine::SceneObject* model, engine::Material* additiveMat, std::string_view filterType) {
    if (!model || !additiveMat) return;
    for (auto* renderer : model->GetComponentsInChildren<engine::Renderer>()) {
        if (!filterType.empty() && CarriesType(*renderer->sceneObject(), filterType)) return;
        // A renderer with no materials, or with an empty first slot, is passed over, so the extra
        // material never becomes the only one.
        if (renderer->sharedMaterials.empty() || !renderer->sharedMaterials.front()) continue;
        auto materials = renderer->sharedMaterials;
        materials.emplace_back(additiveMat);
        renderer->sharedMaterials = std::move(materials);
    }
}

// Takes out what AddMaterial put in, however often it was added: [A, X, B, X] without X becomes
// [A, B]. A renderer that does not hold the material is not written to at all.
void MaterialTool::RemoveMaterial(engine::SceneObject* model, engine::Material* additiveMat) {
    if (!model || !additiveMat) return;
    for (auto* renderer : model->GetComponentsInChildren<engine::Renderer>()) {
        auto materials = renderer->sharedMaterials;
        const auto gone =
            std::remove_if(materials.begin(), materials.end(), [&](const auto& m) { return m.Get() == additiveMat; });
        if (gone == materials.end()) continue;
        materials.erase(gone, materials.end());
        renderer->sharedMaterials = std::move(materials);
    }
}

ShaderList* ShaderList::Instance() {
    auto& instance = LoadedShaderList();
    if (auto* list = instance.Get()) return list;
    if (ShaderListTried()) return nullptr;
    // Set before the load, so that a failed attempt counts too. From then on an empty handle gives
    // null at once, until the world reset clears the flag.
    ShaderListTried() = true;
    if (engine::SceneObject* loaded = ResourceModule::LoadPrefabSync("ShaderList"))
        instance = loaded->GetComponent<ShaderList>();
    return instance.Get();
}

engine::Shader* ShaderList::GetShader(std::string_view name) {
    const ShaderList* list = Instance();
    return list ? list->GetShaderFromPrefab(name) : nullptr;
}

// Empty entries are skipped; they stand for names that were not found when the list was read. If
// two shaders share a name, the first wins.
engine::Shader* ShaderList::GetShaderFromPrefab(std::string_view name) const {
    for (const auto& shader : shaders)
        if (shader && shader->name() == name) return shader.Get();
    return nullptr;
}

void SceneUIEffectModifier::OnEnable() { blitMat = MaterialTool::LoadFromResource("BlitOneZero"); }

// Uses pass 0 of the blend material. The shader is checked as well as the material, so in either
// case the destination still receives the picture.
void SceneUIEffectModifier::OnRenderImage(engine::RenderTargetIdentifier source,
                                          engine::RenderTargetIdentifier destination,
                                          engine::CommandBuffer& cmd) const {
    const engine::Material* material = blitMat.Get();
    if (material && material->shader)
        cmd.Blit(source, destination, material, 0);
    else
        cmd.Blit(source, destination);
}

void RegisterMaterialToolComponents(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    // The list names shaders the client ships, in order; a name the build left out keeps its place empty.
    Add<ShaderList>(registry, "ShaderList").fields["shaders"] = [](engine::Component& c,
                                                                   const engine::FieldValue& value) {
        auto* list = std::get_if<engine::FieldList>(&value);
        if (!list) return false;
        // Built aside and moved in at the end, so an item that is not a string rejects the field
        // and leaves the component's old list whole.
        std::vector<engine::Handle<engine::Shader>> shaders;
        for (const auto& item : list->items) {
            auto* name = std::get_if<std::string>(&item);
            if (!name) return false;
            shaders.emplace_back(engine::ShaderLibrary::Find(*name));
        }
        static_cast<ShaderList&>(c).shaders = std::move(shaders);
        return true;
    };
    // Its blit material is loaded from the built-in resources when it is enabled.
    Add<SceneUIEffectModifier>(registry, "SceneUIEffectModifier");
}

YARV_LUA_PUBLISH(MaterialTool) {
    using T = MaterialTool;
    // The filter arrives as a std::string that lives for the length of the call, which is enough
    // because AddMaterial does not keep the view.
    engine::LuaClass<T>("MaterialTool")
        .Static("LoadFromResource", &T::LoadFromResource)
        .Static("AddMaterial", static_cast<void (*)(engine::SceneObject*, engine::Material*)>(&T::AddMaterial))
        .Static("AddMaterial", [](engine::SceneObject* model, engine::Material* mat,
                                  const std::string& filter) { T::AddMaterial(model, mat, filter); })
        .Static("RemoveMaterial", &T::RemoveMaterial);
}

}  // namespace YarvGame::Rendering
