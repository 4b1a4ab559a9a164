/*
 * Creates render textures on request and owns them in one list until they are released or the pool
 * is reset. Both GetTemporary overloads end in the one taking sizes, which builds the object and
 * stores it; callers get a plain pointer they must not delete. Nothing is recycled: each request
 * makes a new object, and releasing destroys it.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

namespace {

// Holding unique_ptrs keeps each texture at a fixed address when the vector grows or closes a gap,
// so pointers handed out stay valid until their own texture is destroyed.
std::vector<std::unique_ptr<TemporaryRenderTexture>>& Active() {
    static std::vector<std::unique_ptr<TemporaryRenderTexture>> active;
    static bool registered = [] {
        World::RegisterReset("engine::RenderTexturePool", [] { active.clear(); });
        return true;
    }();
    (void)registered;
    return active;
}

RenderTextureFormat FormatOf(GraphicsFormat format) {
    switch (format) {
        case GraphicsFormat::R16G16B16A16_SFloat: return RenderTextureFormat::ARGBHalf;
        case GraphicsFormat::Depth: return RenderTextureFormat::Depth;
        case GraphicsFormat::R8G8B8A8_UNorm: return RenderTextureFormat::ARGB32;
        case GraphicsFormat::R32_SFloat: return RenderTextureFormat::RFloat;
        case GraphicsFormat::R16_UNorm: return RenderTextureFormat::R16;
        case GraphicsFormat::R8_UNorm: return RenderTextureFormat::R8;
        case GraphicsFormat::ShadowMap: return RenderTextureFormat::Shadowmap;
        case GraphicsFormat::B10G11R11_UFloatPack32: return RenderTextureFormat::RGB111110Float;
        // These two have no counterpart here and become Default, which GraphicsFormatOf maps to
        // R8G8B8A8_UNorm; an R32_SInt request therefore reads back as that from descriptor().
        case GraphicsFormat::R32_SInt:
        case GraphicsFormat::None: break;
    }
    return RenderTextureFormat::Default;
}

}  // namespace

// volumeDepth, useDynamicScale and enableRandomWrite aren't stored on the texture, so they come
// back as 1, false and false.
RenderTextureDescriptor TemporaryRenderTexture::descriptor() const {
    RenderTextureDescriptor d;
    d.width = width;
    d.height = height;
    d.depthBufferBits = depthBuffer;
    d.colorFormat = GraphicsFormatOf(format);
    d.msaaSamples = antiAliasing;
    d.sRGB = sRGB;
    d.useMipMap = useMipMap;
    return d;
}

TemporaryRenderTexture* RenderTexturePool::GetTemporary(const RenderTextureDescriptor& descriptor) {
    TemporaryRenderTexture* texture =
        GetTemporary(descriptor.width, descriptor.height, descriptor.depthBufferBits, FormatOf(descriptor.colorFormat));
    // A sample count of 0 becomes 1, meaning no multisampling.
    texture->antiAliasing = std::max(1, descriptor.msaaSamples);
    texture->sRGB = descriptor.sRGB;
    texture->useMipMap = descriptor.useMipMap;
    return texture;
}

TemporaryRenderTexture* RenderTexturePool::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                                        RenderTextureFormat format) {
    auto made = std::make_unique<TemporaryRenderTexture>(std::max(1, width), std::max(1, height), depthBuffer, format);
    // Taken before the move, which leaves made empty.
    TemporaryRenderTexture* raw = made.get();
    Active().push_back(std::move(made));
    return raw;
}

void RenderTexturePool::ReleaseTemporary(RenderTexture* texture) {
    auto& active = Active();
    // Matches by address alone, without dereferencing the argument.
    auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t.get() == texture; });
    if (it != active.end()) active.erase(it);
}

size_t RenderTexturePool::ActiveCount() { return Active().size(); }

void RenderTexturePool::Reset() { Active().clear(); }

}  // namespace engine
