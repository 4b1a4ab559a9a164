#pragma once
// Material switches shared by the game's renderers, and the description of the colour textures the
// interface's model cameras render into.

#include <cstdint>

#include "engine/render/RenderTypes.h"

namespace engine {
class Material;
}

namespace YarvGame::Runtime::Rendering {

class YarvRenderingUtils {
public:
    // "_SkipTAA" 0 marks the material's pixels for temporal anti-aliasing to leave alone, 1 leaves them
    // unmarked; materials whose shader has no such property are left as they are.
    static void EnableSkipTAA(engine::Material* material, bool enable);
    // Brings the stencil properties in line with "_SkipTAA"; a value other than 0 or 1 is left to the
    // material's author.
    static void SetupSkipTAAProperties(engine::Material* material);

    // The half-float RGBA format with alpha, the packed 11-11-10 float format without; either only with
    // HDR asked for and supported by the device, else 8-bit ARGB.
    static engine::RenderTextureFormat GetSupprotedColorRenderTextureFormat(bool enableHDR, bool hasAlpha);
    // A colour-only texture of the size divided by 2^downSample; `hasDepth` is not used. Throws
    // std::out_of_range for a downSample outside 0 .. 8.
    static engine::RenderTextureDescriptor CreateRTDescriptor(int32_t width, int32_t height, bool hasDepth,
                                                              bool hasAlpha, int32_t downSample, bool enableHDR);

    static const int32_t SkipTAAId;
    static const int32_t TAAStencilMaskId;
    static const int32_t TAAStencilId;
    static const int32_t TAAStencilPassOperateId;
};

}  // namespace YarvGame::Runtime::Rendering
