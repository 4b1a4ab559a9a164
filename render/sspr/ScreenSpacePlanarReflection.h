#pragma once
// Flat reflective surfaces at one world height reflect the scene without a second camera: before the
// opaques, a depth pass for chosen transparent layers, the compute pass that writes the reflection
// texture, and the draw of the surfaces that sample it. Settings come from the light-setting volumes;
// the device tool can switch the whole feature off. The kernels and the surface shaders are assets.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "render/passes/CustomRenderBasePass.h"
#include "render/volumes/EnvironmentParameter.h"

namespace YarvGame::Rendering {

class ScreenSpacePlanarReflectionPass : public engine::ScriptableRenderPass {
public:
    struct Level {
        int32_t down = -1;
        int32_t up = -1;
        int32_t rtSize[2] = {0, 0};
    };

    static inline bool isFirst = true;
    static inline bool supportRandomWrite = true;

    ScreenSpacePlanarReflectionPass();

    // The smallest multiple of 8 not below the value.
    static int32_t GetRTWidth(float size);
    static int32_t GetRTHeight(float size);
    static bool SupportComputeShader();
    bool ShouldUseSinglePassUnsafeAllowFlickeringDirectResolve() const;

    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;

    const engine::RenderTextureDescriptor& colorRtd() const { return m_colorRtd; }
    const std::vector<Level>& pyramid() const { return m_Pyramid; }

private:
    EnvironmentSSPRParam* Fetch(const engine::Camera* camera);

    engine::RenderTextureDescriptor m_colorRtd;
    engine::RenderTargetIdentifier m_colorRT;
    engine::RenderTargetIdentifier m_depthRT;
    EnvironmentSSPRParam* m_volumeParameter = nullptr;
    std::vector<Level> m_Pyramid;
    // The level texture bound as the blurred result (kept until clean-up), -1 for none.
    int32_t m_blurResult = -1;
    // Temporaries taken at camera set-up, so that clean-up gives back exactly those.
    int32_t m_heldColor = -1;
    int32_t m_heldSecond = -1;
};

class ScreenSpacePlanarReflectionFeature : public engine::ScriptableRendererFeature {
public:
    static inline bool renderReflection = true;
    static constexpr const char* REFLECTION_TOGGLE = "_EnableSSPRReflection";

    ScreenSpacePlanarReflectionFeature() { name = "ScreenSpacePlanarReflectionFeature"; }
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    CustomRenderBasePass* transparentDepthPass() const { return m_transparentDepthPass.get(); }
    CustomRenderBasePass* drawPass() const { return m_drawPass.get(); }
    ScreenSpacePlanarReflectionPass* ssprPass() const { return m_ssprPass.get(); }

    engine::RenderTargetIdentifier colorRT{std::string_view("_CameraColorAttachmentA")};
    engine::RenderTargetIdentifier depthRT{std::string_view("_CameraDepthAttachment")};

private:
    std::unique_ptr<CustomRenderBasePass> m_transparentDepthPass;
    std::unique_ptr<ScreenSpacePlanarReflectionPass> m_ssprPass;
    std::unique_ptr<CustomRenderBasePass> m_drawPass;
};

}  // namespace YarvGame::Rendering
