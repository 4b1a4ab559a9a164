#include "tools/uicanvas/BuiltInCanvas.h"

#include "assets/resource/LocalResources.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/log/Log.h"
#include "engine/ui/UiComponents.h"
#include "ui/root/RootComponents.h"
#include "ui/root/UIManager.h"
#include "uicanvas_json.h"

namespace YarvGame::UI {

const char* BuiltInCanvas::Json() { return kUICanvasJson; }

engine::SceneObject* BuiltInCanvas::Register() {
    if (auto* existing = LocalResources::Load<engine::SceneObject>(UIManager::kCanvasPath)) return existing;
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
