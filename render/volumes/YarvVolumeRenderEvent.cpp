/*
 * Turns the volumes a camera sees into global render state just before that camera renders. The
 * one instance subscribes to the pipeline's begin-camera event; PreRendering blends both volume
 * kinds under the camera's layer mask, then the Setup functions write the results out. The blend
 * has to come first, since it fills the static accumulators, such as tempFogParam, that the Setup
 * functions read. The accumulators and the targets are shared between cameras, so what one camera
 * sets lasts until something overwrites it.
 */
#include "render/volumes/YarvVolumeRenderEvent.h"

#include "engine/core/SceneObject.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"

namespace YarvGame::Rendering {

namespace {

// Never destroyed at exit: the pipeline's listener list may already be gone by then, depending on which of
// the two was made first, and unsubscribing from it would touch freed memory. Reset ends it while both live.
YarvVolumeRenderEvent*& InstanceSlot() {
    static YarvVolumeRenderEvent* slot = nullptr;
    return slot;
}

using EnvironmentManager = YarvVolumeManager<EnvironmentVolume>;
using LightSettingManager = YarvVolumeManager<LightSettingVolume>;

}  // namespace

// Called when a manager is first made. The constructor touches no manager, so this cannot loop
// back.
void EnsureVolumeRenderEvent() { YarvVolumeRenderEvent::Instance(); }

YarvVolumeRenderEvent& YarvVolumeRenderEvent::Instance() {
    auto& slot = InstanceSlot();
    if (!slot) slot = new YarvVolumeRenderEvent();
    return *slot;
}

bool YarvVolumeRenderEvent::HasInstance() { return InstanceSlot() != nullptr; }
// An existing manager does not ask for the hook again, so after this it comes back with the next
// manager made or a direct Instance call.
void YarvVolumeRenderEvent::Reset() {
    delete InstanceSlot();
    InstanceSlot() = nullptr;
}

// The lambda holds a bare this, so the destructor must unsubscribe before the object is gone.
YarvVolumeRenderEvent::YarvVolumeRenderEvent() {
    listener_ = engine::RenderPipeline::AddBeginCameraRendering(
        [this](engine::ScriptableRenderContext& context, engine::Camera& camera) { PreRendering(context, camera); });
}

YarvVolumeRenderEvent::~YarvVolumeRenderEvent() { engine::RenderPipeline::RemoveBeginCameraRendering(listener_); }

void YarvVolumeRenderEvent::PreRendering(engine::ScriptableRenderContext&, engine::Camera& camera) {
    const engine::SceneObject* object = camera.sceneObject();
    const auto* data = object ? object->GetComponent<engine::CameraRenderSettings>() : nullptr;
    // A camera without render settings leaves the global state as it was.
    if (!data) return;
    const int32_t mask = data->volumeLayerMask;
    EnvironmentManager::Instance().Blend(mask);
    LightSettingManager::Instance().Blend(mask);
    SetupLightParam(camera, mask);
    SetupFogParam(camera, mask);
    SetupShadowParam(camera, mask);
    SetupCharacterLightParam(camera, mask);
}

void YarvVolumeRenderEvent::SetupLightParam(const engine::Camera& camera, int32_t mask) {
    // The pick is the highest volume in the mask whose lighting block overrides and is in use. One
    // that overrides with use off ends the search at weight 1, but at 0.5 lets a lower volume
    // through.
    auto* p = LightSettingManager::Instance().GetVolumeParameter<EnviromentLightingParameter>(&camera, mask);
    if (!p) return;
    using engine::RenderSettings;
    // Switches, modes and asset references come from the picked block; colours, intensities and
    // the bounce count come from the weighted blend.
    const LightSetting& own = p->lightParam;
    const LightSetting& blended = EnviromentLightingParameter::tempLightParam;
    if (own.useSkyBoxMaterial) RenderSettings::skybox = own.skyBoxMaterial;
    // sunChanges goes up on a real change of light, not once per camera.
    if (own.useSunSource && RenderSettings::sun != own.sunSource) {
        RenderSettings::sun = own.sunSource;
        ++RenderSettings::sunChanges;
    }
    if (own.useEnvironmentLight) {
        RenderSettings::ambientMode = static_cast<engine::AmbientMode>(own.source);
        // Reads the mode set just above, so the two statements must keep their order: Trilight
        // takes skyColor, any other mode ambientColor.
        RenderSettings::ambientSkyColor =
            RenderSettings::ambientMode == engine::AmbientMode::Trilight ? blended.skyColor : blended.ambientColor;
        RenderSettings::ambientEquatorColor = blended.equatorColor;
        RenderSettings::ambientGroundColor = blended.groundColor;
        RenderSettings::ambientIntensity = blended.intensityMultiplier;
    }
    if (own.useReflections) {
        RenderSettings::defaultReflectionMode = static_cast<engine::DefaultReflectionMode>(own.reflectionSource);
        RenderSettings::defaultReflectionResolution = static_cast<int32_t>(own.resolution);
        RenderSettings::customReflection = own.cubemap;
        RenderSettings::reflectionIntensity = blended.reflectIntensityMultiplier;
        // The blended count alone: adding the top's own count again would double a lone volume's.
        RenderSettings::reflectionBounces = blended.bounces;
    }
}

void YarvVolumeRenderEvent::SetupFogParam(const engine::Camera& camera, int32_t mask) {
    auto* p = LightSettingManager::Instance().GetVolumeParameter<EnviromentFogParameter>(&camera, mask);
    // Fog is cleared explicitly, or the shader globals would keep the fog of an earlier camera.
    if (!p || !p->fogParam.useFog) {
        SetNoFogParam();
        return;
    }
    // The weighted blend, so that a fog volume fading in or out fades the fog with it.
    const FogSetting& fog = EnviromentFogParameter::tempFogParam;
    using engine::ShaderGlobals;
    ShaderGlobals::SetGlobalFloat("_FogDensity", fog.fogDensity);
    ShaderGlobals::SetGlobalFloat("_FogOpacity", fog.fogOpacity);
    ShaderGlobals::SetGlobalFloat("_FogHeight", fog.fogHeight);
    ShaderGlobals::SetGlobalFloat("_HeightFalloff", fog.heightFallOff);
    ShaderGlobals::SetGlobalFloat("_FogStartDistance", fog.fogStart);
    ShaderGlobals::SetGlobalColor("_FogTopColor", GammaToLinearRGB(fog.fogTopColor));
    ShaderGlobals::SetGlobalColor("_FogBottomColor", GammaToLinearRGB(fog.fogBottomColor));
    ShaderGlobals::SetGlobalFloat("_GradientTop", fog.gradientTop);
    ShaderGlobals::SetGlobalFloat("_GradientBottom", fog.gradientBottom);
}

void YarvVolumeRenderEvent::SetNoFogParam() {
    using engine::ShaderGlobals;
    for (const char* name : {"_FogDensity", "_FogOpacity", "_FogHeight", "_HeightFalloff", "_FogStartDistance",
                             "_GradientTop", "_GradientBottom"})
        ShaderGlobals::SetGlobalFloat(name, 0.0f);
    ShaderGlobals::SetGlobalColor("_FogTopColor", {0.0f, 0.0f, 0.0f, 1.0f});
    ShaderGlobals::SetGlobalColor("_FogBottomColor", {0.0f, 0.0f, 0.0f, 1.0f});
}

void YarvVolumeRenderEvent::SetupShadowParam(const engine::Camera& camera, int32_t mask) {
    // The block only decides whether to act; the distance written is the blended one. With no
    // block the current distance stays, unlike fog, which is reset.
    if (!LightSettingManager::Instance().GetVolumeParameter<EnvironmentShadowParam>(&camera, mask)) return;
    engine::QualitySettings::SetCurrentShadowDistance(EnvironmentShadowParam::tempShadowDistance);
}

void YarvVolumeRenderEvent::SetupCharacterLightParam(const engine::Camera& camera, int32_t mask) {
    // Without a block the defaults are applied, so this camera does not simply inherit what the
    // last one set.
    auto* p = EnvironmentManager::Instance().GetVolumeParameter<EnvironmentCharacterColorParam>(&camera, mask);
    if (p)
        p->ApplyCurrentValue();
    else
        EnvironmentCharacterColorParam::ApplyDefalut();
}

}  // namespace YarvGame::Rendering
