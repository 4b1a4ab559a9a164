/*
 * Schedules the passes that draw the flat and the three-dimensional interface. Create builds the
 * passes with fixed event numbers, and AddRenderPasses then picks which of them to enqueue; the
 * flat feature also filters by camera type. The enqueued pointers are borrowed from the features,
 * which own the passes, so Create has to run before AddRenderPasses. The state shared with other
 * code is the static flip flag and the glitch counters of UIEffectPostManager, read anew at each
 * call.
 */
#include "render/ui/UIFeature.h"

#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/render/CoreUtils.h"

namespace YarvGame::Rendering {

UIFeature::UIFeature() {
    // The flip stays on only while a flipper of this world holds it.
    static bool registered = [] {
        engine::World::RegisterReset("YarvGame::Rendering::UIFeature", [] { UIFeature::enableFlip = false; });
        return true;
    }();
    (void)registered;
}

void UIFeature::GetMaterial() {
    // A material already in the handle is kept, so a second Create neither replaces the asset's
    // material nor makes another.
    if (flipMaterial) return;
    madeFlipMaterial_ = engine::CoreUtils::CreateEngineMaterial(kFlipShader);
    flipMaterial = engine::Handle<engine::Material>(madeFlipMaterial_.get());
}

void UIFeature::Create() {
    GetMaterial();
    // Events 581 to 584 carry the order flip, clear, draw, glitch. AddRenderPasses enqueues the
    // draw before the clear, so the order rests on these numbers.
    m_flipPass = std::make_unique<UIFlipPass>(581, flipMaterial.Get());
    m_clearStencilPass = std::make_unique<ClearStencilPass>(582);
    m_renderUIPass = std::make_unique<engine::RenderObjectsPass>(
        "Render UI Pass", 583, shaderTags, engine::RenderQueueType::Transparent, engine::LayerMask::GetMask({"UI"}));
    m_UIEffectPostPass = std::make_unique<UIEffectPostPass>(584, false);
    m_emptyPass = std::make_unique<EmptyPass>(engine::RenderPassEvent::AfterRendering);
}

void UIFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) {
    const engine::CameraType type = renderingData.cameraData.cameraType;
    if (!m_CameraType.Contains(type)) return;
    // The mirror is for the game camera alone; a scene view passes the mask above but is left
    // unflipped.
    if (type == engine::CameraType::Game && enableFlip) renderer.EnqueuePass(m_flipPass.get());
    renderer.EnqueuePass(m_renderUIPass.get());
    renderer.EnqueuePass(m_clearStencilPass.get());
    if (UIEffectPostManager::Instance().IsRequired(false)) renderer.EnqueuePass(m_UIEffectPostPass.get());
    renderer.EnqueuePass(m_emptyPass.get());
}

void UI3DFeature::Create() {
    m_render3DUIPass = std::make_unique<engine::RenderObjectsPass>("Render 3DUI Pass", 551, ui3dShaderTags,
                                                                   engine::RenderQueueType::Transparent,
                                                                   engine::LayerMask::GetMask({"3DUI"}));
    m_UIEffectPostPass = std::make_unique<UIEffectPostPass>(552, true);
}

void UI3DFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
    renderer.EnqueuePass(m_render3DUIPass.get());
    if (UIEffectPostManager::Instance().IsRequired(true)) renderer.EnqueuePass(m_UIEffectPostPass.get());
}

}  // namespace YarvGame::Rendering
