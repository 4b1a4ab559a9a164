#pragma once
// The passes behind the blurred screen snapshots that panels use as backgrounds. The blur-shot manager
// asks for a snapshot (a time point, then its step HoldLastFrame and, one frame later, Screenshot); the
// feature of the UI camera's renderer holds a copy of the finished frame in the first frame, and in the
// second blurs the frame into the snapshot textures (time point End) and puts the held frame back, so
// that the frame in which the start callback ran still shows the picture before it. The feature of the
// main camera's renderer blurs the camera's colour target before the camera draws (time point Start).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/render/RenderPipeline.h"
#include "ui_widgets/graphics/BlurShot.h"

namespace YarvGame::Rendering {

using BlurTimePoint = YarvGame::UIWidgets::BlurTimePoint;
enum class BlurFeatureMode : int32_t { MainCamera = 0, UICamera = 1 };

// Copies the camera's colour target into the held frame, allocated at camera set-up.
class BlitPass : public engine::ScriptableRenderPass {
public:
    BlitPass(std::string passName, const engine::Material* blitMat);
    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    std::string m_passName;
    const engine::Material* m_BlitMat;
    engine::RenderTargetIdentifier m_cameraRT;
};

// Copies the held frame back onto the camera's colour target; gives it back at the frame's end.
class AfterBlitPass : public engine::ScriptableRenderPass {
public:
    AfterBlitPass(std::string passName, const engine::Material* blitMat);
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    void FrameCleanup(engine::CommandBuffer* cmd) override;

    std::string m_passName;
    const engine::Material* m_BlitMat;
    engine::RenderTargetIdentifier m_cameraRT;
};

// Blurs the camera's colour target into every snapshot texture, each by its level's setting.
class BlurPass : public engine::ScriptableRenderPass {
public:
    BlurPass(const engine::Material* blurMat, const engine::Material* blitMat);
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    const engine::Material* m_blurMat;
    const engine::Material* m_blitMat;
    int32_t m_tempRT;
    int32_t m_downSampleValue;
};

class BlurPassFeature : public engine::ScriptableRendererFeature {
public:
    static constexpr const char* kBlurShader = "Hidden/YarvGame/RapidBlurEffect";
    static constexpr const char* kBlitShader = "Hidden/YarvGame/Pipeline/Blit";
    static constexpr int32_t kEvent = 599;

    // The manager's requested time point itself: the manager writes it, the feature sets it back to None.
    static inline BlurTimePoint& timePoint = YarvGame::UIWidgets::BlurShotManager::blurPassTimePoint;
    // The held frame, from the copy pass's camera set-up to the restore pass's frame clean-up.
    static inline engine::Handle<engine::RenderTexture> cacheRT;

    BlurPassFeature();

    BlurFeatureMode blurFeatureMode = BlurFeatureMode::MainCamera;
    std::unique_ptr<engine::Material> m_blurMat;
    std::unique_ptr<engine::Material> m_blitMat;
    std::unique_ptr<BlitPass> m_BlitPass;
    std::unique_ptr<AfterBlitPass> m_AfterBlitPass;
    std::unique_ptr<BlurPass> m_BlurPass;

    // Makes both materials when either is missing.
    void GetMaterial();
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
};

}  // namespace YarvGame::Rendering
