/*
 * Culls lights per screen tile on the GPU and publishes the result for the scene shaders. For each
 * camera the feature derives tile counts and the inverse projection, hands them to the frustum
 * pass, and passes that pass's buffer on to the culling pass. The frustum pass dispatches only
 * after its inputs change, while the culling pass uploads the lights and dispatches each time it
 * runs. Buffers belong to the passes and are dropped by Release; a later Setup makes them again. A
 * separate debug pass draws a full-screen view through a material.
 */
#include "render/forward_plus/ForwardPlusRenderFeature.h"

#include <cmath>

#include <glm/matrix.hpp>

#include "engine/assets/ShaderIds.h"
#include "render/forward_plus/ForwardPlusLights.h"

namespace YarvGame::Rendering {

namespace {

// Created on first use and then shared, so that Execute and OnCameraCleanup switch the same
// keyword.
const engine::GlobalKeyword& ForwardPlusKeyword() {
    static const engine::GlobalKeyword keyword = engine::GlobalKeyword::Create("_FORWARD_PLUS");
    return keyword;
}

// Rounds up for non-negative values: 17 by 16 is (17 + 15) / 16 = 2, while 16 by 16 stays 1.
int32_t CeilDiv(int32_t value, int32_t by) { return (value + by - 1) / by; }

}  // namespace

// ---- frustums ----

PrecomputeFrustumsPass::PrecomputeFrustumsPass(engine::ComputeShader* shader) : m_computeShader(shader) {
    // Runs well ahead of the culling pass, which reads the planes at BeforeRenderingOpaques.
    renderPassEvent = engine::RenderPassEvent::BeforeRendering;
    profilingSampler = engine::ProfilingSampler("PreComputeFrustums");
    if (shader) m_kernel = shader->FindKernel("CSMain");
}

void PrecomputeFrustumsPass::Setup(const std::vector<float>& inverseProjection, const glm::vec4& screenSizeRatio,
                                   const glm::vec4& tileSize, int32_t tilesX, int32_t tilesY) {
    engine::ComputeShader* cs = m_computeShader.Get();
    // A shader without the kernel has nothing to run either.
    if (!cs || m_kernel < 0) return;
    // The frustums depend on the projection and the tile counts, so a change in either, or a
    // released buffer, calls for a rebuild. The floats are compared exactly, so even a tiny change
    // of projection counts.
    if (!m_frustumsBuffer || tilesX != m_numFrustumsX || tilesY != m_numFrustumsY ||
        inverseProjection != m_inverseMatrixFloats) {
        m_isScreenResolutionChange = true;
        m_inverseMatrixFloats = inverseProjection;
        m_numFrustumsX = tilesX;
        m_numFrustumsY = tilesY;
        Release();
        // At least one element, since a minimised or zero-sized view gives zero tiles and a buffer
        // cannot be empty.
        m_frustumsBuffer = std::make_unique<engine::ComputeBuffer>(std::max(1, tilesX * tilesY),
                                                                   static_cast<int32_t>(sizeof(PreBuildFrustum)));
    }
    // The flag stays up until Execute has dispatched, so if the pass is set up again before it
    // runs, the parameters are simply bound once more.
    if (m_isScreenResolutionChange) {
        cs->SetFloats("_InverseProjection", m_inverseMatrixFloats.data(), m_inverseMatrixFloats.size());
        cs->SetVector("_FrustumTileSize", tileSize);
        cs->SetVector("_ScreenSizeRatio", screenSizeRatio);
        cs->SetBuffer(m_kernel, "_Frustums", m_frustumsBuffer.get());
    }
}

// Does nothing while the flag is down: the buffer still holds the frustums of an earlier dispatch.
// For 120 x 68 tiles the dispatch is 8 x 5 groups.
void PrecomputeFrustumsPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
    engine::ComputeShader* cs = m_computeShader.Get();
    if (!cs || m_kernel < 0 || !m_isScreenResolutionChange) return;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(profilingSampler.name());
    // One thread per tile, in groups of 16 x 16.
    cmd->DispatchCompute(cs, m_kernel, CeilDiv(m_numFrustumsX, 16), CeilDiv(m_numFrustumsY, 16), 1);
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
    // Lowered only after the dispatch was submitted; lowering it earlier or on the early return
    // would leave a new buffer unfilled.
    m_isScreenResolutionChange = false;
}

