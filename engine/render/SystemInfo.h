#pragma once
// What the graphics device can do, as the passes ask it: compute shaders, and per texture format whether
// it can be rendered into and whether kernels may write it. Every format is supported until a device (or
// a test standing in for one) says otherwise; a world reset restores that, as it does the shader level and
// the render-target count. Also the dynamic-resolution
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
    // Asynchronous read-back of GPU buffers (AsyncReadback.h).
    static bool supportsAsyncGPUReadback();
    static void SetSupportsAsyncGPUReadback(bool supported);
    static bool SupportsRenderTextureFormat(GraphicsFormat format);
    static bool SupportsRandomWrite(GraphicsFormat format);
    static void SetFormatSupport(GraphicsFormat format, bool renderTexture, bool randomWrite);
    // Support by render-texture format, apart from the graphics format it stands for (as devices report it).
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static void SetRenderTextureFormatSupport(RenderTextureFormat format, bool supported);
    // The shader model times ten (50 until set) and how many colour targets one draw may write (8).
    static int32_t graphicsShaderLevel();
    static void SetGraphicsShaderLevel(int32_t level);
    static int32_t supportedRenderTargetCount();
    static void SetSupportedRenderTargetCount(int32_t count);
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
    static constexpr const char* kOverdrawCompute = "OverdrawComputeShader";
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
    // Set by the scripts while a character of the city scene moves; the stage decides what it changes.
    static inline bool actorIsMoving = false;
    static void Reset() {
        volumeActive = false;
        colorTexture = {};
        keepFrameForReflection = false;
        actorIsMoving = false;
    }
};

}  // namespace engine
