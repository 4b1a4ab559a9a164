#pragma once
// Screen-distortion effects drawn after transparents over a copy of the picture behind them, and the
// refraction copy that later transparent materials sample. Both run only while someone asks for them:
// the counters below are shared by every caller (components, timeline clips) and never reset, so every
// add must be matched by its remove.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/render/RenderPipeline.h"
#include "render/passes/RenderQueueType.h"

namespace YarvGame::Rendering {

class FilterSettings {
public:
    int32_t LayerMask = -1;
    std::vector<std::string> LightModeTags;
};

// What both copy passes share: the copy of the current colour target into the renderer's front buffer,
// published for materials, and the binding of the camera's attachments to draw over it.
class DistortionCopyPass : public engine::ScriptableRenderPass {
public:
    static constexpr const char* kLastCameraColorTexture = "_DistortionLastCameraColorTexture";

    DistortionCopyPass(const std::string& passName, const std::string& colorAttachment,
                       const std::string& depthAttachment);

    engine::RenderTargetIdentifier cameraRT;
    engine::RenderTargetIdentifier depthRT;
    std::string passName;

protected:
    // Only game and scene-view cameras see the effects; for any other the pass does nothing. Returns the
    // renderer the copy was made on, or none when the camera was skipped.
    engine::ScriptableRenderer* CopyAndBind(engine::ScriptableRenderContext& context,
                                            engine::RenderingData& renderingData, engine::CommandBuffer& cmd);

private:
    int32_t lastColorId_;
};

class DistortionPass : public DistortionCopyPass {
public:
    DistortionPass(int32_t renderPassEvent, int32_t renderQueue, const FilterSettings& filters,
                   const std::string& colorAttachment, const std::string& depthAttachment, const std::string& passName);

    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    int32_t renderQueueType = kRenderQueueTransparent;
    engine::FilteringSettings filteringSettings;
    std::vector<engine::ShaderTagId> shaderTagIdList;
};

// Publishes the copy and draws nothing: transparent materials later in the frame read it.
class RefractionPass : public DistortionCopyPass {
public:
    static constexpr int32_t kEvent = 405;
    RefractionPass(const std::string& colorAttachment, const std::string& depthAttachment);

    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
};

class DistortionPassFeature : public engine::ScriptableRendererFeature {
public:
    static constexpr const char* kColorAttachment = "_CameraColorAttachmentA";
    static constexpr const char* kDepthAttachment = "_CameraDepthAttachment";

    DistortionPassFeature() { name = "DistortionPassFeature"; }

    int32_t m_event = engine::RenderPassEvent::AfterRenderingTransparents;
    int32_t m_eventOffset = 0;
    int32_t m_renderQueue = kRenderQueueTransparent;
    FilterSettings m_filters;

    static inline int32_t count = 0;
    static inline int32_t refractionCount = 0;
    static void AddCount() { ++count; }
    static void RemoveCount() { --count; }
    static void EnableRefraction() { ++refractionCount; }
    static void UnEnableRefraction() { --refractionCount; }

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    DistortionPass* distortionPass() const { return m_distortionPass.get(); }
    RefractionPass* refractionPass() const { return m_refractionPass.get(); }

private:
    std::unique_ptr<DistortionPass> m_distortionPass;
    std::unique_ptr<RefractionPass> m_refractionPass;
};

// Counts itself as a distortion user while it is enabled.
class DistortionController : public engine::Component {
public:
    void OnEnable() override { DistortionPassFeature::AddCount(); }
    void OnDisable() override { DistortionPassFeature::RemoveCount(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DistortionController>(*this); }
};

// DistortionController by name for saved trees.
void RegisterDistortionComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Rendering
