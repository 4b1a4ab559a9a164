#pragma once
// The character shadow feature. Its last made instance is also the registry of the characters that
// cast these shadows: actors add and remove themselves as their custom-shadow flag changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/passes/CustomRenderBasePass.h"
#include "render/shadows/CharacterSceneShadowPass.h"
#include "render/shadows/CharacterSelfShadowPass.h"

namespace YarvGame::Actor {
class ActorCtrl;
}

namespace YarvGame::Rendering {

class CustomShadowRenderFeature : public engine::ScriptableRendererFeature {
public:
    static inline bool isOrthogonalMatrix = false;
    static const engine::GlobalKeyword& _CUSTOM_RECEIVE_SELF_SHADOW_Keyword();
    static const engine::GlobalKeyword& __ORTHOGONAL_MATRIX_Keyword();

    CustomShadowRenderFeature();
    ~CustomShadowRenderFeature() override;

    static CustomShadowRenderFeature* Instance() { return _instance; }
    void AddCharIfNotExist(Actor::ActorCtrl* actor);
    void Remove(Actor::ActorCtrl* actor);

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    std::unique_ptr<CharacterSelfShadowPass> CharSelfShadowMapRTRenderPass;
    std::unique_ptr<CharacterSceneShadowPass> sceneShadowPass;
    std::unique_ptr<CustomRenderBasePass> fillLightRenderPass;
    // Character layers drawn into the map.
    int32_t layer = 0;
    int32_t fillLightLayerMask = 0;
    std::vector<std::string> fillLightShaderTags;
    // Held by handle, so that an actor destroyed without leaving reads as gone.
    std::vector<engine::Handle<Actor::ActorCtrl>> characterList;

private:
    static inline CustomShadowRenderFeature* _instance = nullptr;
};

}  // namespace YarvGame::Rendering
