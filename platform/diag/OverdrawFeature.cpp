/*
 * Draws the scene again with replacement materials to show or measure how often pixels are shaded.
 * Create turns the bits of overdrawType into passes, and AddRenderPasses picks which of them a
 * game camera gets. A pass then goes through OnCameraSetup, which prepares target and result
 * buffer, Execute, which draws and, when measuring, dispatches the kernel and requests the
 * read-back, and OnCameraCleanup, which gives the texture back. OnReadback finishes the
 * measurement later from copied data, without touching the pass. The switch in DMProfiler decides
 * both who sets the mask and where a result goes.
 */
#include "platform/diag/OverdrawFeature.h"

#include <cfenv>
#include <cmath>
#include <utility>

#include "engine/assets/ShaderIds.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "engine/render/AsyncReadback.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/RenderContext.h"
#include "engine/render/SystemInfo.h"
#include "engine/time/Time.h"
#include "engine/ui/ShaderGlobals.h"
#include "platform/profiler/DMProfiler.h"
#include "render/passes/RenderQueueType.h"

namespace YarvGame::Device {

namespace {

using Type = OverdrawFeature::OverdrawType;

constexpr const char* kDrawShader = "Hidden/Overdraw/OverdrawDrawShader";
constexpr const char* kCountShader = "Hidden/Overdraw/OverdrawCountShader";
constexpr const char* kOverLightShader = "Hidden/Overdraw/OverdrawOverLightShader";
constexpr float kFragmentWeight = 0.0078125f;  // 1/128: the float texture's unit per fragment

const std::vector<std::string>& AllPasses() {
    static const std::vector<std::string> passes{"UniversalForward", "Character", "Scene", "SceneEffect"};
    return passes;
}
// Without SceneEffect, so objects drawn through that pass tag alone are not part of the light
// types.
const std::vector<std::string>& LightPasses() {
    static const std::vector<std::string> passes{"UniversalForward", "Character", "Scene"};
    return passes;
}

// Decides how Execute sets the _FORWARD_PLUS keyword: on for these four, off for the other
// measuring types.
bool IsForwardPlus(Type type) {
    return type == Type::CSUnuse || type == Type::CSLight || type == Type::ZBinUnuse || type == Type::ZBinLight;
}

// To 3 decimal places, halves to even, as the results have always been shown.
float Round3(double value) { return static_cast<float>(std::nearbyint(value * 1000.0) / 1000.0); }

// What a completed read-back needs, copied, so that it may arrive after the pass or the feature is gone.
struct ReadbackContext {
    Type type;
    std::string materialName;
    int64_t pixels;
    engine::CameraType cameraType;
    std::shared_ptr<engine::ComputeBuffer> buffer;
};

// Adds up the kernel's partial counts and turns them into an average per pixel: 5184000 fragments
// on 1920 x 1080 = 2073600 pixels give a ratio of 2.5. The profiler switch is read when the data
// arrives, not when it was requested, so it is the later state that picks the destination.
void OnReadback(const ReadbackContext& c, const engine::AsyncGPUReadbackRequest& request) {
    if (!request.hasError()) {
        // Summed in 64 bits, since 16384 entries of 32 bits can together exceed the int32 range.
        int64_t count = 0;
        for (int32_t v : request.GetData<int32_t>()) count += v;
        const float ratio = c.pixels > 0 ? Round3(static_cast<double>(count) / static_cast<double>(c.pixels)) : 0.0f;
        if (DMProfiler::enableOverFeature) {
            // Without an entry for the camera the result is dropped; only the two pipeline types
            // have fields to land in.
            if (CameraProfileData* entry = DMProfiler::GetFreeCameraProfileData(c.cameraType)) {
                if (c.type == Type::PipelineUnuseLight) {
                    entry->unUseFragmentCount = count;
                    entry->unUseLightRatio = ratio;
                } else if (c.type == Type::PipelineLight) {
                    entry->fragmentsCount = count;
                    entry->urpLightRatio = ratio;
                }
            }
        } else {
            engine::Log::Error(
                engine::Format("overType: {0}, Material name:{1}, Fragment count：{2} , Overdraw ratio:{3}",
                               OverdrawFeature::TypeName(c.type), c.materialName, count, ratio));
        }
    }
    // Outside the error test on purpose: the callback owns the buffer, so a failed request has to
    // release it too.
    c.buffer->Release();
}

}  // namespace

const char* OverdrawFeature::TypeName(OverdrawType type) {
    switch (type) {
        case Type::OverdrawDraw: return "OverdrawDraw";
        case Type::OverdrawCount: return "OverdrawCount";
        case Type::PipelineUnuseLight: return "PipelineUnuseLight";
        case Type::PipelineLight: return "PipelineLight";
        case Type::CSUnuse: return "CSUnuse";
        case Type::CSLight: return "CSLight";
        case Type::ZBinUnuse: return "ZBinUnuse";
        case Type::ZBinLight: return "ZBinLight";
        case Type::PipelineUnuseLightView: return "PipelineUnuseLightView";
    }
    return "";
}

// Defined out of line, where OverdrawPass is a complete type, because destroying the list of
// unique_ptr needs its destructor.
OverdrawFeature::OverdrawFeature() = default;
OverdrawFeature::~OverdrawFeature() = default;

// passIndex keeps its default of 0, so the shader's first pass is used. A layer of -1 sets all 32
// bits of the mask and excludes no layer.
OverdrawFeature::OverdrawSetting OverdrawFeature::CreateAndInitializeOverdrawSetting(const std::string& shaderPath,
                                                                                     int32_t passEvt, int32_t layer,
                                                                                     std::vector<std::string> passName,
                                                                                     int32_t queueType) {
    OverdrawSetting setting;
    setting.material = engine::CoreUtils::CreateEngineMaterial(shaderPath);
    setting.passEvent = passEvt;
    setting.filterSetting.layerMask = layer;
    setting.filterSetting.passNames = std::move(passName);
    setting.filterSetting.renderQueueType = queueType;
    return setting;
}

// Rebuilds the passes in the order of their bits: a mask of 13 = 1 + 4 + 8 gives OverdrawDraw at
// index 0, PipelineUnuseLight at 1 and PipelineLight at 2. Clearing destroys the old passes, to
// which AddRenderPasses hands out raw pointers, so a rebuild must come before a frame's passes are
// enqueued.
void OverdrawFeature::Create() {
    overDrawPassList.clear();
    index = 0;
    passedTime = 0;
    using Rendering::kRenderQueueOpaque;
    using Rendering::kRenderQueueTransparent;
    for (int32_t bit = 1; bit <= static_cast<int32_t>(Type::PipelineUnuseLightView); bit <<= 1) {
        if ((overdrawType & bit) == 0) continue;
        const Type type = static_cast<Type>(bit);
        switch (type) {
            case Type::OverdrawDraw:
                overDrawPassList.push_back(std::make_unique<OverdrawPass>(
                    CreateAndInitializeOverdrawSetting(kDrawShader, 501, -1, AllPasses(), kRenderQueueTransparent),
                    "OverdrawDrawPass", type, true));
                break;
            case Type::OverdrawCount:
                overDrawPassList.push_back(std::make_unique<OverdrawPass>(
                    CreateAndInitializeOverdrawSetting(kCountShader, 400, -1, AllPasses(), kRenderQueueOpaque),
                    "OverdrawCountPass", type, false));
                break;
            // The light types share one shader and are told apart by the _OverdrawCountType that
            // Execute sets. Only PipelineUnuseLightView is a draw pass; the others measure.
            default:
                overDrawPassList.push_back(std::make_unique<OverdrawPass>(
                    CreateAndInitializeOverdrawSetting(kOverLightShader, 401, -1, LightPasses(), kRenderQueueOpaque),
                    "OverdrawOverLightPass", type, type == Type::PipelineUnuseLightView));
                break;
        }
    }
}

void OverdrawFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) {
    if (renderingData.cameraData.cameraType != engine::CameraType::Game) return;
    // The light count is refreshed for game cameras even when no overdraw pass runs. The light
    // data's own list takes precedence over the culling results.
    if (const auto* lights = renderingData.lightData.visibleLights)
        DMProfiler::visibleLightNum = static_cast<int32_t>(lights->size());
    else if (renderingData.cullResults)
        DMProfiler::visibleLightNum = static_cast<int32_t>(renderingData.cullResults->visibleLights.size());
    else
        DMProfiler::visibleLightNum = 0;

    if (DMProfiler::enableOverFeature) {
        const int32_t view = DMProfiler::CheckViewToOverDrawType();
        if (view == 0) return;
        const int32_t mask =
            view | static_cast<int32_t>(Type::PipelineUnuseLight) | static_cast<int32_t>(Type::PipelineLight);
        // Rebuilt only on a change, because Create also resets index and the timer and would start
        // the rotation over each time. The mask stays in overdrawType after the switch goes off,
        // so a later run through enable uses it.
        if (mask != overdrawType) {
            overdrawType = mask;
            Create();
        }
    } else if (!enable) {
        return;
    }

    passedTime += engine::Time::unscaledDeltaTime();
    // The remainder above one second is dropped. The wrap tests with >=, so an empty list also
    // brings index back to 0.
    if (passedTime > 1.0f) {
        passedTime = 0;
        ++index;
        if (index >= static_cast<int32_t>(overDrawPassList.size())) index = 0;
    }
    // While index stands on a draw pass no measuring pass runs.
    for (size_t i = 0; i < overDrawPassList.size(); ++i) {
        // With mask 13 the draw pass is enqueued at all three index values, while the measuring
        // passes at 1 and 2 run only on their own turn.
        OverdrawPass* pass = overDrawPassList[i].get();
        if (pass->isDrawPass() || static_cast<int32_t>(i) == index) renderer.EnqueuePass(pass);
    }
}