// Can be called repeatedly. The empty pointer is itself what makes the next Setup rebuild the
// buffer and ask for a dispatch.
void PrecomputeFrustumsPass::Release() {
    if (m_frustumsBuffer) m_frustumsBuffer->Release();
    m_frustumsBuffer.reset();
}

// ---- culling ----

TileLightCullingPass::TileLightCullingPass(engine::ComputeShader* shader) : m_computeShader(shader) {
    renderPassEvent = engine::RenderPassEvent::BeforeRenderingOpaques;
    profilingSampler = engine::ProfilingSampler("ForwardPlusLightCulling");
    if (shader) m_kernel = shader->FindKernel("CSMain");
    EnsureBuffers();
}

void TileLightCullingPass::EnsureBuffers() {
    // Made once; again only after Release, should the pass still be run.
    if (!m_lightsBuffer)
        m_lightsBuffer =
            std::make_unique<engine::ComputeBuffer>(kForwardPlusMaxLights, static_cast<int32_t>(sizeof(LightData)));
    if (!m_currentIndexBuffer)
        m_currentIndexBuffer = std::make_unique<engine::ComputeBuffer>(1, static_cast<int32_t>(sizeof(uint32_t)));
}

// Must follow the frustum pass's Setup, which may have replaced the buffer given here. Per-camera
// inputs are bound on every call, size-dependent resources only when they are remade.
void TileLightCullingPass::Setup(engine::ComputeBuffer* frustumsBuffer, const std::vector<float>& inverseProjection,
                                 const glm::vec4& screenSizeRatio, const glm::vec4& tileSize, int32_t tilesX,
                                 int32_t tilesY) {
    ConfigureInput(engine::ScriptableRenderPassInput::Depth);
    EnsureBuffers();
    engine::ComputeShader* cs = m_computeShader.Get();
    if (!cs || m_kernel < 0) return;
    // Bound each time, because the frustum pass makes a new buffer whenever the projection
    // changes, even with the tile counts unchanged.
    cs->SetBuffer(m_kernel, "_Frustums", frustumsBuffer);
    cs->SetFloats("_InverseProjection", inverseProjection.data(), inverseProjection.size());
    bool refresh = false;
    // The old counts track the index buffer. For 120 x 68 tiles it holds 8160 x 32 = 261120
    // indices.
    if (tilesX != m_oldNumfrustumsX || tilesY != m_oldNumfrustumsY) {
        m_oldNumfrustumsX = tilesX;
        m_oldNumfrustumsY = tilesY;
        if (m_lightsIndexBuffer) m_lightsIndexBuffer->Release();
        // Room for 32 light indices per tile.
        m_lightsIndexBuffer = std::make_unique<engine::ComputeBuffer>(std::max(1, tilesX * tilesY * 32),
                                                                      static_cast<int32_t>(sizeof(uint32_t)));
        cs->SetBuffer(m_kernel, "_LightsIndexBuffer", m_lightsIndexBuffer.get());
        refresh = true;
    }
    // Tested apart from the index buffer, because the texture can be destroyed on its own while
    // the tile counts stay the same.
    if (!m_lightsGrid || m_lightsGrid->IsDestroyed() || m_lightsGrid->width != tilesX ||
        m_lightsGrid->height != tilesY) {
        m_lightsGrid = std::make_unique<engine::ComputeTexture>("LightsGrid", tilesX, tilesY);
        m_lightsGrid->SetHideFlags(engine::HideFlags::HideAndDontSave);
        m_lightsGrid->Create();
        // A grid made again for the same counts is bound again too, or the kernel would write nowhere.
        refresh = true;
    }
    if (refresh) {
        cs->SetTexture(m_kernel, "_LightsGridRT", m_lightsGrid.get());
        cs->SetVector("_ScreenSizeRatio", screenSizeRatio);
        cs->SetVector("_FrustumTileSize", tileSize);
    }
    // The counter is loaded again at each Setup, so that a dispatch does not carry on from the
    // value an earlier one left.
    m_currentIndexBuffer->SetData(m_currentIndexReset.data(), 0, 1);
    cs->SetBuffer(m_kernel, "_CurrentIndex", m_currentIndexBuffer.get());
}

