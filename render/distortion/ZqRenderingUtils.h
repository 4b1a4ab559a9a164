#pragma once
// Small tests and helpers the game's render features share.

#include <cstdint>
#include <string>

#include "engine/render/RenderPipeline.h"

namespace YarvGame::Rendering {

class ZqRenderingUtils {
public:
    // A camera whose culling mask is empty draws nothing, so features skip it before any work.
    static bool IsCameraRendering(const engine::RenderingData& renderingData);

    // A debugging dump: the texture's pixels as "TempTexture/temp{index}.jpg" under the persistent data
    // folder, index counting up from 1 per run. Only with the developer switches built in; gives the path
    // written, or empty when nothing was (no texture, no data folder, a write error, or a release build).
    static std::string SaveRT(engine::RenderTexture* rt);
    static inline int32_t index = 1;
};

}  // namespace YarvGame::Rendering
