/*
 * Turns the scripts' small level and flag numbers into settings on the engine's quality settings,
 * the render pipeline asset, the post-process switches, DeviceTool and the camera module. These
 * functions keep no state of their own, so the last write wins where several share a target:
 * SetEffectLevel shares the depth copy with SetLightBeamEnable and the fog switch with
 * SetVolumetricFogFlag. ApplyGraphicLevel bundles three of the switches, while EnableAntiAliasing
 * depends on the level stored earlier and SetRenderScale on the current resolution. At the end the
 * functions are published for scripts.
 */
#include "platform/quality/QualitySwitches.h"

#include <algorithm>

#include <fmt/format.h>

#include "effects/level/EffectLevelCtrl.h"
#include "engine/common/Format.h"
#include "engine/io/Application.h"
#include "engine/log/Log.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/VolumetricFog.h"
#include "engine/script/LuaClass.h"
#include "platform/device/DeviceTool.h"
#include "platform/display/DynamicResolution.h"
#include "platform/profiler/DMProfiler.h"
#include "render/distortion/DepthFeatures.h"
#include "render/sspr/ScreenSpacePlanarReflection.h"
#include "render/tags/ConfigTag.h"
#include "scene/camera/CameraModule.h"

namespace YarvGame::Device {

namespace {

using engine::QualitySettings;

// The levels at or above which the scene's effects copy depth and the fog follows the volumes.
constexpr int32_t kHighEffectLevel = 2;
constexpr int32_t kLowShaderLevel = 2;

bool MemoryGradeIsLow() { return DeviceTool::MemoryLevel() == static_cast<int32_t>(DeviceLevel::Low); }

}  // namespace

// The scale is inverted, with 1 as the best level: lv 1 passes 4 on, giving High anti-aliasing and
// Tier3, and lv 4 passes 1, giving Low and Tier1. For lv 5 or 0 the passed value falls outside 1
// to 4, so the anti-aliasing level and the tier stay as they were and only the texture limit is
// set.
void QualitySwitches::ApplyGraphicLevel(int32_t lv) {
    SetAntiAliasing(5 - lv);
    // A device with the low memory grade gets the texture limit at every graphic level; elsewhere
    // it starts at lv 3.
    SetTextureQuality(MemoryGradeIsLow() ? true : lv > 2);
    SetGraphicsTier(5 - lv);
}

void QualitySwitches::SetAntiAliasing(int32_t a) {
    // Stays empty for a value outside 1 to 4, which then changes nothing and is only logged.
    std::optional<AntiAliasingLevel> level;
    if (a == 3 || a == 4) level = AntiAliasingLevel::High;
    if (a == 2) level = AntiAliasingLevel::Medium;
    if (a == 1) level = AntiAliasingLevel::Low;
    if (level) {
        DeviceTool::m_eAALevel = *level;
        // The engine's own anti-aliasing stays off at every level; MSAA goes through the pipeline asset.
        QualitySettings::SetAntiAliasing(0);
    }
    engine::Log::Info("[SetAntiAliasing]" + std::to_string(QualitySettings::antiAliasing()));
}

void QualitySwitches::EnableAntiAliasing(bool on) {
    // Acts only when SetAntiAliasing last stored High; at the other levels neither on nor off has
    // an effect. SetAntiAliasing also puts the engine value back to 0, so this call has to come
    // after it.
    if (DeviceTool::m_eAALevel == AntiAliasingLevel::High) QualitySettings::SetAntiAliasing(on ? 2 : 0);
    engine::Log::Info("[EnableAntiAliasing]" + std::to_string(QualitySettings::antiAliasing()));
}

void QualitySwitches::SetGraphicsTier(int32_t level) {
    using engine::GraphicsTier;
    // An unmatched level keeps the active tier; the log reads the tier back and so shows the one
    // really in force.
    if (level == 3 || level == 4) engine::Graphics::SetActiveTier(GraphicsTier::Tier3);
    if (level == 1) engine::Graphics::SetActiveTier(GraphicsTier::Tier1);
    if (level == 2) engine::Graphics::SetActiveTier(GraphicsTier::Tier2);
    engine::Log::Info(std::string("[SetGraphicsTier]") + engine::Graphics::TierName(engine::Graphics::activeTier()));
}

void QualitySwitches::SetTextureQuality(bool on) {
    QualitySettings::SetMasterTextureLimit(on ? 1 : 0);
    engine::Log::Info("[SetTextureQuality]" + std::to_string(QualitySettings::masterTextureLimit()));
}

void QualitySwitches::SetMSAA(int32_t sampleCount) {
    // Unlisted counts fall to 1 instead of the nearest step: 3 and 16 both become 1, although
    // UpdateMsaaCount alone would turn 16 into 8 and let 3 through.
    const bool known = sampleCount == 1 || sampleCount == 2 || sampleCount == 4 || sampleCount == 8;
    DMProfiler::UpdateMsaaCount(known ? sampleCount : 1);
}

void QualitySwitches::ApplyFPSLevel(int32_t level) {
    // Every level runs at 30 frames: the levels are kept for the scripts' settings, not the rate.
    engine::Application::SetTargetFrameRate(30);
    engine::Log::Info(
        fmt::format("[ApplyFPSLevel] level: {}, frameRate: {}", level, engine::Application::targetFrameRate()));
}

// The way to a rate other than 30; a later ApplyFPSLevel puts it back to 30.
void QualitySwitches::SetTargetFPS(int32_t fps) { engine::Application::SetTargetFrameRate(fps); }

void QualitySwitches::PostProcessSwitch(bool on) {
    SetPostProcess(on);
    engine::Log::Info(std::string("[PostProcessSwitch]") + (on ? "True" : "False"));
}

void QualitySwitches::SetPostProcess(bool on) { CameraModule::Instance()->IsPostProcessOn(on); }

void QualitySwitches::SetShadowFlag(int32_t flag) {
    // The raw flag is kept for its finer meaning, while the camera module learns only on or off.
    DeviceTool::ShadowFlag = flag;
    CameraModule::Instance()->IsShadowOn(flag != kSwitchOff);
}

// A size of 0 or less switches that shadow off and leaves its stored size alone: (2048, 0) sets
// the main light to 2048 and turns character shadows off with CharacterShadowMapSize unchanged.
// The main-light settings go to the quality level current at the time of the call.
void QualitySwitches::SetShadowQuality(int32_t mainSize, int32_t charSize) {
    DeviceTool::lua_enableMainShadow = mainSize > 0;
    const int32_t level = QualitySettings::GetQualityLevel();
    QualitySettings::SetMainLightShadowsSupported(level, mainSize > 0);
    if (mainSize > 0) QualitySettings::SetMainLightShadowmapResolution(level, mainSize);
    DeviceTool::UseCharacterShadow = charSize > 0;
    if (charSize > 0) DeviceTool::CharacterShadowMapSize = charSize;
}

// Changes the same flag as SetShadowQuality without touching the map size, so switching back on
// uses the size stored last.
void QualitySwitches::SetCharacterShadow(bool on) { DeviceTool::UseCharacterShadow = on; }

void QualitySwitches::SetBloomFlag(int32_t flag) { engine::PostProcessSwitches::Current().bloomSwitchFlag = flag; }

void QualitySwitches::SetHighQualityFilteringAndSkipIterationFlag(int32_t quality, int32_t skip) {
    auto& switches = engine::PostProcessSwitches::Current();
    switches.bloomHighQualityFilteringTag = quality;
    switches.bloomSkipIterationsTag = skip;
}

void QualitySwitches::SetVolumetricFogFlag(int32_t flag) { engine::VolumetricFog::SetSwitchFlag(flag); }
void QualitySwitches::SetVolumetricLightingFlag(int32_t flag) { DeviceTool::VolumetricLightingFlag = flag; }
void QualitySwitches::SetSSAOFlag(int32_t flag) { DeviceTool::SSAOFlag = flag; }

void QualitySwitches::SetDOFFlag(int32_t flag, int32_t blurSample, bool highQuality) {
    // The flag is stored twice, here and in the post-process switches, and both copies must stay
    // equal.
    DeviceTool::DOFFlag = flag;
    auto& switches = engine::PostProcessSwitches::Current();
    switches.dofSwitchFlag = flag;
    switches.dofBlurSampleCount = blurSample;
    switches.dofHighQuality = highQuality;
}

void QualitySwitches::SetAntiAliasFlag(int32_t flag) {
    // kSwitchOff becomes quality 0; any other flag is cast unchecked, so it has to be a valid
    // TemporalAAQuality value.
    engine::PostProcessSwitches::Current().taaQuality =
        static_cast<engine::TemporalAAQuality>(flag == kSwitchOff ? 0 : flag);
}

void QualitySwitches::SetLodBias(float bias) {
    QualitySettings::SetLodBias(bias);
    engine::Log::Info("[SetLodBias]" + engine::Format("{0}", QualitySettings::lodBias()));
}

void QualitySwitches::SetEffectLevel(int32_t level) {
    // One level drives three settings: 3 turns the depth copy on and lets the fog follow the
    // volumes, 1 turns both off, and the effects get the number itself. A fog flag or light-beam
    // choice made earlier is overwritten.
    const bool high = level > kHighEffectLevel;
    Rendering::EffectCopyDepthFeature::enable = high;
    engine::VolumetricFog::SetSwitchFlag(high ? kSwitchByVolume : kSwitchOff);
    EffectLevelCtrl::SetEffectLevel(level);
}

void QualitySwitches::SetPlanarReflectionEnable(int32_t value) {
    Rendering::ScreenSpacePlanarReflectionFeature::renderReflection = value != kSwitchOff;
}

void QualitySwitches::SetSceneLightLevel(int32_t level) {
    Runtime::Common::LightSettingMgr::SetShowLightLevel(level, true);
}

void QualitySwitches::SetSceneMeshLevel(int32_t level) {
    Runtime::Common::MeshSettingMgr::SetShowMeshLevel(level, true);
}

void QualitySwitches::SetShaderLevel(int32_t level) {
    // Level 1 gives 200, level 2 and up 300.
    DeviceTool::globalMaximumLOD = level < kLowShaderLevel ? 200 : 300;
}

void QualitySwitches::SetUIResolutionNoScaleFlag(bool flag) {
    engine::PostProcessSwitches::Current().uiResolutionNoScale = flag;
}

void QualitySwitches::SetAnisotropicFiltering(int32_t level) {
    using engine::AnisotropicFiltering;
    // The fallback for any level other than kSwitchOff and 3, unexpected numbers included.
    AnisotropicFiltering mode = AnisotropicFiltering::Enable;
    if (level == kSwitchOff) mode = AnisotropicFiltering::Disable;
    if (level == 3) mode = AnisotropicFiltering::ForceEnable;
    QualitySettings::SetAnisotropicFiltering(mode);
}

void QualitySwitches::SetLightBeamEnable(bool on) {
    // Written before the listeners are told, so they already find the depth copy in its new state.
    Rendering::EffectCopyDepthFeature::enable = on;
    DeviceTool::OnLightBeamEnabled.Invoke(on);
}

void QualitySwitches::SetFSR(bool on) {
    engine::RenderPipelineAsset::Current().upscalingFilter =
        on ? engine::UpscalingFilterSelection::FSR : engine::UpscalingFilterSelection::Linear;
}

void QualitySwitches::SetRenderScale(float renderScale) {
    const glm::vec2 current = DeviceTool::relTimeResolution();
    const float cw = current.x;
    const float ch = current.y;
    engine::Log::Info(fmt::format("【SetRenderScale】当前分辨率:({:.2f}, {:.2f})", cw, ch));
    const float baseWidth = DeviceTool::baseResolution.x;
    const float baseHeight = DeviceTool::baseResolution.y;
    float scale = renderScale;
    // On a screen smaller than the base in either direction, the request is taken as a share of
    // the base resolution. With a base of 1920x1080 and a request of 0.5, a 1280x720 screen gets
    // 540 / 720 = 0.75, which is 960x540. A narrower screen is matched by width, a wider one by
    // height, so neither side falls below the scaled base.
    if (cw < baseWidth || ch < baseHeight) {
        const float a = cw / ch < baseWidth / baseHeight ? baseWidth * renderScale / cw : baseHeight * renderScale / ch;
        // Capped at 1 so a small screen is not rendered above its own size: a request of 0.8 in
        // that example gives 1.2 and becomes 1. Larger screens skip this branch and use the
        // request as given.
        scale = a < 0 ? 0.0f : std::min(a, 1.0f);
    }
    engine::Log::Info("【SetRenderScale】RenderScale:" + engine::Format("{0}", scale));
    engine::RenderPipelineAsset::Current().renderScale = scale;
    if (DynamicResolution* controller = DynamicResolution::Inst()) {
        // The new maximum goes in first, so that SceneChange already runs with it.
        DynamicResolution::SetMaxSize(scale);
        controller->SceneChange();
    }
}

// Published onto the device tool's script class, where the scripts have always found the switches.
YARV_LUA_PUBLISH(QualitySwitches) {
    using Q = QualitySwitches;
    // Scripts call these by the quoted names, so a renamed C++ function must keep its string.
    engine::LuaClass<DeviceTool>("DeviceTool")
        .Static("ApplyGraphicLevel", &Q::ApplyGraphicLevel)
        .Static("SetAntiAliasing", &Q::SetAntiAliasing)
        .Static("EnableAntiAliasing", &Q::EnableAntiAliasing)
        .Static("SetGraphicsTier", &Q::SetGraphicsTier)
        .Static("SetTextureQuality", &Q::SetTextureQuality)
        .Static("SetMSAA", &Q::SetMSAA)
        .Static("ApplyFPSLevel", &Q::ApplyFPSLevel)
        .Static("SetTargetFPS", &Q::SetTargetFPS)
        .Static("PostProcessSwitch", &Q::PostProcessSwitch)
        .Static("SetPostProcess", &Q::SetPostProcess)
        .Static("SetShadowFlag", &Q::SetShadowFlag)
        .Static("SetShadowQuality", &Q::SetShadowQuality)
        .Static("SetBloomFlag", &Q::SetBloomFlag)
        .Static("SetHighQualityFilteringAndSkipIterationFlag", &Q::SetHighQualityFilteringAndSkipIterationFlag)
        .Static("SetVolumetricFogFlag", &Q::SetVolumetricFogFlag)
        .Static("SetVolumetricLightingFlag", &Q::SetVolumetricLightingFlag)
        .Static("SetSSAOFlag", &Q::SetSSAOFlag)
        .Static("SetDOFFlag", &Q::SetDOFFlag)
        .Static("SetAntiAliasFlag", &Q::SetAntiAliasFlag)
        .Static("SetLodBias", &Q::SetLodBias)
        .Static("SetEffectLevel", &Q::SetEffectLevel)
        .Static("SetPlanarReflectionEnable", &Q::SetPlanarReflectionEnable)
        .Static("SetSceneLightLevel", &Q::SetSceneLightLevel)
        .Static("SetSceneMeshLevel", &Q::SetSceneMeshLevel)
        .Static("SetShaderLevel", &Q::SetShaderLevel)
        .Static("SetUIResolutionNoScaleFlag", &Q::SetUIResolutionNoScaleFlag)
        .Static("SetAnisotropicFiltering", &Q::SetAnisotropicFiltering)
        .Static("SetLightBeamEnable", &Q::SetLightBeamEnable)
        .Static("SetFSR", &Q::SetFSR)
        .Static("SetRenderScale", &Q::SetRenderScale);
}

}  // namespace YarvGame::Device
