#pragma once
// Adds the depth pre-pass without clear to every camera of its renderer.

#include <cstdint>
#include <memory>

#include "engine/render/RenderPipeline.h"
#include "render/passes/DepthOnlyWithoutClearPass.h"

namespace YarvGame::Rendering::PostProcessing {

class DepthOnlyWithoutClearFeature : public engine::ScriptableRendererFeature {
public:
    int32_t layerMask = -1;
    engine::RenderTargetHandle m_DepthTexture;
    std::unique_ptr<DepthOnlyWithoutClearPass> m_DepthPrepass;

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
};

}  // namespace YarvGame::Rendering::PostProcessing
