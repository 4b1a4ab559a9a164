#include "render/distortion/ZqRenderingUtils.h"

namespace YarvGame::Rendering {

bool ZqRenderingUtils::IsCameraRendering(const engine::RenderingData& renderingData) {
    const engine::Camera* camera = renderingData.cameraData.camera;
    return camera && camera->cullingMask != 0;
}

}  // namespace YarvGame::Rendering
