#pragma once
// Forward+ on the GPU: for every 16 x 16 pixel tile of the scaled target, a frustum pass builds the tile's
// four side planes (only when the grid or the projection changes), and a culling pass uploads up to 128
// additional lights each frame, has one thread group per tile write the tile's light indices into a shared
// index buffer and a light-grid texture, and publishes grid, indices and lights to every shader while
// "_FORWARD_PLUS" is on. The kernels are assets; this side fixes what they are given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/render/Compute.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/ShaderGlobals.h"

namespace YarvGame::Rendering {

inline constexpr int32_t kForwardPlusMaxLights = 128;

// One light as the culling kernel and the scene shaders read it (80 bytes).
struct LightData {
    glm::vec4 m_worldSpacePosition{0.0f};
    int32_t m_lightType = 0;  // the engine's light type + 1: spot 1, directional 2, point 3
    glm::vec3 m_color{0.0f};
    glm::vec4 m_attenuation{0.0f};
    glm::vec4 m_spotDirection{0.0f};
    float m_range = 0.0f;
    float m_spotLightAngle = 0.0f;  // full cone, degrees
    float m_spotLightR = 0.0f;      // radius of the cone at its range; 0 for other lights
    int32_t m_lightLayer = 0;       // culling mask
};
static_assert(sizeof(LightData) == 80);
static_assert(offsetof(LightData, m_lightType) == 16 && offsetof(LightData, m_color) == 20 &&
              offsetof(LightData, m_attenuation) == 32 && offsetof(LightData, m_spotDirection) == 48 &&
              offsetof(LightData, m_range) == 64 && offsetof(LightData, m_spotLightAngle) == 68 &&
              offsetof(LightData, m_spotLightR) == 72 && offsetof(LightData, m_lightLayer) == 76);

struct Plane {
    glm::vec3 m_normal{0.0f};
    float m_distance = 0.0f;
};

// A tile's frustum sides, in this order (64 bytes).
struct PreBuildFrustum {
    Plane m_leftPlane;
    Plane m_upPlane;
    Plane m_rightPlane;
    Plane m_downPlane;
};
static_assert(sizeof(PreBuildFrustum) == 64);

class PrecomputeFrustumsPass : public engine::ScriptableRenderPass {
public:
    explicit PrecomputeFrustumsPass(engine::ComputeShader* shader);

    // Rebuilds the frustum buffer when there is none, the tile counts differ or the inverse projection
    // differs from the one it was built for; only then are the kernel's inputs set again.
    void Setup(const std::vector<float>& inverseProjection, const glm::vec4& screenSizeRatio, const glm::vec4& tileSize,
               int32_t tilesX, int32_t tilesY);
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    engine::ComputeBuffer* GetFrustumsBuffer() const { return m_frustumsBuffer.get(); }
    void Release();

    int32_t kernel() const { return m_kernel; }
    bool isScreenResolutionChange() const { return m_isScreenResolutionChange; }
    int32_t numFrustumsX() const { return m_numFrustumsX; }
    int32_t numFrustumsY() const { return m_numFrustumsY; }

private:
    engine::Handle<engine::ComputeShader> m_computeShader;
    std::unique_ptr<engine::ComputeBuffer> m_frustumsBuffer;
    std::vector<float> m_inverseMatrixFloats;
    int32_t m_numFrustumsX = -1;
    int32_t m_numFrustumsY = -1;
    int32_t m_kernel = -1;
    bool m_isScreenResolutionChange = false;
};

class TileLightCullingPass : public engine::ScriptableRenderPass {
public:
    explicit TileLightCullingPass(engine::ComputeShader* shader);

    void Setup(engine::ComputeBuffer* frustumsBuffer, const std::vector<float>& inverseProjection,
               const glm::vec4& screenSizeRatio, const glm::vec4& tileSize, int32_t tilesX, int32_t tilesY);
    // The frame's visible lights into the records and the four global arrays; the main light sets the
    // main-light globals instead.
    void SetupLightDatas(const engine::RenderingData& renderingData);
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;
    void Release();