// Fills the structured records and the parallel global arrays from the same lights, slot for slot.
// A missing light list still publishes a count of 0, so shaders do not go on using the previous
// camera's lights.
void TileLightCullingPass::SetupLightDatas(const engine::RenderingData& renderingData) {
    const engine::LightData& lightData = renderingData.lightData;
    int32_t count = 0;
    if (lightData.visibleLights) {
        const auto& lights = *lightData.visibleLights;
        for (size_t index = 0; index < lights.size() && count < kForwardPlusMaxLights; ++index) {
            const engine::VisibleLight& light = lights[index];
            // The main light goes to its own globals and takes no slot: with three lights and the
            // main one at index 0, the others fill slots 0 and 1.
            if (static_cast<int32_t>(index) == lightData.mainLightIndex) {
                SetMainLightGlobals(light);
                continue;
            }
            const LightVectors v = MakeLightVectors(light);
            LightData& record = m_lightsDatas[static_cast<size_t>(count)];
            record.m_worldSpacePosition = v.position;
            // Stored one above the engine's enum value, so the kernel must compare against the
            // shifted numbers.
            record.m_lightType = static_cast<int32_t>(light.lightType) + 1;
            record.m_color = glm::vec3(light.finalColor);
            record.m_attenuation = v.attenuation;
            record.m_spotDirection = v.spotDirection;
            record.m_range = light.range;
            record.m_spotLightAngle = light.spotAngle;
            // Radius of the cone's base at full range, from half the spot angle in radians: 90
            // degrees and range 10 give tan(45°) x 10 = 10. Other light types have no cone and get
            // 0.
            record.m_spotLightR = light.lightType == engine::LightType::Spot
                                      ? std::tan(light.spotAngle * 0.017453292f * 0.5f) * light.range
                                      : 0.0f;
            record.m_lightLayer = LightCullingMask(light);
            const auto i = static_cast<size_t>(count);
            m_lightsPos[i] = v.position;
            m_lightsColorLayer[i] = v.colorLayer;
            m_lightsAttenuation[i] = v.attenuation;
            m_lightsSpotDirection[i] = v.spotDirection;
            ++count;
        }
    }
    using engine::ShaderGlobals;
    // Readers must stop at this count. The arrays below are sent at full length, and entries past
    // the count are left over from earlier calls.
    ShaderGlobals::SetGlobalInt("_TotalLightCount", count);
    ShaderGlobals::SetGlobalVectorArray("_LightsPos", m_lightsPos.data(), m_lightsPos.size());
    ShaderGlobals::SetGlobalVectorArray("_LightsColorLayer", m_lightsColorLayer.data(), m_lightsColorLayer.size());
    ShaderGlobals::SetGlobalVectorArray("_LightsAttenuation", m_lightsAttenuation.data(), m_lightsAttenuation.size());
    ShaderGlobals::SetGlobalVectorArray("_LightsSpotDirection", m_lightsSpotDirection.data(),
                                        m_lightsSpotDirection.size());
    // All 128: records past the count keep what an earlier frame wrote.
    EnsureBuffers();
    m_lightsBuffer->SetData(m_lightsDatas.data(), 0, kForwardPlusMaxLights);
}

