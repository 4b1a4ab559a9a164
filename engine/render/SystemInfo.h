#pragma once
// What the graphics device can do, as the passes ask it: compute shaders, and per texture format whether
// it can be rendered into and whether kernels may write it. Every format is supported until a device (or
// a test standing in for one) says otherwise; a world reset restores that. Also the dynamic-resolution
// factors textures with dynamic scaling are sized by, and the pipeline's built-in hidden shaders.

#include <string_view>

#include "engine/assets/AssetTypes.h"
#include "engine/render/Compute.h"
#include "engine/render/RenderTypes.h"

namespace engine {

class SystemInfo {
public:
    static bool supportsComputeShaders();
    static void SetSupportsComputeShaders(bool supported);
    static bool SupportsRenderTextureFormat(GraphicsFormat format);
    static bool SupportsRandomWrite(GraphicsFormat format);
    static void SetFormatSupport(GraphicsFormat format, bool renderTexture, bool randomWrite);
    // Whether the device's depth buffer runs from 1 (near) to 0 (far); off until a device says so.
    static bool usesReversedZBuffer();
    static void SetUsesReversedZBuffer(bool reversed);
    static void Reset();
};

class ScalableBufferManager {
public:
    static float widthScaleFactor();
    static float heightScaleFactor();
    // Clamped to (0, 1]; resolution is only ever scaled down.
    static void ResizeBuffers(float widthScale, float heightScale);
};

// The shaders the pipeline itself ships, by name; none for a name it does not ship (or one removed, as
// a build stripped of it would be).
class BuiltinShaders {
public:
    static constexpr const char* kScreenSpaceAmbientOcclusion = "Hidden/YarvGame/Pipeline/ScreenSpaceAmbientOcclusion";
    static constexpr const char* kPlanarReflectionCompute = "SSPRComputeShader";
    static const Shader* Find(std::string_view name);
    // The compute shaders the application ships among its built-in resources.
    static ComputeShader* FindCompute(std::string_view name);
    static void Remove(std::string_view name);
};

// The temporal anti-aliasing stage as other passes see it: whether its volume setting is on, the colour
// texture of its last frame (none until it made one), and the request to keep that frame for a reflection.
class TemporalAntiAliasing {
public:
    static inline bool volumeActive = false;
    static inline RenderTargetIdentifier colorTexture;
    static inline bool keepFrameForReflection = false;
    static void Reset() {
        volumeActive = false;
        colorTexture = {};
        keepFrameForReflection = false;
    }
};

}  // namespace engine
