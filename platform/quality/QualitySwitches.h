#pragma once
// The only way the scripts change the graphics quality. Each switch writes one piece of state that the render
// features, the engine or another subsystem reads from the next frame on; none reports failure, and values
// outside a switch's table are ignored or taken as its default. The scripts see these on "DeviceTool".
// Main thread only.

#include <cstdint>

namespace YarvGame::Device {

class QualitySwitches {
public:
    // 1 is the best quality, 4 the lowest.
    static void ApplyGraphicLevel(int32_t lv);
    static void SetAntiAliasing(int32_t a);
    static void EnableAntiAliasing(bool on);
    static void SetGraphicsTier(int32_t level);
    static void SetTextureQuality(bool on);
    static void SetMSAA(int32_t sampleCount);
    static void ApplyFPSLevel(int32_t level);
    static void SetTargetFPS(int32_t fps);
    static void PostProcessSwitch(bool on);
    static void SetPostProcess(bool on);
    static void SetShadowFlag(int32_t flag);
    static void SetShadowQuality(int32_t mainSize, int32_t charSize);
    static void SetCharacterShadow(bool on);
    static void SetBloomFlag(int32_t flag);
    static void SetHighQualityFilteringAndSkipIterationFlag(int32_t quality, int32_t skip);
    static void SetVolumetricFogFlag(int32_t flag);
    static void SetVolumetricLightingFlag(int32_t flag);
    static void SetSSAOFlag(int32_t flag);
    static void SetDOFFlag(int32_t flag, int32_t blurSample, bool highQuality);
    static void SetAntiAliasFlag(int32_t flag);
    static void SetLodBias(float bias);
    static void SetEffectLevel(int32_t level);
    static void SetPlanarReflectionEnable(int32_t value);
    static void SetSceneLightLevel(int32_t level);
    static void SetSceneMeshLevel(int32_t level);
    static void SetShaderLevel(int32_t level);
    static void SetUIResolutionNoScaleFlag(bool flag);
    static void SetAnisotropicFiltering(int32_t level);
    static void SetLightBeamEnable(bool on);
    static void SetFSR(bool on);
    // Screens smaller than the base resolution get the scale re-expressed against it, so a small screen is
    // not drawn at a fraction of what is already fewer pixels.
    static void SetRenderScale(float renderScale);
};

}  // namespace YarvGame::Device