// Lights are uploaded first, so the dispatch culls this camera's set. The keyword and the globals
// are set even when the kernel cannot run; only the dispatch depends on it.
void TileLightCullingPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    SetupLightDatas(renderingData);
    engine::ComputeShader* cs = m_computeShader.Get();
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(profilingSampler.name());
    cmd->EnableShaderKeyword(ForwardPlusKeyword());
    if (cs && m_kernel >= 0 && m_lightsGrid) {
        // A function-local static, so the name is looked up once and not on every frame.
        static const int32_t depthBuffer = engine::ShaderIds::PropertyToID("_DepthBuffer");
        cmd->SetComputeTextureParam(cs, m_kernel, depthBuffer, m_depthTexture);
        // One group per tile.
        cmd->DispatchCompute(cs, m_kernel, m_lightsGrid->width, m_lightsGrid->height, 1);
    }
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    engine::CommandBufferPool::Release(cmd);
    static const int32_t gridId = engine::ShaderIds::PropertyToID("_LightsGridRT");
    static const int32_t indexId = engine::ShaderIds::PropertyToID("_LightsIndexBuffer");
    static const int32_t lightsId = engine::ShaderIds::PropertyToID("_Lights");
    // Published globally because the readers are the shaders of later draws, which are not bound
    // to this compute kernel.
    engine::GpuGlobals::SetGlobalTexture(gridId, m_lightsGrid.get());
    engine::GpuGlobals::SetGlobalBuffer(indexId, m_lightsIndexBuffer.get());
    engine::GpuGlobals::SetGlobalBuffer(lightsId, m_lightsBuffer.get());
}

// The counterpart of the enable in Execute; without it the keyword would stay on for whatever
// renders after this camera.
void TileLightCullingPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    if (cmd) cmd->DisableShaderKeyword(ForwardPlusKeyword());
}

// Leaves the pass usable: EnsureBuffers remakes the two fixed buffers, and Setup remakes the index
// buffer and the grid.
void TileLightCullingPass::Release() {
    for (auto* buffer : {&m_lightsBuffer, &m_currentIndexBuffer, &m_lightsIndexBuffer}) {
        if (*buffer) (*buffer)->Release();
        buffer->reset();
    }
    m_lightsGrid.reset();
    // No real tile count is -1, so the next Setup is sure to see a change and make the index
    // buffer again.
    m_oldNumfrustumsX = -1;
    m_oldNumfrustumsY = -1;
}

// ---- debug view ----

ShowLightGridsPass::ShowLightGridsPass(engine::Material* material) : m_material(material) {
    renderPassEvent = engine::RenderPassEvent::BeforeRenderingPostProcessing;
    profilingSampler = engine::ProfilingSampler("DrawLightGridPass");
}

void ShowLightGridsPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
    if (!m_material) return;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(profilingSampler.name());
    {
        // The scope has its own block so that it closes, and records the end of its sample, before
        // the buffer is submitted.
        engine::ProfilingScope scope(cmd, profilingSampler);
        // A full-screen draw of pass 0 with no source texture.
        cmd->Blit(engine::RenderTargetIdentifier(), m_colorTarget, m_material.Get(), 0);
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

// Made on first request and kept by the settings, so callers must not delete it. Without a shader
// the result is null, and a later call tries again.
engine::Material* ForwardPlusDebugSettings::GetSamplingMaterial() {
    if (!m_samplingMaterial && m_samplingShader)
        m_samplingMaterial = engine::Material::Create("ForwardPlusSampling", m_samplingShader.Get());
    return m_samplingMaterial.get();
}

// ---- feature ----

void ForwardPlusRenderFeature::Create() {
    // Create can run more than once, so the old pass gives up its GPU buffers before it is
    // replaced. If the shader is not set, an existing pass is kept as it is.
    if (engine::ComputeShader* cs = m_targetPrecomputeFrustumsCS.Get()) {
        if (m_precomputeFrustumsPass) m_precomputeFrustumsPass->Release();
        m_precomputeFrustumsPass = std::make_unique<PrecomputeFrustumsPass>(cs);
    }
    if (engine::ComputeShader* cs = m_targetForwardPlusLightCullingCS.Get()) {
        if (m_tileLightCullingPass) m_tileLightCullingPass->Release();
        m_tileLightCullingPass = std::make_unique<TileLightCullingPass>(cs);
    }
}

// Computes what both passes' Setup calls take, so it has to run before them for every camera.
void ForwardPlusRenderFeature::SetupScreenReferenceInfo(const engine::RenderingData& renderingData) {
    const glm::mat4 inverse = glm::inverse(renderingData.cameraData.GetProjectionMatrix());
    // Column-major: element k is row k mod 4, column k div 4.
    for (int k = 0; k < 16; ++k) m_inverseProjectionMatrixFloats[static_cast<size_t>(k)] = inverse[k / 4][k % 4];
    const float scale = engine::RenderPipelineAsset::Current().renderScale;
    const auto& camera = renderingData.cameraData;
    // The scaled size is truncated to whole pixels, then divided into tiles of 16 (0.0625 is 1/16)
    // and rounded up so that a partial tile at the edge is covered. 1920 x 1080 at scale 1 gives
    // 120 x 68 tiles; at scale 0.75 it is 1440 x 810 and gives 90 x 51.
    const auto width = static_cast<int32_t>(static_cast<float>(camera.pixelWidth) * scale);
    const auto height = static_cast<int32_t>(static_cast<float>(camera.pixelHeight) * scale);
    m_tilesX = static_cast<int32_t>(std::ceil(static_cast<float>(width) * 0.0625f));
    m_tilesY = static_cast<int32_t>(std::ceil(static_cast<float>(height) * 0.0625f));
    // Reciprocals of the scaled size, with 0 in place of a division by zero for an empty view.
    m_screenSizeRatio = glm::vec4(width > 0 ? 1.0f / static_cast<float>(width) : 0.0f,
                                  height > 0 ? 1.0f / static_cast<float>(height) : 0.0f, 0.0f, 0.0f);
    // Despite the name, x and y hold the number of tiles, such as 120 and 68, not a size in
    // pixels.
    m_frustumTileSize.x = static_cast<float>(m_tilesX);
    m_frustumTileSize.y = static_cast<float>(m_tilesY);
}

void ForwardPlusRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                               engine::RenderingData& renderingData) {
    // The switch turns away game cameras only; other camera types, not just the scene view, still
    // go on.
    if (m_OnlyUseOnSceneView && renderingData.cameraData.cameraType == engine::CameraType::Game) return;
    SetupScreenReferenceInfo(renderingData);
    // The culling kernel reads the frustum pass's planes: without that pass there is nothing to cull with.
    if (!m_precomputeFrustumsPass) return;
    // Set up before the culling pass, because this call may replace the buffer that
    // GetFrustumsBuffer returns below.
    m_precomputeFrustumsPass->Setup(m_inverseProjectionMatrixFloats, m_screenSizeRatio, m_frustumTileSize, m_tilesX,
                                    m_tilesY);
    renderer.EnqueuePass(m_precomputeFrustumsPass.get());
    if (!m_tileLightCullingPass) return;
    m_tileLightCullingPass->Setup(m_precomputeFrustumsPass->GetFrustumsBuffer(), m_inverseProjectionMatrixFloats,
                                  m_screenSizeRatio, m_frustumTileSize, m_tilesX, m_tilesY);
    renderer.EnqueuePass(m_tileLightCullingPass.get());
}

// The pass objects stay and only their GPU resources go, so enabling the feature again needs no
// new Create: the next Setup calls rebuild what is missing.
void ForwardPlusRenderFeature::OnDisable() {
    m_showDebugTileLightGridMaterial.reset();
    if (m_tileLightCullingPass) m_tileLightCullingPass->Release();
    if (m_precomputeFrustumsPass) m_precomputeFrustumsPass->Release();
}

}  // namespace YarvGame::Rendering
