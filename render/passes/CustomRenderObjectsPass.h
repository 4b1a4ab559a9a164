#pragma once
// An object pass that draws several views (each with its own camera data and culling results) in one
// execution, with an optional override material and depth and stencil overrides.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"

namespace YarvGame::Rendering {

// One view a pass draws: its camera data and what its culling found.
struct SceneRenderingData {
    engine::CameraData cameraData;
    const engine::CullingResults* cullResults = nullptr;
};

class CustomRenderObjectsPass : public engine::ScriptableRenderPass {
public:
    // Without tags the pass draws the four default forward tags.
    CustomRenderObjectsPass(const std::string& profilerTag, int32_t renderPassEvent,
                            const std::vector<std::string>& lightModeTags, int32_t renderQueueType, int32_t layerMask);

    const engine::Material* overrideMaterial() const { return overrideMaterial_; }
    void SetOverrideMaterial(const engine::Material* material) { overrideMaterial_ = material; }
    int32_t overrideMaterialPassIndex() const { return overrideMaterialPassIndex_; }
    void SetOverrideMaterialPassIndex(int32_t index) { overrideMaterialPassIndex_ = index; }

    void SetSceneRenderingDatas(std::vector<SceneRenderingData> datas);
    void SetDetphState(bool writeEnabled, engine::CompareFunction function);
    void SetStencilState(int32_t reference, engine::CompareFunction compareFunction, engine::StencilOp passOp,
                         engine::StencilOp failOp, engine::StencilOp zFailOp);

    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    int32_t renderQueueType = 0;
    engine::FilteringSettings m_FilteringSettings;
    std::string m_ProfilerTag;
    engine::ProfilingSampler m_ProfilingSampler;
    std::vector<engine::ShaderTagId> m_ShaderTagIdList;
    std::vector<SceneRenderingData> sceneRenderingDatas;
    engine::RenderStateBlock m_RenderStateBlock;

private:
    const engine::Material* overrideMaterial_ = nullptr;
    int32_t overrideMaterialPassIndex_ = 0;
};

}  // namespace YarvGame::Rendering
