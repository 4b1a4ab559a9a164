/*
 * Fills the pipeline asset with the game's renderers and connects them to the rest of the program.
 * Install runs the whole sequence: BuildRenderers works on the current asset, the engine's
 * pipeline is installed after it, then small callbacks go into slots of the scene services, the
 * frame loop, the widgets, the actors and the Lua helpers, and last the component registrations
 * run. The callbacks capture nothing and go through static functions and flags when they are
 * called, so none of them holds a pointer into the renderers built here.
 */
#include "render/install/Install.h"

#include "actor/core/ActorServices.h"
#include "engine/layers/LayerMask.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "platform/diag/OverdrawFeature.h"
#include "render/blur/BlurPassFeature.h"
#include "render/decals/ScreenSpaceDecalFeature.h"
#include "render/distortion/DepthFeatures.h"
#include "render/distortion/DistortionPassFeature.h"
#include "render/features/CustomRenderFeature.h"
#include "render/features/DepthOnlyWithoutClearFeature.h"
#include "render/forward_plus/ForwardPlusLayer.h"
#include "render/forward_plus/ForwardPlusWithZBining.h"
#include "host/lua/Util.h"
#include "engine/assets/ComponentRegistry.h"
#include "render/materials/MaterialDrivers.h"
#include "render/materials/MaterialProperties.h"
#include "render/materials/MaterialTool.h"
#include "render/models/UI3DModelRender.h"
#include "render/mirror/Mirror.h"
#include "render/objects/SceneObjectComponents.h"
#include "render/projector/ShadowProjectorModule.h"
#include "render/shadows/CustomShadowRenderFeature.h"
#include "render/shadows/CustomShadowUtils.h"
#include "render/ssao/ScreenSpaceAmbientOcclusion.h"
#include "render/sspr/ScreenSpacePlanarReflection.h"
#include "render/tags/ConfigTag.h"
#include "render/ui/UIFeature.h"
#include "render/ui_glitch/UIGlitchEffects.h"
#include "render/volumetric/VolumetricLightingRenderFeature.h"
#include "render/volumes/VolumeComponents.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "scene/services/SceneServices.h"
#include "ui_widgets/graphics/GraphicsServices.h"

