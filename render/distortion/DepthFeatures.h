#pragma once
// Depth for effects: the transparent objects' depth written into the camera depth texture while depth of
// field runs, so that the blur takes them into account; and the switch that makes the pipeline copy the
// camera depth after opaques for effects that sample it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "render/passes/CustomRenderBasePass.h"
#include "render/passes/RenderQueueType.h"

namespace YarvGame::Rendering {

class CustomTransparentDepthRenderFeature : public engine::ScriptableRendererFeature {
public:
    static constexpr int32_t kEvent = 506;
    static constexpr const char* kPassName = "Custom DOF Transparent Depth Render Pass";
    static constexpr const char* kDepthTexture = "_CameraDepthTexture";

    CustomTransparentDepthRenderFeature() { name = "CustomTransparentDepthRenderFeature"; }

    int32_t m_dofLayerMask = 0;
    std::vector<std::string> m_depthTags{"DepthOnly"};

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    CustomRenderBasePass* depthOfFieldRenderPass() const { return m_depthOfFieldRenderPass.get(); }

private:
    std::unique_ptr<CustomRenderBasePass> m_depthOfFieldRenderPass;
};

// Queued for its depth request alone: asking for depth is what makes the pipeline copy it.
class EffectCopyDepthPass : public engine::ScriptableRenderPass {
public:
    EffectCopyDepthPass();
    void Setup();
    void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {}
};

class EffectCopyDepthFeature : public engine::ScriptableRendererFeature {
public:
    EffectCopyDepthFeature() { name = "EffectCopyDepthFeature"; }

    // Written by the quality switches.
    static inline bool enable = false;

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    EffectCopyDepthPass* copyDepthPass() const { return m_copyDepthPass.get(); }

private:
    std::unique_ptr<EffectCopyDepthPass> m_copyDepthPass;
};

}  // namespace YarvGame::Rendering
