/*
 * Sets up two passes that issue no draws; the clear needs no Execute because it is requested in
 * Configure, and it covers depth and stencil but leaves colour alone.
 */
#include "render/passes/UtilityPasses.h"

namespace YarvGame::Rendering {

ClearStencilPass::ClearStencilPass(int32_t renderPassEvent) {
    this->renderPassEvent = renderPassEvent;
    profilingSampler = engine::ProfilingSampler("ClearStencilPass");
}

void ClearStencilPass::Configure(engine::CommandBuffer&, const engine::RenderTextureDescriptor&) {
    ConfigureClear(engine::ClearFlag::DepthStencil, glm::vec4(0.0f));
}

EmptyPass::EmptyPass(int32_t renderPassEvent) {
    this->renderPassEvent = renderPassEvent;
    profilingSampler = engine::ProfilingSampler("EmptyPass");
}

}  // namespace YarvGame::Rendering
