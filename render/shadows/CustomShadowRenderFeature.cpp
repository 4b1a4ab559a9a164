/*
 * Chooses, camera by camera, which custom shadow passes are queued. AddRenderPasses first resets
 * the state left by the previous camera, then queues the character map, the scene decal that
 * samples it, and the fill light that draws into the main light's shadow map. The decal depends on
 * the map's Setup having succeeded, while the fill light is decided separately. The list of
 * registered characters is kept here as handles without duplicates.
 */
#include "render/shadows/CustomShadowRenderFeature.h"

#include <algorithm>

#include "actor/core/ActorCtrl.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "platform/device/DeviceTool.h"
#include "render/passes/RenderQueueType.h"
#include "render/shadows/CustomShadowUtils.h"

namespace YarvGame::Rendering {

namespace {

// The pipeline's main-light shadow map is drawn at this event; the fill light goes just after it.
constexpr int32_t kFillLightEvent = engine::RenderPassEvent::BeforeRenderingShadows + 1;

}  // namespace

const engine::GlobalKeyword& CustomShadowRenderFeature::_CUSTOM_RECEIVE_SELF_SHADOW_Keyword() {
    static const engine::GlobalKeyword keyword = engine::GlobalKeyword::Create("_RECEIVE_SELF_SHADOW");
    return keyword;
}

const engine::GlobalKeyword& CustomShadowRenderFeature::__ORTHOGONAL_MATRIX_Keyword() {
    static const engine::GlobalKeyword keyword = engine::GlobalKeyword::Create("_ORTHOGONAL_MATRIX");
    return keyword;
}

CustomShadowRenderFeature::CustomShadowRenderFeature() : fillLightShaderTags{"ActorShadowCaster"} {
    name = "CustomShadowRenderFeature";
    _instance = this;
}

CustomShadowRenderFeature::~CustomShadowRenderFeature() {
    // Clears the pointer only if it still names this object, so destroying an older feature does
    // not drop a newer one.
    if (_instance == this) _instance = nullptr;
}

void CustomShadowRenderFeature::AddCharIfNotExist(Actor::ActorCtrl* actor) {
    if (!actor) return;
    const auto same = [actor](const engine::Handle<Actor::ActorCtrl>& h) { return h.Get() == actor; };
    if (std::none_of(characterList.begin(), characterList.end(), same)) characterList.emplace_back(actor);
}

// Removes at most one entry, which is enough because AddCharIfNotExist admits an actor once. An
// actor not in the list is ignored.
void CustomShadowRenderFeature::Remove(Actor::ActorCtrl* actor) {
    const auto same = [actor](const engine::Handle<Actor::ActorCtrl>& h) { return h.Get() == actor; };
    auto it = std::find_if(characterList.begin(), characterList.end(), same);
    if (it != characterList.end()) characterList.erase(it);
}

void CustomShadowRenderFeature::Create() {
    if (!CharSelfShadowMapRTRenderPass) CharSelfShadowMapRTRenderPass = std::make_unique<CharacterSelfShadowPass>();
    if (!sceneShadowPass) sceneShadowPass = std::make_unique<CharacterSceneShadowPass>();
    // Rebuilt on every call, so it picks up the current tags and layer mask, while the two passes
    // above are kept once made.
    fillLightRenderPass = std::make_unique<CustomRenderBasePass>(
        "Fill Light Render Pass", kFillLightEvent, fillLightShaderTags, kRenderQueueOpaque, fillLightLayerMask);
    fillLightRenderPass->ConfigureCameraColorTarget(engine::RenderTargetIdentifier("_MainLightShadowmapTexture"));
}

void CustomShadowRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                                engine::RenderingData& renderingData) {
    // Done before any early return, so a camera without shadows does not inherit the keyword from
    // the one before; CharacterSelfShadowPass::Execute turns it on again where wanted.
    engine::ShaderGlobals::DisableKeyword(_CUSTOM_RECEIVE_SELF_SHADOW_Keyword());
    if (!CharSelfShadowMapRTRenderPass || !sceneShadowPass || !fillLightRenderPass) Create();
    // The pass object is reused between cameras, so a depth request from an earlier one is
    // withdrawn here and made again only if the decal is queued.
    sceneShadowPass->ConfigureInput(engine::ScriptableRenderPassInput::None);

    const auto* visible = renderingData.lightData.visibleLights;
    if (!visible || visible->empty() || renderingData.cameraData.isPreviewCamera()) return;
    EnvironmentCustomShadowParam* p = CustomShadowUtils::GetShadowParam(renderingData.cameraData.camera);
    if (!p) return;
    if (!p->light.Get()) {
        engine::Log::Error("【Volume扩展设置】阴影已开启光源不能为空，请添加光源。");
        return;
    }

    const bool useCharacterShadow = Device::DeviceTool::UseCharacterShadow;
    bool sceneShadowDrawn = false;
    // Either kind of shadow needs the map. Setup stands last in the condition, so the light is
    // fitted only when the device and the settings ask for it.
    if (useCharacterShadow && (p->enableCharacterShadow || p->enableSceneShadow) &&
        CharSelfShadowMapRTRenderPass->Setup(*p, renderingData, layer)) {
        renderer.EnqueuePass(CharSelfShadowMapRTRenderPass.get());
        if (p->enableSceneShadow) {
            sceneShadowPass->ConfigureInput(engine::ScriptableRenderPassInput::Depth);
            sceneShadowPass->renderPassEvent = p->sceneShadowEvent + p->renderOffset;
            // Must follow the map pass's Setup, which has just filled these matrices and the
            // orthogonal flag that this call reads.
            sceneShadowPass->Setup(CharSelfShadowMapRTRenderPass->GetVMatrix(),
                                   CharSelfShadowMapRTRenderPass->GetPMatrix());
            renderer.EnqueuePass(sceneShadowPass.get());
            sceneShadowDrawn = true;
        }
    }
    CustomShadowUtils::useCharacterShadowToScene = !sceneShadowDrawn;

    const int32_t main = renderingData.lightData.mainLightIndex;
    // The range check guards the lookup, as the index may be negative. A main light that casts no
    // shadows ends here, since the fill light draws into that light's shadow map.
    if (main >= 0 && static_cast<size_t>(main) < visible->size() &&
        (*visible)[static_cast<size_t>(main)].shadows == engine::LightShadows::None)
        return;
    if (useCharacterShadow && p->enableCharacterShadow && p->enableMainLightShadow)
        renderer.EnqueuePass(fillLightRenderPass.get());
}

}  // namespace YarvGame::Rendering
