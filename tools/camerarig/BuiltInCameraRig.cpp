/*
 * Restores the camera rig from JSON text built into the program and registers it under its path,
 * unless one is already there.
 */
#include "tools/camerarig/BuiltInCameraRig.h"

#include "assets/resource/LocalResources.h"
#include "camerarig_json.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/UiComponents.h"

namespace tools {

engine::SceneObject* BuiltInCameraRig::Register() {
    using YarvGame::LocalResources;
    if (auto* existing = LocalResources::Load<engine::SceneObject>(kPath)) return existing;
    // The component types have to be registered before the restore, which needs them to rebuild
    // the template's components.
    engine::RegisterUiComponents();
    engine::RegisterRenderComponents();
    engine::TemplateRestoreResult restored = engine::RestoreTemplate(kCameraRigJson);
    if (!restored.root) {
        engine::Log::Error("[CameraRig] the built-in template cannot be read: " + restored.error);
        return nullptr;
    }
    LocalResources::Register(kPath, restored.root);
    return restored.root;
}

}  // namespace tools
