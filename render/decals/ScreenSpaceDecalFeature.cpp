/*
 * Keeps one shared list of materials and draws each live one over the full screen in a single
 * pass. AddMaterial and RemoveMaterial edit the list, Create hands the pass a reference to it, and
 * AddRenderPasses decides for each camera whether and when the pass runs. The pass reads the list
 * only in Execute, so changes made after queueing still count.
 */
#include "render/decals/ScreenSpaceDecalFeature.h"

#include <algorithm>

#include <glm/mat4x4.hpp>

#include "effects/level/EffectLevelCtrl.h"
#include "engine/render/CommandBuffer.h"
#include "engine/core/World.h"
#include "engine/render/CoreUtils.h"
#include "render/features/CustomRenderFeature.h"

namespace YarvGame::Rendering {

namespace {
constexpr int32_t kDecalEvent = 450;
constexpr int32_t kDecalEventAfterDarken = 502;
}  // namespace

ScanPass::ScanPass(std::vector<engine::Handle<engine::Material>>& materials, std::string profilerTag)
    : materials(materials), m_ProfilerTag(std::move(profilerTag)) {
    profilingSampler = engine::ProfilingSampler(m_ProfilerTag);
}

void ScanPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(m_ProfilerTag);
    {
        // The inner block ends the profiling scope before the buffer is executed, so that its
        // closing marker is recorded too.
        engine::ProfilingScope scope(cmd, profilingSampler);
        for (const auto& material : materials)
            // A material destroyed while listed is skipped until its clip takes it out.
            if (const engine::Material* m = material.Get())
                cmd->DrawMesh(engine::RenderingUtils::fullscreenMesh(), glm::mat4(1.0f), m, 0, -1);
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

ScanSettings& ScreenSpaceDecalFeature::settings() {
    static ScanSettings shared;
    // Tests rebuild the world between cases; the list goes with it, as a process restart would.
    static const bool registered = [] {
        // Empties the vector in place, because existing passes hold a reference to it.
        engine::World::RegisterReset("YarvGame::Rendering::ScreenSpaceDecalFeature", [] { shared.materials.clear(); });
        return true;
    }();
    (void)registered;
    return shared;
}

void ScreenSpaceDecalFeature::AddMaterial(engine::Material* material) {
    // A missing material would only fail its draw every frame.
    if (!material) return;
    auto& list = settings().materials;
    if (std::find(list.begin(), list.end(), material) == list.end()) list.emplace_back(material);
}

void ScreenSpaceDecalFeature::RemoveMaterial(engine::Material* material) {
    auto& list = settings().materials;
    if (list.empty()) return;
    auto it = std::find(list.begin(), list.end(), material);
    if (it != list.end()) list.erase(it);
}

void ScreenSpaceDecalFeature::Create() { scanPass = std::make_unique<ScanPass>(settings().materials, name); }

void ScreenSpaceDecalFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                              engine::RenderingData& renderingData) {
    if (EffectLevelCtrl::isLowEffectLevel()) return;
    // Counts entries, not live materials: a list of destroyed ones still queues the pass, which
    // then draws nothing.
    if (settings().materials.empty() || !scanPass) return;
    // Chosen anew at each queueing, since renderTime can change between frames: 502 when it is
    // Last, otherwise 450.
    scanPass->renderPassEvent =
        CustomRenderFeature::renderTime == CustomRenderTime::Last ? kDecalEventAfterDarken : kDecalEvent;
    renderer.EnqueuePass(scanPass.get());
}

}  // namespace YarvGame::Rendering