OverdrawPass::OverdrawPass(OverdrawFeature::OverdrawSetting setting, std::string name,
                           OverdrawFeature::OverdrawType overdrawType, bool isDrawPass)
    : m_setting(std::move(setting)), m_isDrawPass(isDrawPass), m_overdrawType(overdrawType), m_name(std::move(name)) {
    // Built from m_name, because the parameter name was already moved from in the initialiser
    // list.
    profilingSampler = engine::ProfilingSampler(m_name);
    renderPassEvent = m_setting.passEvent;
}

OverdrawPass::~OverdrawPass() { ReleaseResultBuffer(); }

void OverdrawPass::ReleaseResultBuffer() {
    if (!m_resultBuffer) return;
    m_resultBuffer->Release();
    m_resultBuffer.reset();
}

void OverdrawPass::OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) {
    // Without a material m_material stays empty, and Execute then returns early as well.
    if (!m_setting.material) return;
    m_material = m_setting.material;
    renderPassEvent = m_setting.passEvent;
    m_shaderTagIdList.clear();
    for (const std::string& pass : m_setting.filterSetting.passNames) m_shaderTagIdList.emplace_back(pass);
    if (m_shaderTagIdList.empty()) m_shaderTagIdList.emplace_back("UniversalForward");
    m_computeShader = engine::BuiltinShaders::FindCompute(engine::BuiltinShaders::kOverdrawCompute);
    m_kernelID = m_computeShader ? m_computeShader->FindKernel("Overdraw") : -1;
    m_inputData.assign(DataSize, 0);
    m_resultData.assign(DataSize, 0);
    // A buffer a read-back took over is no longer here: only one never read is released now.
    ReleaseResultBuffer();
    // 16384 entries of 4 bytes, 64 KiB. Each set-up makes a new one, since the previous buffer may
    // still be waiting for its read-back.
    m_resultBuffer = std::make_unique<engine::ComputeBuffer>(DataSize, 4);
    enableForwardPlus = IsForwardPlus(m_overdrawType);

    if (m_isDrawPass) {
        ConfigureTarget(engine::RenderTargetIdentifier(std::string_view("_CameraColorAttachmentA")));
    } else {
        m_rtId = engine::ShaderIds::PropertyToID("_OverdrawCountRT");
        m_desc = engine::RenderTextureDescriptor{};
        m_desc.width = renderingData.cameraData.pixelWidth;
        m_desc.height = renderingData.cameraData.pixelHeight;
        m_desc.colorFormat = engine::GraphicsFormat::R32_SFloat;
        m_desc.depthBufferBits = 0;
        m_desc.enableRandomWrite = true;
        cmd.GetTemporaryRT(m_rtId, m_desc);
        ConfigureTarget(engine::RenderTargetIdentifier(m_rtId));
    }
    ConfigureClear(engine::ClearFlag::All, glm::vec4(0, 0, 0, 1));
}

void OverdrawPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    if (!m_material) return;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(m_name);
    {
        engine::ProfilingScope scope(cmd, profilingSampler);
        // Sends what the scope has recorded so far and then empties the buffer. DrawRenderers goes
        // to the context directly, so the commands recorded below must be sent after it, and
        // without Clear the first ones would run twice.
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();

        const bool transparent = m_setting.filterSetting.renderQueueType == Rendering::kRenderQueueTransparent;
        engine::DrawingSettings drawing = engine::CreateDrawingSettings(
            m_shaderTagIdList, renderingData,
            transparent ? engine::SortingCriteria::CommonTransparent : engine::SortingCriteria::CommonOpaque);
        drawing.overrideMaterial = m_material.get();
        drawing.overrideMaterialPassIndex = m_setting.passIndex;
        const engine::FilteringSettings filtering(engine::RenderQueueRange::all(), m_setting.filterSetting.layerMask);
        m_material->SetFloat("_IsDraw", m_isDrawPass ? 1.0f : 0.0f);
        // The type is passed as its bit value, for example 8 for PipelineLight.
        m_material->SetFloat("_OverdrawCountType", static_cast<float>(static_cast<int32_t>(m_overdrawType)));
        if (renderingData.cullResults) context.DrawRenderers(*renderingData.cullResults, drawing, filtering);

        if (!m_isDrawPass) {
            static const engine::GlobalKeyword forwardPlus = engine::GlobalKeyword::Create("_FORWARD_PLUS");
            cmd->SetGlobalFloat(engine::ShaderIds::PropertyToID("_OverdrawFragmentWeight"), kFragmentWeight);
            cmd->SetKeyword(forwardPlus, enableForwardPlus);
            if (m_computeShader && m_kernelID >= 0 && m_resultBuffer) {
                cmd->SetComputeTextureParam(m_computeShader, m_kernelID, engine::ShaderIds::PropertyToID("overdrawRT"),
                                            engine::RenderTargetIdentifier(m_rtId));
                m_computeShader->SetInt("BufferSizeX", DataDimension);
                // The buffer is new, so zeros go in first: an entry the kernel leaves alone then
                // adds nothing to the sum in OnReadback.
                m_resultBuffer->SetData(m_inputData.data(), 0, DataSize);
                cmd->SetComputeBufferParam(m_computeShader, m_kernelID, engine::ShaderIds::PropertyToID("outPut"),
                                           m_resultBuffer.get());
                // Rounded up so that the right and bottom edges are covered: 1000 x 500 gives
                // (1000 + 15) / 16 = 63 and (500 + 7) / 8 = 63 groups, where plain division would
                // give 62 and 62. A zero size still dispatches one group.
                const int32_t groupsX = (m_desc.width + GroupDimensionX - 1) / GroupDimensionX;
                const int32_t groupsY = (m_desc.height + GroupDimensionY - 1) / GroupDimensionY;
                cmd->DispatchCompute(m_computeShader, m_kernelID, std::max(groupsX, 1), std::max(groupsY, 1), 1);
            } else if (!m_warnedNoKernel) {
                m_warnedNoKernel = true;
                engine::Log::Error(
                    "[Overdraw] the compute shader \"OverdrawComputeShader\" or its kernel \"Overdraw\" "
                    "is missing: nothing is counted");
            }
        }
    }
    // The inner block has closed the profiling scope by now, so whatever its end records is still
    // part of this submission.
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);

    // Where nothing was dispatched there is nothing to read. The buffer then stays with the pass
    // until the next set-up or the destructor releases it.
    if (m_isDrawPass || !m_computeShader || m_kernelID < 0 || !m_resultBuffer) return;
    if (!engine::SystemInfo::supportsAsyncGPUReadback()) {
        engine::Log::Error("该平台不支持RequestAsyncReadback异步处理，切换到DirectX / Vulkan");
        return;
    }
    // The read-back owns the buffer from here, so that the next camera set-up does not release it too.
    ReadbackContext c{
        m_overdrawType, m_material->name(), static_cast<int64_t>(m_desc.width) * static_cast<int64_t>(m_desc.height),
        renderingData.cameraData.cameraType, std::shared_ptr<engine::ComputeBuffer>(m_resultBuffer.release())};
    // Taken before c is moved into the callback: the evaluation order of the arguments is not
    // fixed, so c.buffer could already be empty if it were read inside the call.
    const engine::ComputeBuffer* buffer = c.buffer.get();
    engine::AsyncGPUReadback::Request(
        buffer, [c = std::move(c)](const engine::AsyncGPUReadbackRequest& request) { OnReadback(c, request); });
}

void OverdrawPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    // m_rtId is -1 until a measuring set-up has requested the texture; a draw pass paints on the
    // camera's target and has none to give back.
    if (m_isDrawPass || m_rtId == -1 || !cmd) return;
    cmd->ReleaseTemporaryRT(m_rtId);
}

}  // namespace YarvGame::Device
