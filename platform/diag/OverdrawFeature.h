#pragma once
// Overdraw measurement on game cameras, as a feature of the renderer. Per type in its mask it builds one
// pass: draw views paint overdraw over a black screen every frame; measuring passes count fragments (or
// light evaluations) into a float texture that a compute kernel sums into a buffer read back a few frames
// later. One measuring pass runs at a time, moving on once a second. Results go to the profiler's camera
// entries while the debug view drives the feature, else to the error log. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/render/Compute.h"
#include "engine/render/RenderPipeline.h"

namespace YarvGame::Device {

class OverdrawPass;

class OverdrawFeature : public engine::ScriptableRendererFeature {
public:
    enum class OverdrawType : int32_t {
        OverdrawDraw = 1,
        OverdrawCount = 2,
        PipelineUnuseLight = 4,
        PipelineLight = 8,
        CSUnuse = 16,
        CSLight = 32,
        ZBinUnuse = 64,
        ZBinLight = 128,
        PipelineUnuseLightView = 256,
    };
    static const char* TypeName(OverdrawType type);

    // Which objects a pass draws: layers, shader passes and the queue (opaque or transparent).
    struct FilterSetting {
        int32_t layerMask = -1;
        std::vector<std::string> passNames;
        int32_t renderQueueType = 0;
    };
    struct OverdrawSetting {
        std::shared_ptr<engine::Material> material;
        int32_t passEvent = 0;
        FilterSetting filterSetting;
        int32_t passIndex = 0;
    };

    OverdrawFeature();
    ~OverdrawFeature() override;

    // A mask of OverdrawType values.
    int32_t overdrawType = static_cast<int32_t>(OverdrawType::OverdrawDraw);
    // Run without the profiler's switch.
    bool enable = false;
    // The pass of overDrawPassList whose measuring runs now.
    int32_t index = 0;
    std::vector<std::unique_ptr<OverdrawPass>> overDrawPassList;
    float passedTime = 0;

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
    void Dispose() override { overDrawPassList.clear(); }

    static OverdrawSetting CreateAndInitializeOverdrawSetting(const std::string& shaderPath, int32_t passEvt,
                                                              int32_t layer, std::vector<std::string> passName,
                                                              int32_t queueType);
};

class OverdrawPass : public engine::ScriptableRenderPass {
public:
    static constexpr int32_t GroupDimensionX = 16;
    static constexpr int32_t GroupDimensionY = 8;
    static constexpr int32_t DataDimension = 128;
    static constexpr int32_t DataSize = 16384;

    OverdrawPass(OverdrawFeature::OverdrawSetting setting, std::string name, OverdrawFeature::OverdrawType overdrawType,
                 bool isDrawPass);
    ~OverdrawPass() override;

    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;

    bool isDrawPass() const { return m_isDrawPass; }
    OverdrawFeature::OverdrawType overdrawType() const { return m_overdrawType; }
    const std::string& name() const { return m_name; }
    const OverdrawFeature::OverdrawSetting& setting() const { return m_setting; }
    bool enableForwardPlus = false;
    // The buffer the next dispatch fills; none once a read-back took it over.
    const engine::ComputeBuffer* resultBuffer() const { return m_resultBuffer.get(); }

private:
    void ReleaseResultBuffer();

    OverdrawFeature::OverdrawSetting m_setting;
    bool m_isDrawPass = false;
    OverdrawFeature::OverdrawType m_overdrawType;
    std::shared_ptr<engine::Material> m_material;
    std::vector<engine::ShaderTagId> m_shaderTagIdList;
    int32_t m_rtId = -1;
    std::string m_name;
    engine::ComputeShader* m_computeShader = nullptr;
    int32_t m_kernelID = -1;
    // Owned here until a read-back takes it; each buffer is released exactly once.
    std::unique_ptr<engine::ComputeBuffer> m_resultBuffer;
    std::vector<int32_t> m_inputData;
    std::vector<int32_t> m_resultData;
    engine::RenderTextureDescriptor m_desc;
    bool m_warnedNoKernel = false;
};

}  // namespace YarvGame::Device
