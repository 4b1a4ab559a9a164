#pragma once
// The value types the render pipeline and its passes exchange: target identifiers and handles, texture
// descriptions, clears, input requests, the filtering, sorting and drawing settings of a draw, and the
// render state overrides. All plain values.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/ShaderIds.h"

namespace engine {

// Where a pass draws: a named texture (by shader property id), the camera's own target, a render-texture
// object (by instance id), or nothing.
class RenderTargetIdentifier {
public:
    enum class Kind : int32_t { None = 0, CameraTarget = 1, Name = 2, Texture = 3 };

    RenderTargetIdentifier() = default;
    // A property id; -1 is no target.
    explicit RenderTargetIdentifier(int32_t nameId) : kind_(nameId == -1 ? Kind::None : Kind::Name), id_(nameId) {}
    explicit RenderTargetIdentifier(std::string_view name) : kind_(Kind::Name), id_(ShaderIds::PropertyToID(name)) {}
    // A render texture as a target; nullptr is no target.
    explicit RenderTargetIdentifier(const RenderTexture* texture)
        : kind_(texture ? Kind::Texture : Kind::None), id_(texture ? texture->GetInstanceID() : -1) {}
    static RenderTargetIdentifier CameraTarget() {
        RenderTargetIdentifier t;
        t.kind_ = Kind::CameraTarget;
        return t;
    }

    Kind kind() const { return kind_; }
    bool IsNone() const { return kind_ == Kind::None; }
    int32_t nameId() const { return kind_ == Kind::Name ? id_ : -1; }
    // The render texture's instance id, -1 for any other kind of target.
    int32_t textureId() const { return kind_ == Kind::Texture ? id_ : -1; }
    bool operator==(const RenderTargetIdentifier&) const = default;

private:
    Kind kind_ = Kind::None;
    int32_t id_ = -1;
};

// A pass's handle on a temporary texture by name; id -1 stands for the camera's target.
struct RenderTargetHandle {
    int32_t id = -1;

