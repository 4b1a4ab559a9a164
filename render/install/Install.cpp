#include "render/install/Install.h"

#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "render/features/CustomRenderFeature.h"
#include "render/features/DepthOnlyWithoutClearFeature.h"
#include "render/forward_plus/ForwardPlusLayer.h"
#include "render/tags/ConfigTag.h"
#include "render/volumes/VolumeComponents.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "scene/services/SceneServices.h"

namespace render {

namespace {

using YarvGame::Rendering::CustomRenderFeature;
using YarvGame::Rendering::CustomRenderTime;
using YarvGame::Rendering::CustomRenderType;

// The light modes the game's own shaders draw with beside the pipeline's.
const std::vector<std::string>& GameLightModes() {
    static const std::vector<std::string> tags{"UniversalForward", "Character", "SceneEffect"};
    return tags;
}

void AddCustomFeature(engine::ScriptableRendererData& data, CustomRenderType type, const char* name) {
    auto* feature = data.AddFeature<CustomRenderFeature>();
    feature->name = name;
    feature->m_renderType = type;
    feature->m_customDrawLightModeTags = GameLightModes();
    feature->m_customDrawLayerMask = -1;
}

}  // namespace

void BuildRenderers(engine::RenderPipelineAsset& asset) {
    asset.rendererDataList.clear();
    asset.defaultRendererIndex = 0;
    engine::ScriptableRendererData* scene = asset.AddRenderer("SceneRenderer");
    AddCustomFeature(*scene, CustomRenderType::Scene, "Scene");
    scene->AddFeature<YarvGame::Rendering::PostProcessing::DepthOnlyWithoutClearFeature>()->name =
        "DepthOnlyWithoutClear";
    engine::ScriptableRendererData* ui = asset.AddRenderer("UIRenderer");
    AddCustomFeature(*ui, CustomRenderType::UI, "UI");
    asset.AddRenderer("SceneOverlayRenderer");
    asset.AddRenderer("SimpleRenderer");
}

void Install() {
    BuildRenderers(engine::RenderPipelineAsset::Current());
    engine::RenderPipeline::Install();
    YarvGame::SceneServices::renderTime.Fill(
        [](int32_t time) { CustomRenderFeature::renderTime = static_cast<CustomRenderTime>(time); });
    LuaFramework::FrameServices::noDepthTexture.Fill(
        [] { engine::RenderPipelineAsset::Current().supportsCameraDepthTexture = false; });
    InstallVolumesAndTags();
}

void InstallVolumesAndTags() {
    using namespace YarvGame::Rendering;
    using YarvGame::Runtime::Common::ConfigTagMgr;
    LuaFramework::GameManager::ProvideModule("EnvironmentVolumeManager",
                                             [] { return YarvVolumeManager<EnvironmentVolume>::Shared(); });
    LuaFramework::GameManager::ProvideModule("LightSettingVolumeManager",
                                             [] { return YarvVolumeManager<LightSettingVolume>::Shared(); });
    YarvGame::SceneServices::addSceneConfigTags.Fill(&ConfigTagMgr::AddSceneConfigTagToDict);
    YarvGame::SceneServices::removeSceneConfigTags.Fill(&ConfigTagMgr::RemoveSceneConfigTagToDict);
    RegisterVolumeComponents();
    YarvGame::Runtime::Common::RegisterTagComponents();
    RegisterForwardPlusComponents();
}

}  // namespace render
