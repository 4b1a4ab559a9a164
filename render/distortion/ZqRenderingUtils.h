#pragma once
// Small tests and helpers the game's render features share.

#include "engine/render/RenderPipeline.h"

namespace YarvGame::Rendering {

class ZqRenderingUtils {
public:
    // A camera whose culling mask is empty draws nothing, so features skip it before any work.
    static bool IsCameraRendering(const engine::RenderingData& renderingData);
};

}  // namespace YarvGame::Rendering