    const std::array<LightData, kForwardPlusMaxLights>& lightsDatas() const { return m_lightsDatas; }
    engine::ComputeBuffer* lightsBuffer() const { return m_lightsBuffer.get(); }
    engine::ComputeBuffer* lightsIndexBuffer() const { return m_lightsIndexBuffer.get(); }
    engine::ComputeTexture* lightsGrid() const { return m_lightsGrid.get(); }
    int32_t kernel() const { return m_kernel; }

private:
    void EnsureBuffers();

    engine::Handle<engine::ComputeShader> m_computeShader;
    int32_t m_kernel = -1;
    std::array<LightData, kForwardPlusMaxLights> m_lightsDatas{};
    std::array<glm::vec4, kForwardPlusMaxLights> m_lightsPos{};
    std::array<glm::vec4, kForwardPlusMaxLights> m_lightsColorLayer{};
    std::array<glm::vec4, kForwardPlusMaxLights> m_lightsAttenuation{};
    std::array<glm::vec4, kForwardPlusMaxLights> m_lightsSpotDirection{};
    std::unique_ptr<engine::ComputeBuffer> m_lightsBuffer;
    std::unique_ptr<engine::ComputeBuffer> m_currentIndexBuffer;
    std::array<uint32_t, 1> m_currentIndexReset{0};
    std::unique_ptr<engine::ComputeBuffer> m_lightsIndexBuffer;
    std::unique_ptr<engine::ComputeTexture> m_lightsGrid;
    engine::RenderTargetIdentifier m_depthTexture{"_CameraDepthTexture"};
    int32_t m_oldNumfrustumsX = -1;
    int32_t m_oldNumfrustumsY = -1;
};

// A debug view of the light grid, drawn with its material's pass 0 over the colour target. Neither
// Forward+ feature queues it.
class ShowLightGridsPass : public engine::ScriptableRenderPass {
public:
    explicit ShowLightGridsPass(engine::Material* material);
    void Setup(engine::RenderTargetIdentifier colorTarget) { m_colorTarget = colorTarget; }
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    const engine::Material* material() const { return m_material.Get(); }

private:
    engine::Handle<engine::Material> m_material;
    engine::RenderTargetIdentifier m_colorTarget = engine::RenderTargetIdentifier::CameraTarget();
};

// The debug-view settings both Forward+ features carry (no pass reads them), with the sampling material
// made on first request.
struct ForwardPlusDebugSettings {
    engine::Handle<engine::Shader> m_showTileLightGridShader;
    engine::Handle<engine::Shader> m_samplingShader;
    engine::Handle<engine::Texture> m_heatMap;
    glm::vec4 m_tileLightGridColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_showTileLightGridRatio = 0.0f;

    // None without a sampling shader.
    engine::Material* GetSamplingMaterial();

protected:
    std::unique_ptr<engine::Material> m_samplingMaterial;
};

class ForwardPlusRenderFeature : public engine::ScriptableRendererFeature, public ForwardPlusDebugSettings {
public:
    engine::Handle<engine::ComputeShader> m_targetPrecomputeFrustumsCS;
    engine::Handle<engine::ComputeShader> m_targetForwardPlusLightCullingCS;
    bool m_OnlyUseOnSceneView = false;

    // The tile grid of the camera passes were last added for.
    glm::vec4 m_frustumTileSize{0.0f};
    glm::vec4 m_screenSizeRatio{0.0f};
    int32_t m_tilesX = 0;
    int32_t m_tilesY = 0;
    std::vector<float> m_inverseProjectionMatrixFloats = std::vector<float>(16, 0.0f);

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
    void Dispose() override { OnDisable(); }
    // Destroys the debug material and releases both passes' resources.
    void OnDisable();
    void SetupScreenReferenceInfo(const engine::RenderingData& renderingData);

    PrecomputeFrustumsPass* precomputeFrustumsPass() const { return m_precomputeFrustumsPass.get(); }
    TileLightCullingPass* tileLightCullingPass() const { return m_tileLightCullingPass.get(); }

private:
    std::unique_ptr<PrecomputeFrustumsPass> m_precomputeFrustumsPass;
    std::unique_ptr<TileLightCullingPass> m_tileLightCullingPass;
    std::unique_ptr<engine::Material> m_showDebugTileLightGridMaterial;
};

}  // namespace YarvGame::Rendering