    static RenderTargetHandle CameraTarget() { return {}; }
    void Init(std::string_view name) { id = ShaderIds::PropertyToID(name); }
    RenderTargetIdentifier Identifier() const {
        return id == -1 ? RenderTargetIdentifier::CameraTarget() : RenderTargetIdentifier(id);
    }
    bool operator==(const RenderTargetHandle&) const = default;
};

enum class GraphicsFormat : int32_t {
    None = 0,
    R8G8B8A8_UNorm = 1,
    R16G16B16A16_SFloat = 2,
    Depth = 3,
    R8_UNorm = 4,
    R32_SFloat = 5,
    R32_SInt = 6,
    R16_UNorm = 7,
    // The depth-compare format shadow maps are drawn in.
    ShadowMap = 8,
    // Packed unsigned floats without alpha (11, 11 and 10 bits).
    B10G11R11_UFloatPack32 = 9,
};

// The formats a render texture is asked for by; each stands for a graphics format (GraphicsFormatOf).
enum class RenderTextureFormat : int32_t {
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    Default = 7,
    RFloat = 14,
    R8 = 16,
    RGB111110Float = 22,
    R16 = 28,
};
inline GraphicsFormat GraphicsFormatOf(RenderTextureFormat format) {
    switch (format) {
        case RenderTextureFormat::ARGBHalf: return GraphicsFormat::R16G16B16A16_SFloat;
        case RenderTextureFormat::Depth: return GraphicsFormat::Depth;
        case RenderTextureFormat::RFloat: return GraphicsFormat::R32_SFloat;
        case RenderTextureFormat::R16: return GraphicsFormat::R16_UNorm;
        case RenderTextureFormat::R8: return GraphicsFormat::R8_UNorm;
        case RenderTextureFormat::Shadowmap: return GraphicsFormat::ShadowMap;
        case RenderTextureFormat::RGB111110Float: return GraphicsFormat::B10G11R11_UFloatPack32;
        case RenderTextureFormat::ARGB32:
        case RenderTextureFormat::RGB565:
        case RenderTextureFormat::Default: break;
    }
    return GraphicsFormat::R8G8B8A8_UNorm;
}

// How procedural draws join their vertices.
enum class MeshTopology : int32_t { Triangles = 0, Quads = 2, Lines = 3, LineStrip = 4, Points = 5 };

// What a bound target keeps from before and what it keeps after the draw.
enum class RenderBufferLoadAction : int32_t { Load = 0, Clear = 1, DontCare = 2 };
enum class RenderBufferStoreAction : int32_t { Store = 0, Resolve = 1, StoreAndResolve = 2, DontCare = 3 };
enum class FilterMode : int32_t { Point = 0, Bilinear = 1, Trilinear = 2 };

struct RenderTextureDescriptor {
    int32_t width = 0;
    int32_t height = 0;
    GraphicsFormat colorFormat = GraphicsFormat::R8G8B8A8_UNorm;
    int32_t depthBufferBits = 0;
    int32_t msaaSamples = 1;
    int32_t volumeDepth = 1;
    // Sized by the dynamic-resolution factors; compute kernels may write it; sRGB conversion; mipmaps.
    bool useDynamicScale = false;
    bool enableRandomWrite = false;
    bool sRGB = false;
    bool useMipMap = false;
    // The same texture without a depth buffer, as colour-only copies take it.
    RenderTextureDescriptor WithoutDepth() const {
        RenderTextureDescriptor d = *this;
        d.depthBufferBits = 0;
        return d;
    }
    bool operator==(const RenderTextureDescriptor&) const = default;
};

// What a clear resets; bits combine.
enum class ClearFlag : int32_t { None = 0, Color = 1, Depth = 2, Stencil = 4, DepthStencil = 6, All = 7 };
inline ClearFlag operator|(ClearFlag a, ClearFlag b) { return ClearFlag(int32_t(a) | int32_t(b)); }
inline bool HasFlag(ClearFlag set, ClearFlag bit) { return (int32_t(set) & int32_t(bit)) != 0; }

// Textures of the camera a pass reads; requests make the renderer produce them.
enum class ScriptableRenderPassInput : int32_t { None = 0, Depth = 1, Normal = 2, Color = 4, Motion = 8 };
inline ScriptableRenderPassInput operator|(ScriptableRenderPassInput a, ScriptableRenderPassInput b) {
    return ScriptableRenderPassInput(int32_t(a) | int32_t(b));
}
inline bool HasInput(ScriptableRenderPassInput set, ScriptableRenderPassInput bit) {
    return (int32_t(set) & int32_t(bit)) != 0;
}

// Render-pass events are plain numbers: passes run in their order.
namespace RenderPassEvent {
inline constexpr int32_t BeforeRendering = 0;
inline constexpr int32_t BeforeRenderingShadows = 50;
inline constexpr int32_t AfterRenderingShadows = 100;
inline constexpr int32_t BeforeRenderingPrePasses = 150;
inline constexpr int32_t AfterRenderingPrePasses = 200;
inline constexpr int32_t BeforeRenderingOpaques = 250;
inline constexpr int32_t AfterRenderingOpaques = 300;
inline constexpr int32_t BeforeRenderingSkybox = 350;
inline constexpr int32_t AfterRenderingSkybox = 400;
inline constexpr int32_t BeforeRenderingTransparents = 450;
inline constexpr int32_t AfterRenderingTransparents = 500;
inline constexpr int32_t BeforeRenderingPostProcessing = 550;
inline constexpr int32_t AfterRenderingPostProcessing = 600;
inline constexpr int32_t AfterRendering = 1000;
}  // namespace RenderPassEvent

struct RenderQueueRange {
    int32_t lowerBound = 0;
    int32_t upperBound = 5000;
    static RenderQueueRange all() { return {0, 5000}; }
    static RenderQueueRange opaque() { return {0, RenderQueue::GeometryLast}; }
    static RenderQueueRange transparent() { return {RenderQueue::GeometryLast + 1, 5000}; }
    bool Contains(int32_t queue) const { return queue >= lowerBound && queue <= upperBound; }
    bool operator==(const RenderQueueRange&) const = default;
};

// Which of the culled renderers a draw takes.
struct FilteringSettings {
    RenderQueueRange renderQueueRange = RenderQueueRange::all();
    int32_t layerMask = -1;
    uint32_t renderingLayerMask = 0xFFFFFFFFu;
    bool excludeMotionVectorObjects = false;

