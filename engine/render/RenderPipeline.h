#pragma once
// The render pipeline asset in use, as data: the render scale the frame is drawn at (relative to the screen)
// and the GPU family the pipeline tunes its passes for. Nothing is drawn. Main thread only.

#include <cstdint>

namespace engine {

enum class GpuType : int32_t { Mali = 0, Adreno = 1, Other = 2 };

class RenderPipelineAsset {
public:
    float renderScale = 1.0f;
    GpuType gpuType = GpuType::Other;

    // The pipeline's asset; World::Reset puts it back to its defaults.
    static RenderPipelineAsset& Current();
};

}  // namespace engine
