/*
 * Builds six draw passes once and chooses among them for each camera. Create fixes each pass's
 * event, shader tags, queue and layer mask; AddRenderPasses updates the detail keyword when the
 * device level has changed, then enqueues the opaque pass, optionally the fog pass, and either one
 * transparent pass or the three passes around the darkening. The choice depends on the static
 * renderTime, shared by all features, and on this feature's own m_renderType.
 */
#include "render/features/CustomRenderFeature.h"

#include <algorithm>

#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/VolumetricFog.h"
#include "platform/device/DeviceTool.h"
#include "render/passes/RenderQueueType.h"

namespace YarvGame::Rendering {

void CustomRenderFeature::Create() {
    _LowDetail = engine::GlobalKeyword::Create("_LOW_DETAIL");
    const int32_t customMask = m_customDrawLayerMask;
    // A layer the project lacks simply adds no bit.
    const int32_t effectSkill = engine::LayerMask::GetMask({"EffectSkill"});
    const int32_t afterDarkLayers = engine::LayerMask::GetMask({"EffectSkill", "Character"});
    // Create fills this list before the pass below is built from it. With no custom tags set,
    // RemoveLightMode logs an error and the list is empty.
    m_beforeDarkShaderTags = RemoveLightMode(m_customDrawLightModeTags, {"Character"});

    m_drawOpaquePass = std::make_unique<CustomRenderBasePass>(
        "Custom Opaque Render Pass", 251, m_customDrawLightModeTags, kRenderQueueOpaque, customMask);
    m_drawTransparentPass = std::make_unique<CustomRenderBasePass>(
        "Custom Transparent Render Pass", 500, m_customDrawLightModeTags, kRenderQueueTransparent, customMask);
    // Skill effects are masked out here because the after-darken pass draws that layer. If the
    // layer were bit 8, a custom mask of -1 would keep every bit except 8.
    m_drawBeforeDarkenTransparentPass =
        std::make_unique<CustomRenderBasePass>("Custom Transparent Render Pass", 500, m_beforeDarkShaderTags,
                                               kRenderQueueTransparent, customMask & ~effectSkill);
    m_drawVolumetricFogPass = std::make_unique<CustomRenderBasePass>(
        "Custom Volumetric Fog Render Pass", 449, std::vector<std::string>{"SceneFog"}, kRenderQueueTransparent, -1);
    m_drawDarkBackgroundPass = std::make_unique<CustomRenderBasePass>(
        "Custom Dark Background Render Pass", 501, std::vector<std::string>{"Darken"}, kRenderQueueTransparent, -1);
    // The events 500, 501 and 503 give the order: ordinary transparents, then the dark background,
    // then what must stay bright.
    m_drawAfterDarkenTransparentPass =
        std::make_unique<CustomRenderBasePass>("Custom After Darken Transparent Render Pass", 503,
                                               m_afterDarkShaderTags, kRenderQueueTransparent, afterDarkLayers);
}

void CustomRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
    if (!m_drawOpaquePass) return;  // not created
    const int32_t level = YarvGame::Device::DeviceTool::globalMaximumLOD;
    // The keyword is touched only on a change, and follows its direction from the last applied
    // level: 300 to 200 enables it, 200 back to 300 disables it.
    if (level != globalMaximumLOD) {
        if (level < globalMaximumLOD)
            engine::ShaderGlobals::EnableKeyword(*_LowDetail);
        else
            engine::ShaderGlobals::DisableKeyword(*_LowDetail);
        globalMaximumLOD = level;
    }
    renderer.EnqueuePass(m_drawOpaquePass.get());
    if (engine::VolumetricFog::SwitchFlag() == -1) {
        m_drawVolumetricFogPass->ConfigureInput(engine::ScriptableRenderPassInput::Depth);
        renderer.EnqueuePass(m_drawVolumetricFogPass.get());
    }
    // Both conditions are needed: renderTime reaches every feature at once, and the type test
    // keeps Simple and UI renderers on their single transparent pass.
    if (renderTime == CustomRenderTime::Last && m_renderType == CustomRenderType::Scene) {
        renderer.EnqueuePass(m_drawBeforeDarkenTransparentPass.get());
        renderer.EnqueuePass(m_drawDarkBackgroundPass.get());
        renderer.EnqueuePass(m_drawAfterDarkenTransparentPass.get());
    } else {
        renderer.EnqueuePass(m_drawTransparentPass.get());
    }
}

// Order and duplicates of the kept tags are preserved: {"A", "Character", "B"} without
// {"Character"} gives {"A", "B"}.
std::vector<std::string> CustomRenderFeature::RemoveLightMode(const std::vector<std::string>& lightModeTags,
                                                              const std::vector<std::string>& removeTags) {
    if (lightModeTags.empty()) {
        engine::Log::Error("【CustomRenderFeature】lightModeTags传入为null");
        return {};
    }
    if (removeTags.empty()) {
        engine::Log::Error("【CustomRenderFeature】removeTags传入为null");
        return {};
    }
    std::vector<std::string> kept;
    for (const std::string& tag : lightModeTags)
        if (std::find(removeTags.begin(), removeTags.end(), tag) == removeTags.end()) kept.push_back(tag);
    return kept;
}

}  // namespace YarvGame::Rendering
