#pragma once
// Temporary render textures as the render pipeline hands them out: sized, counted and named, their
// pixels never produced headless. The pool owns every texture it made until it is released; a handle
// to a released texture reads empty. A texture may be renamed (they start as "TempBuffer").

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/render/RenderTypes.h"

namespace engine {

enum class TextureWrapMode : int32_t { Repeat = 0, Clamp = 1 };

class TemporaryRenderTexture final : public RenderTexture {
public:
    TemporaryRenderTexture(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format)
        : RenderTexture("TempBuffer", {}), width(width), height(height), depthBuffer(depthBuffer), format(format) {}
    const int32_t width;
    const int32_t height;
    const int32_t depthBuffer;
    const RenderTextureFormat format;
    // How it is sampled; what it holds stays linear or not as the format says.
    FilterMode filterMode = FilterMode::Point;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    // Samples per pixel (1: none), sRGB conversion and mip maps, as the descriptor asked or set afterwards, and
    // whether it is kept to power-of-two sizes (wrap and mip as such a texture does); a new one has none of them.
    int32_t antiAliasing = 1;
    bool sRGB = false;
    bool useMipMap = false;
    bool isPowerOfTwo = false;
    // Its size, depth buffer, format and mipmaps as a description.
    RenderTextureDescriptor descriptor() const;
};

class RenderTexturePool {
public:
    // A new texture of that size (sizes below 1 become 1).
    static TemporaryRenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer = 0,
                                                RenderTextureFormat format = RenderTextureFormat::Default);
    static TemporaryRenderTexture* GetTemporary(const RenderTextureDescriptor& descriptor);
    // Destroys a texture this pool handed out; anything else (or nullptr) is ignored.
    static void ReleaseTemporary(RenderTexture* texture);
    // Textures handed out and not yet released.
    static size_t ActiveCount();
    // Releases everything (world reset).
    static void Reset();
};

}  // namespace engine