namespace render {

namespace {

using YarvGame::Rendering::BlurFeatureMode;
using YarvGame::Rendering::BlurPassFeature;
using YarvGame::Rendering::CustomRenderFeature;
using YarvGame::Rendering::CustomRenderTime;
using YarvGame::Rendering::CustomRenderType;

// The light modes the game's own shaders draw with beside the pipeline's.
const std::vector<std::string>& GameLightModes() {
    // Built on the first call and shared from then on, so the reference handed out stays valid
    // between calls.
    static const std::vector<std::string> tags{"UniversalForward", "Character", "SceneEffect"};
    return tags;
}

void AddCustomFeature(engine::ScriptableRendererData& data, CustomRenderType type, const char* name) {
    auto* feature = data.AddFeature<CustomRenderFeature>();
    feature->name = name;
    feature->m_renderType = type;
    feature->m_customDrawLightModeTags = GameLightModes();
    // -1 has all 32 bits set, so no layer is filtered out.
    feature->m_customDrawLayerMask = -1;
}

void AddShadowFeature(engine::ScriptableRendererData& data) {
    auto* feature = data.AddFeature<YarvGame::Rendering::CustomShadowRenderFeature>();
    // The renderer asset draws the characters' layer into the map and its fill light.
    const int32_t characters = engine::LayerMask::GetMask({"Character"});
    // The layer is found by name, so renaming it has to be matched here. Both fields take the same
    // mask, which keeps the map and the fill light on the same objects.
    feature->layer = characters;
    feature->fillLightLayerMask = characters;
}

// The actors reach the character shadow registry through these.
void FillActorShadowSlots() {
    using YarvGame::Actor::ActorCtrl;
    using YarvGame::Actor::ActorServices;
    using YarvGame::Rendering::CustomShadowRenderFeature;
    ActorServices::customShadowInstance.Fill([] { return CustomShadowRenderFeature::Instance() != nullptr; });
    // The instance is fetched on each call and not once at install, since there may be no feature
    // at either moment; with none, the request is dropped and nothing is queued for later.
    ActorServices::addCharIfNotExist.Fill([](ActorCtrl* actor) {
        if (auto* feature = CustomShadowRenderFeature::Instance()) feature->AddCharIfNotExist(actor);
    });
    ActorServices::removeChar.Fill([](ActorCtrl* actor) {
        if (auto* feature = CustomShadowRenderFeature::Instance()) feature->Remove(actor);
    });
    // Reads the static flag on each call, so a change made during play is seen at the next query.
    ActorServices::useCharacterShadowToScene.Fill(
        [] { return YarvGame::Rendering::CustomShadowUtils::useCharacterShadowToScene; });
}

void AddBlurFeature(engine::ScriptableRendererData& data, BlurFeatureMode mode) {
    auto* feature = data.AddFeature<BlurPassFeature>();
    // Any mode other than UICamera takes the main camera's name.
    feature->name = mode == BlurFeatureMode::UICamera ? "BlurUICamera" : "BlurMainCamera";
    feature->blurFeatureMode = mode;
}

// The distortion materials draw with their own light mode; every transparent the scene camera sees
// takes part in the depth-of-field blur.
void AddDistortionFeatures(engine::ScriptableRendererData& scene) {
    using namespace YarvGame::Rendering;
    auto* distortion = scene.AddFeature<DistortionPassFeature>();
    distortion->m_filters.LightModeTags = {"Distortion"};
    scene.AddFeature<CustomTransparentDepthRenderFeature>()->m_dofLayerMask = -1;
    scene.AddFeature<EffectCopyDepthFeature>();
    scene.AddFeature<VolumetricLightingRenderFeature>();
}

}  // namespace

// Rebuilds the list from nothing, so a second call gives four renderers again and not eight. The
// order of the AddRenderer calls fixes the indexes the cameras use: SceneRenderer 0, UIRenderer 1,
// SceneOverlayRenderer 2, SimpleRenderer 3. A new renderer therefore belongs at the end, or
// existing cameras would pick a different one.
void BuildRenderers(engine::RenderPipelineAsset& asset) {
    asset.rendererDataList.clear();
    asset.defaultRendererIndex = 0;
    engine::ScriptableRendererData* scene = asset.AddRenderer("SceneRenderer");
    AddCustomFeature(*scene, CustomRenderType::Scene, "Scene");
    scene->AddFeature<YarvGame::Rendering::PostProcessing::DepthOnlyWithoutClearFeature>()->name =
        "DepthOnlyWithoutClear";
    AddBlurFeature(*scene, BlurFeatureMode::MainCamera);
    // The scene shaders light with per-tile light lists; the variant that bins the lights on the job workers
    // needs no compute shader of its own. Its pass comes after the blur snapshot's, which must be the camera's
    // first.
    scene->AddFeature<YarvGame::Rendering::ForwardPlusWithZBiningRenderFeature>()->name = "ForwardPlusWithZBining";
    scene->AddFeature<YarvGame::Rendering::CustomSSAOFeature>()->name = "CustomSSAOFeature";
    scene->AddFeature<YarvGame::Rendering::ScreenSpacePlanarReflectionFeature>()->name =
        "ScreenSpacePlanarReflectionFeature";
    scene->AddFeature<YarvGame::Rendering::ScreenSpaceDecalFeature>()->name = "ScreenSpaceDecalFeature";
    // Adds nothing until the debug view or its own switch turns it on; it keeps the visible-light count.
    scene->AddFeature<YarvGame::Device::OverdrawFeature>()->name = "OverdrawFeature";
    AddDistortionFeatures(*scene);
    AddShadowFeature(*scene);
    engine::ScriptableRendererData* ui = asset.AddRenderer("UIRenderer");
    AddCustomFeature(*ui, CustomRenderType::UI, "UI");
    AddBlurFeature(*ui, BlurFeatureMode::UICamera);
    ui->AddFeature<YarvGame::Rendering::UIFeature>()->name = "UIFeature";
    // The UI camera draws the 3D interface (the speech bubbles' root) as well as the flat one.
    ui->AddFeature<YarvGame::Rendering::UI3DFeature>()->name = "UI3DFeature";
    // These two get no features here, but they must still be added, in this order, to hold indexes
    // 2 and 3.
    asset.AddRenderer("SceneOverlayRenderer");
    asset.AddRenderer("SimpleRenderer");
}

// Fills the asset before installing the pipeline, so that the pipeline starts with the game's
// renderers and not with whatever list the asset held.
void Install() {
    BuildRenderers(engine::RenderPipelineAsset::Current());
    engine::RenderPipeline::Install();
    // The number is cast as it stands, with no range check, so the caller has to pass a value
    // CustomRenderTime defines.
    YarvGame::SceneServices::renderTime.Fill(
        [](int32_t time) { CustomRenderFeature::renderTime = static_cast<CustomRenderTime>(time); });
    // Works one way: a call switches the depth texture off on whichever asset is current then, and
    // no slot filled here switches it on again.
    LuaFramework::FrameServices::noDepthTexture.Fill(
        [] { engine::RenderPipelineAsset::Current().supportsCameraDepthTexture = false; });
    YarvGame::UIWidgets::GraphicsServices::enableFlip.Fill(
        [](bool enable) { YarvGame::Rendering::UIFeature::enableFlip = enable; });
    FillActorShadowSlots();
    LuaFramework::Util::forwardPlusLayerChanged.Fill(
        [](engine::SceneObject* object) { YarvGame::Rendering::ForwardPlusLayer::SetRenderForwardPlusLayer(object); });
    InstallVolumesAndTags();
}

void InstallVolumesAndTags() {
    using namespace YarvGame::Rendering;
    using YarvGame::Runtime::Common::ConfigTagMgr;
    // The game manager is given a function for each name, not the manager itself. Each volume type
    // has its own YarvVolumeManager instantiation, so the two names lead to separate managers.
    LuaFramework::GameManager::ProvideModule("EnvironmentVolumeManager",
                                             [] { return YarvVolumeManager<EnvironmentVolume>::Shared(); });
    LuaFramework::GameManager::ProvideModule("LightSettingVolumeManager",
                                             [] { return YarvVolumeManager<LightSettingVolume>::Shared(); });
    YarvGame::SceneServices::addSceneConfigTags.Fill(&ConfigTagMgr::AddSceneConfigTagToDict);
    YarvGame::SceneServices::removeSceneConfigTags.Fill(&ConfigTagMgr::RemoveSceneConfigTagToDict);
    RegisterVolumeComponents();
    YarvGame::Runtime::Common::RegisterTagComponents();
    RegisterForwardPlusComponents();
    RegisterDistortionComponents();
    RegisterProjectorComponents();
    // The functions below fill the registry they are given, here the default one. A new component
    // in one of these groups belongs in that group's function.
    auto& registry = engine::ComponentRegistry::Default();
    RegisterMaterialComponents(registry);
    RegisterMaterialToolComponents(registry);
    RegisterMaterialDriverComponents(registry);
    RegisterSceneObjectComponents(registry);
    YarvGame::Runtime::Rendering::RegisterModelComponents(registry);
    YarvGame::Rendering::RegisterMirrorComponents(registry);
    YarvGame::UI::Effect::RegisterGlitchComponents(registry);
}

}  // namespace render
