/*
 * Chooses colour formats for render textures, describes such textures, and keeps a material's
 * stencil properties in step with its "_SkipTAA" switch. EnableSkipTAA writes the switch and then
 * hands over to SetupSkipTAAProperties, which reads it back and sets the three stencil values.
 */
#include "render/utils/YarvRenderingUtils.h"

#include "engine/assets/AssetTypes.h"
#include "engine/common/Exceptions.h"
#include "engine/render/SystemInfo.h"

namespace YarvGame::Runtime::Rendering {

namespace {
constexpr int32_t kStencilReplace = 2;
// Bit 4 of the stencil (16 = 1 << 4). It is written as both the reference and the mask, so the two
// must stay the same value.
constexpr int32_t kSkipTaaStencilBit = 16;
}  // namespace

// These ids are looked up during static initialisation, so PropertyToID has to work that early.
const int32_t YarvRenderingUtils::SkipTAAId = engine::ShaderIds::PropertyToID("_SkipTAA");
const int32_t YarvRenderingUtils::TAAStencilMaskId = engine::ShaderIds::PropertyToID("_TAAStencilMask");
const int32_t YarvRenderingUtils::TAAStencilId = engine::ShaderIds::PropertyToID("_TAAStencil");
const int32_t YarvRenderingUtils::TAAStencilPassOperateId = engine::ShaderIds::PropertyToID("_TAAStencilPassOperate");

engine::RenderTextureFormat YarvRenderingUtils::GetSupprotedColorRenderTextureFormat(bool enableHDR, bool hasAlpha) {
    const auto hdr = hasAlpha ? engine::RenderTextureFormat::ARGBHalf : engine::RenderTextureFormat::RGB111110Float;
    return enableHDR && engine::SystemInfo::SupportsRenderTextureFormat(hdr) ? hdr
                                                                             : engine::RenderTextureFormat::ARGB32;
}

engine::RenderTextureDescriptor YarvRenderingUtils::CreateRTDescriptor(int32_t width, int32_t height, bool hasDepth,
                                                                       bool hasAlpha, int32_t downSample,
                                                                       bool enableHDR) {
    if (downSample < 0 || downSample > 8)
        throw engine::ArgumentOutOfRangeException("The Down Sample Count Must Be More than -1 and Less than 9");
    engine::RenderTextureDescriptor d;
    // The shift rounds down: 1920 >> 2 is 480 and 5 >> 1 is 2. A side smaller than 2^downSample
    // becomes 0, so callers with tiny sizes need a small downSample.
    d.width = width >> downSample;
    d.height = height >> downSample;
    d.colorFormat = engine::GraphicsFormatOf(GetSupprotedColorRenderTextureFormat(enableHDR, hasAlpha));
    d.depthBufferBits = 0;
    d.sRGB = false;
    d.useMipMap = false;
    d.msaaSamples = 1;
    return d;
}

void YarvRenderingUtils::EnableSkipTAA(engine::Material* material, bool enable) {
    if (!material || !material->HasProperty("_SkipTAA")) return;
    // The switch runs backwards: enabling the skip writes 0 and disabling it writes 1.
    material->SetFloat("_SkipTAA", enable ? 0.0f : 1.0f);
    SetupSkipTAAProperties(material);
}

void YarvRenderingUtils::SetupSkipTAAProperties(engine::Material* material) {
    if (!material) return;
    // Cases 0 and 1 each set all three properties, so nothing is left over from the other state.
    switch (material->GetInt("_SkipTAA")) {
        case 0:
            material->SetInt("_TAAStencil", kSkipTaaStencilBit);
            material->SetInt("_TAAStencilMask", kSkipTaaStencilBit);
            material->SetInt("_TAAStencilPassOperate", kStencilReplace);
            break;
        case 1:
            material->SetInt("_TAAStencil", 0);
            material->SetInt("_TAAStencilMask", 0);
            material->SetInt("_TAAStencilPassOperate", 0);
            break;
        default: break;
    }
}

}  // namespace YarvGame::Runtime::Rendering
