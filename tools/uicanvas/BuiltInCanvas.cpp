/*
 * Restores the UI canvas template from JSON text compiled into the program and registers it under
 * UIManager's canvas path. Register first sees to the stencil material, then returns a canvas that
 * is already registered, and only otherwise restores a new one.
 */
#include "tools/uicanvas/BuiltInCanvas.h"

#include <memory>

#include "assets/resource/LocalResources.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/log/Log.h"
#include "engine/ui/UiComponents.h"
#include "ui/root/RootComponents.h"
#include "ui/root/UIManager.h"
#include "ui/root/YarvEffectMask.h"
#include "uicanvas_json.h"

namespace YarvGame::UI {

const char* BuiltInCanvas::Json() { return kUICanvasJson; }

namespace {

// What the effect clipping mask's image draws with: it writes the stencil value the particles test.
void RegisterMaskMaterial() {
    if (LocalResources::Load<engine::Material>(YarvEffectMask::kMaskMaterialPath)) return;
    // Both live as long as the process, as a packed resource does.
    static std::unique_ptr<engine::Shader> shader;
    // Declared after the shader it is created from, so it is destroyed before it at exit. If the
    // resource entry is lost, the same material is registered again, not a second one.
    static std::unique_ptr<engine::Material> material;
    if (!material) {
        shader = engine::Shader::Create("UI/PSMask", {""});
        shader->AddFloat(YarvEffectMask::kStencilProperty);
        material = engine::Material::Create("UI_PSMask", shader.get());
    }
    LocalResources::Register(YarvEffectMask::kMaskMaterialPath, material.get());
}

}  // namespace

engine::SceneObject* BuiltInCanvas::Register() {
    RegisterMaskMaterial();
    if (auto* existing = LocalResources::Load<engine::SceneObject>(UIManager::kCanvasPath)) return existing;
    // The component types have to be registered before the restore, which builds components from
    // the names in the text.
    engine::RegisterUiComponents();
    RegisterRootComponents();
    engine::TemplateRestoreResult restored = engine::RestoreTemplate(kUICanvasJson);
    if (!restored.root) {
        engine::Log::Error("[UICanvas] the built-in template cannot be read: " + restored.error);
        return nullptr;
    }
    LocalResources::Register(UIManager::kCanvasPath, restored.root);
    return restored.root;
}

}  // namespace YarvGame::UI
