#include "engine/render/Renderer.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace engine {

void Renderer::ReportVisibility(int cameraId, bool visible) {
    const bool before = isVisible();
    if (visible) {
        cameras_.insert(cameraId);
    } else {
        cameras_.erase(cameraId);
    }
    const bool after = isVisible();
    if (before == after) return;
    SceneObject* object = sceneObject();
    if (!object) return;
    Handle<SceneObject> keep(object);
    for (size_t i = 0; keep && i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        auto* receiver = dynamic_cast<IVisibilityReceiver*>(c);
        if (!receiver || !c->isActiveAndEnabled()) continue;
        try {
            if (after) {
                receiver->OnBecameVisible();
            } else {
                receiver->OnBecameInvisible();
            }
        } catch (const std::exception& e) {
            Log::Exception(std::string(e.what()));
        }
    }
}

}  // namespace engine
