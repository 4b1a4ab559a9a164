/*
 * Finds the composer through the given component's scene object, accepting a null component.
 */
#include "engine/render/CameraComposer.h"

#include "engine/core/SceneObject.h"

namespace engine {

CameraComposer* CameraComposer::Of(const Component* camera) {
    return camera ? camera->sceneObject()->GetComponent<CameraComposer>() : nullptr;
}

}  // namespace engine
