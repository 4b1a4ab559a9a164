#include "engine/render/SystemInfo.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/core/World.h"

namespace engine {

namespace {

constexpr size_t kFormats = 8;

struct Device {
    bool compute = true;
    bool reversedZ = false;
    std::array<bool, kFormats> renderTexture{};
    std::array<bool, kFormats> randomWrite{};
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    std::unique_ptr<Shader> ssao;
    bool ssaoRemoved = false;
    std::unique_ptr<ComputeShader> sspr;
    bool ssprRemoved = false;

    Device() {
        renderTexture.fill(true);
        randomWrite.fill(true);
    }
};

Device& TheDevice() {
    static Device device;
    static bool registered = [] {
        World::RegisterReset("engine::SystemInfo", [] { SystemInfo::Reset(); });
        return true;
    }();
    (void)registered;
    return device;
}

size_t Index(GraphicsFormat format) { return std::min(static_cast<size_t>(format), kFormats - 1); }

std::unique_ptr<Shader> MakeAmbientOcclusionShader() {
    // Occlusion, horizontal blur, vertical blur, final blur, composite after opaques.
    auto shader = Shader::Create(BuiltinShaders::kScreenSpaceAmbientOcclusion, {"", "", "", "", ""});
    shader->AddVector("_SSAOParams")
        .AddVector("_ProjectionParams2")
        .AddMatrix("_CameraViewProjections")
        .AddVector("_CameraViewTopLeftCorner")
        .AddVector("_CameraViewXExtent")
        .AddVector("_CameraViewYExtent")
        .AddVector("_CameraViewZExtent")
        .AddVector("_SourceSize")
        .AddVector("_ScaleBiasRt")
        .AddTexture("_BaseMap");
    return shader;
}

}  // namespace

bool SystemInfo::supportsComputeShaders() { return TheDevice().compute; }
void SystemInfo::SetSupportsComputeShaders(bool supported) { TheDevice().compute = supported; }
bool SystemInfo::SupportsRenderTextureFormat(GraphicsFormat format) {
    return format != GraphicsFormat::None && TheDevice().renderTexture[Index(format)];
}
bool SystemInfo::SupportsRandomWrite(GraphicsFormat format) {
    return format != GraphicsFormat::None && TheDevice().randomWrite[Index(format)];
}
void SystemInfo::SetFormatSupport(GraphicsFormat format, bool renderTexture, bool randomWrite) {
    TheDevice().renderTexture[Index(format)] = renderTexture;
    TheDevice().randomWrite[Index(format)] = randomWrite;
}
bool SystemInfo::usesReversedZBuffer() { return TheDevice().reversedZ; }
void SystemInfo::SetUsesReversedZBuffer(bool reversed) { TheDevice().reversedZ = reversed; }
void SystemInfo::Reset() {
    Device& d = TheDevice();
    d.compute = true;
    d.reversedZ = false;
    d.renderTexture.fill(true);
    d.randomWrite.fill(true);
    d.widthScale = d.heightScale = 1.0f;
    d.ssao.reset();
    d.ssaoRemoved = false;
    d.sspr.reset();
    d.ssprRemoved = false;
    TemporalAntiAliasing::Reset();
}

float ScalableBufferManager::widthScaleFactor() { return TheDevice().widthScale; }
float ScalableBufferManager::heightScaleFactor() { return TheDevice().heightScale; }
void ScalableBufferManager::ResizeBuffers(float widthScale, float heightScale) {
    // A factor of zero or less would size textures to nothing: full size instead.
    auto clamp = [](float v) { return v > 0.0f ? std::min(v, 1.0f) : 1.0f; };
    TheDevice().widthScale = clamp(widthScale);
    TheDevice().heightScale = clamp(heightScale);
}

const Shader* BuiltinShaders::Find(std::string_view name) {
    Device& d = TheDevice();
    if (name != kScreenSpaceAmbientOcclusion || d.ssaoRemoved) return nullptr;
    if (!d.ssao) d.ssao = MakeAmbientOcclusionShader();
    return d.ssao.get();
}

ComputeShader* BuiltinShaders::FindCompute(std::string_view name) {
    Device& d = TheDevice();
    if (name != kPlanarReflectionCompute || d.ssprRemoved) return nullptr;
    if (!d.sspr)
        d.sspr = std::make_unique<ComputeShader>(
            kPlanarReflectionCompute,
            std::vector<std::string>{"MobilePathSinglePassColorRTDirectResolve", "NonMobilePathClear",
                                     "NonMobilePathRenderHashRT", "NonMobilePathResolveColorRT", "FillHoles",
                                     "DualKawaseDownSample", "DualKawaseUpSample"});
    return d.sspr.get();
}

void BuiltinShaders::Remove(std::string_view name) {
    if (name == kScreenSpaceAmbientOcclusion) TheDevice().ssaoRemoved = true;
    if (name == kPlanarReflectionCompute) TheDevice().ssprRemoved = true;
}

}  // namespace engine
