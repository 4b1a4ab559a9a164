#pragma once
// Passes that draw nothing: one that clears depth and stencil at its event, one that only holds a place.

#include <cstdint>

#include "engine/render/RenderPipeline.h"

namespace YarvGame::Rendering {

class ClearStencilPass : public engine::ScriptableRenderPass {
public:
    explicit ClearStencilPass(int32_t renderPassEvent);
    void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
    void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {}
};

class EmptyPass : public engine::ScriptableRenderPass {
public:
    explicit EmptyPass(int32_t renderPassEvent);
    void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {}
};

}  // namespace YarvGame::Rendering
