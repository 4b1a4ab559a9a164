#include "engine/render/RenderPipeline.h"

#include "engine/core/World.h"

namespace engine {

RenderPipelineAsset& RenderPipelineAsset::Current() {
    static RenderPipelineAsset asset;
    static bool registered = [] {
        World::RegisterReset("engine::RenderPipelineAsset", [] { asset = RenderPipelineAsset{}; });
        return true;
    }();
    (void)registered;
    return asset;
}

}  // namespace engine
