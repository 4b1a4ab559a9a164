#pragma once
// The interface features: the flat interface (layer "UI") drawn on the UI camera's renderer after an
// optional mirror flip and a depth-and-stencil clear, and the three-dimensional interface (layer
// "3DUI"); each with the glitch post pass while some glitch effect needs it.

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/render/RenderObjectsPass.h"
#include "engine/render/RenderPipeline.h"
#include "render/passes/UtilityPasses.h"
#include "render/ui/UIPasses.h"

namespace YarvGame::Rendering {

class UIFeature : public engine::ScriptableRendererFeature {
public:
    static constexpr const char* kFlipShader = "Hidden/YarvGame/Pipeline/BlitFlip";

    // On while an image flipper is open: the game camera's picture is mirrored before the interface.
    static inline bool enableFlip = false;

    UIFeature();

    // The cameras the feature acts for.
    engine::CameraTypeMask m_CameraType{engine::CameraType::Game, engine::CameraType::SceneView};
    // The asset's flip material; made from kFlipShader when the asset gives none.
    engine::Handle<engine::Material> flipMaterial;
    std::vector<std::string> shaderTags{"SRPDefaultUnlit", "UniversalForward", "UniversalForwardOnly",
                                        "LightweightForward", "Effect"};

    std::unique_ptr<UIFlipPass> m_flipPass;
    std::unique_ptr<ClearStencilPass> m_clearStencilPass;
    std::unique_ptr<engine::RenderObjectsPass> m_renderUIPass;
    std::unique_ptr<UIEffectPostPass> m_UIEffectPostPass;
    std::unique_ptr<EmptyPass> m_emptyPass;

    void GetMaterial();
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

private:
    std::unique_ptr<engine::Material> madeFlipMaterial_;
};

class UI3DFeature : public engine::ScriptableRendererFeature {
public:
    std::vector<std::string> ui3dShaderTags{"SRPDefaultUnlit",    "UniversalForward", "UniversalForwardOnly",
                                            "LightweightForward", "Effect",           "UI_Hidden"};

    std::unique_ptr<engine::RenderObjectsPass> m_render3DUIPass;
    std::unique_ptr<UIEffectPostPass> m_UIEffectPostPass;

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
};

}  // namespace YarvGame::Rendering