    FilteringSettings() = default;
    FilteringSettings(RenderQueueRange range, int32_t layers = -1, uint32_t renderingLayers = 0xFFFFFFFFu)
        : renderQueueRange(range), layerMask(layers), renderingLayerMask(renderingLayers) {}
    static FilteringSettings defaultValue() { return {}; }
};

// How the drawn objects are ordered; bits combine, applied in the order of the list below.
enum class SortingCriteria : int32_t {
    None = 0,
    SortingLayer = 1,
    RenderQueue = 2,
    BackToFront = 4,
    QuantizedFrontToBack = 8,
    OptimizeStateChanges = 16,
    CanvasOrder = 32,
    CommonOpaque = SortingLayer | RenderQueue | QuantizedFrontToBack | OptimizeStateChanges | CanvasOrder,
    CommonTransparent = SortingLayer | RenderQueue | BackToFront | OptimizeStateChanges,
};
inline SortingCriteria operator|(SortingCriteria a, SortingCriteria b) {
    return SortingCriteria(int32_t(a) | int32_t(b));
}
inline bool HasCriteria(SortingCriteria set, SortingCriteria bit) { return (int32_t(set) & int32_t(bit)) != 0; }

// Per-object data a draw asks the engine for; recorded only.
enum class PerObjectData : int32_t { None = 0, LightProbe = 1, ReflectionProbes = 2, Lightmaps = 4, LightData = 8 };

struct DrawingSettings {
    static constexpr size_t kMaxPasses = 16;

    DrawingSettings() = default;
    DrawingSettings(ShaderTagId first, SortingCriteria criteria) : sortingCriteria(criteria) {
        SetShaderPassName(0, first);
    }

    // Tags beyond the last index set are unused; an index past the limit is ignored.
    void SetShaderPassName(size_t index, ShaderTagId tag) {
        if (index >= kMaxPasses) return;
        passes[index] = tag;
        if (index >= passCount) passCount = index + 1;
    }
    size_t passCount = 0;
    std::array<ShaderTagId, kMaxPasses> passes{};
    SortingCriteria sortingCriteria = SortingCriteria::None;
    PerObjectData perObjectData = PerObjectData::None;
    const Material* overrideMaterial = nullptr;
    int32_t overrideMaterialPassIndex = 0;
    bool enableDynamicBatching = false;
    bool enableInstancing = true;
};

enum class CompareFunction : int32_t {
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};
enum class StencilOp : int32_t {
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

struct DepthState {
    bool writeEnabled = true;
    CompareFunction compareFunction = CompareFunction::LessEqual;
    bool operator==(const DepthState&) const = default;
};

struct StencilState {
    bool enabled = false;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    CompareFunction compareFunction = CompareFunction::Always;
    StencilOp passOperation = StencilOp::Keep;
    StencilOp failOperation = StencilOp::Keep;
    StencilOp zFailOperation = StencilOp::Keep;
    bool operator==(const StencilState&) const = default;
};

// Which parts of the render state a block overrides; bits combine.
enum class RenderStateMask : int32_t { Nothing = 0, Blend = 1, Raster = 2, Depth = 4, Stencil = 8, Everything = 15 };
inline RenderStateMask operator|(RenderStateMask a, RenderStateMask b) {
    return RenderStateMask(int32_t(a) | int32_t(b));
}

struct RenderStateBlock {
    RenderStateMask mask = RenderStateMask::Nothing;
    DepthState depthState;
    StencilState stencilState;
    int32_t stencilReference = 0;
    bool operator==(const RenderStateBlock&) const = default;
};

// A name for profiling scopes; the name stays where it is for the sampler's life.
class ProfilingSampler {
public:
    explicit ProfilingSampler(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

}  // namespace engine
