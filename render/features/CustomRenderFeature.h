#pragma once
// The feature the game's renderers carry to draw the scene's own light modes: an opaque pass, a pass for
// the volumetric fog shaders and a transparent pass. While the camera module shows its black screen, a
// scene renderer splits its transparents around a dark-background pass, so that the scene is darkened and
// characters and skill effects are drawn over the darkening undimmed. It also drives the global keyword
// "_LOW_DETAIL" from the device's shader level.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/passes/CustomRenderBasePass.h"

namespace YarvGame::Rendering {

enum class CustomRenderTime : int32_t { Normal = 0, Last = 1 };
enum class CustomRenderType : int32_t { Simple = 0, Scene = 1, UI = 2 };

class CustomRenderFeature : public engine::ScriptableRendererFeature {
public:
    // The shader level last applied; each feature compares against its own.
    int32_t globalMaximumLOD = 300;
    std::optional<engine::GlobalKeyword> _LowDetail;
    std::vector<std::string> m_customDrawLightModeTags;
    int32_t m_customDrawLayerMask = -1;
    CustomRenderType m_renderType = CustomRenderType::Scene;
    // Shared by every feature; the camera module sets it.
    static inline CustomRenderTime renderTime = CustomRenderTime::Normal;

    std::unique_ptr<CustomRenderBasePass> m_drawOpaquePass;
    std::unique_ptr<CustomRenderBasePass> m_drawTransparentPass;
    std::unique_ptr<CustomRenderBasePass> m_drawBeforeDarkenTransparentPass;
    std::unique_ptr<CustomRenderBasePass> m_drawVolumetricFogPass;
    std::unique_ptr<CustomRenderBasePass> m_drawDarkBackgroundPass;
    std::unique_ptr<CustomRenderBasePass> m_drawAfterDarkenTransparentPass;

    std::vector<std::string> m_beforeDarkShaderTags;
    std::vector<std::string> m_afterDarkShaderTags{"Character", "SceneEffect"};

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    // The tags without the removed ones; an empty list or an empty removal logs an error and gives an
    // empty list.
    static std::vector<std::string> RemoveLightMode(const std::vector<std::string>& lightModeTags,
                                                    const std::vector<std::string>& removeTags);
};

}  // namespace YarvGame::Rendering
