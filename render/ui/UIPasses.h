#pragma once
// The passes of the interface features that read the picture behind them: the glitch post pass, which
// gives glitch materials a copy of the screen to sample, with the counter of the glitch effects that need
// it, and the full-screen mirror flip drawn before the interface.

#include <cstdint>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"

namespace YarvGame::Rendering {

// Counts the glitch effects that need each post pass; they call Require when they start and Release when
// they stop, saying whether they live on a 3D-UI object. Nothing else changes the counters.
class UIEffectPostManager {
public:
    static UIEffectPostManager& Instance();

    void Require(bool is3DUI) { ++(is3DUI ? refs3D : refs2D); }
    void Release(bool is3DUI) { --(is3DUI ? refs3D : refs2D); }
    bool IsRequired(bool is3DUI) const { return (is3DUI ? refs3D : refs2D) > 0; }

    int32_t refs3D = 0;
    int32_t refs2D = 0;
};

class UIEffectPostPass : public engine::ScriptableRenderPass {
public:
    UIEffectPostPass(int32_t renderPassEvent, bool is3DUI);

    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    engine::FilteringSettings filteringSettings;
    std::vector<engine::ShaderTagId> shaderTagIdList;
    int32_t cameraCacheRT;
    bool is3DUI;
    engine::RenderTargetIdentifier cameraRT;
    engine::RenderTextureDescriptor rtDescriptor;
};

class UIFlipPass : public engine::ScriptableRenderPass {
public:
    UIFlipPass(int32_t renderPassEvent, const engine::Material* material);

    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;

    const engine::Material* material;
    int32_t cameraCacheRT;
    engine::RenderTextureDescriptor rtDescriptor;
};

}  // namespace YarvGame::Rendering
