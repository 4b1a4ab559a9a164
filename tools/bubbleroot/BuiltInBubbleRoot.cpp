/*
 * Makes sure the objects the bubbles need are among the built-in resources, creating only what
 * cannot be loaded yet. Layer names and the overlay material are settled before the check for an
 * existing root, so they are completed even when the root is already there.
 */
#include "tools/bubbleroot/BuiltInBubbleRoot.h"

#include <memory>

#include "assets/resource/LocalResources.h"
#include "engine/assets/AssetTypes.h"
#include "engine/layers/LayerMask.h"
#include "engine/layers/SortingLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui_widgets/bubbles/BubbleOverlay.h"
#include "ui_widgets/bubbles/Bubbles.h"

namespace tools {

engine::SceneObject* BuiltInBubbleRoot::Register() {
    // A negative result means that no layer has the name. A layer already called "3DUI" keeps its
    // number, which is why the root below looks its layer up by name.
    if (engine::LayerMask::NameToLayer("3DUI") < 0) engine::LayerMask::SetLayerName(k3DUILayer, "3DUI");
    // The sorting layer the interface code names besides "Default" (the fixed renderer sorting's default).
    engine::SortingLayer::Add("TopLayer");
    const std::string path = YarvGame::UI::AddGUIOverlayShader::kMaterialPath;
    if (!YarvGame::LocalResources::Load<engine::Material>(path)) {
        // The material lives as long as the process, as a packed resource does.
        static std::unique_ptr<engine::Material> overlay;
        // On a later call the same material is registered again rather than a second one made.
        if (!overlay) overlay = engine::Material::Create("MatOverlay", nullptr);
        YarvGame::LocalResources::Register(path, overlay.get());
    }
    if (auto* existing = YarvGame::LocalResources::Load<engine::SceneObject>(YarvGame::UI::BubbleManager::kRootPath))
        return existing;
    engine::SceneObject* root = engine::SceneObject::CreateTemplate("3DGUIRoot");
    root->SetLayer(engine::LayerMask::NameToLayer("3DUI"));
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>()->renderMode = engine::Canvas::RenderMode::WorldSpace;
    YarvGame::LocalResources::Register(YarvGame::UI::BubbleManager::kRootPath, root);
    return root;
}

}  // namespace tools
