#pragma once
// Full-screen effect materials over what the scene drew: timeline clips and scripts list a material while
// its sweep or decal should show, and the feature draws every listed one once per camera. The list is
// process-wide and shared by every renderer, so a material shows on all scene cameras at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/render/RenderPipeline.h"

namespace YarvGame::Rendering {

struct ScanSettings {
    std::vector<engine::Handle<engine::Material>> materials;
};

class ScanPass : public engine::ScriptableRenderPass {
public:
    // Holds the list itself, not a copy, so that materials added later are drawn without a new pass.
    ScanPass(std::vector<engine::Handle<engine::Material>>& materials, std::string profilerTag);

    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    void FrameCleanup(engine::CommandBuffer* cmd) override {}

    std::vector<engine::Handle<engine::Material>>& materials;
    std::string m_ProfilerTag;
};

class ScreenSpaceDecalFeature : public engine::ScriptableRendererFeature {
public:
    static ScanSettings& settings();

    // Listed once however often it is added, so one removal takes it out even when two clips added it.
    static void AddMaterial(engine::Material* material);
    static void RemoveMaterial(engine::Material* material);

    void Create() override;
    // Nothing at the low effect level or with an empty list; after the dark background while the camera
    // module darkens the scene, so that the decals are not dimmed with it.
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    std::unique_ptr<ScanPass> scanPass;
};

}  // namespace YarvGame::Rendering
