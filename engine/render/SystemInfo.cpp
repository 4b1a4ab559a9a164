/*
 * Answers the passes' capability questions from one process-wide Device record, which holds
 * defaults until a setter changes them; no graphics API is queried here. TheDevice() creates the
 * record on first use and registers the world reset that restores it. The same record keeps the
 * dynamic-resolution factors and owns the built-in shaders, which are made when first looked up
 * and live until the reset. Removing a shader only hides its name until then.
 */
#include "engine/render/SystemInfo.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine {

namespace {

// Length of both per-format tables; Index must keep lookups below it.
constexpr size_t kFormats = 9;

struct Device {
    bool compute = true;
    bool asyncReadback = true;
    bool reversedZ = false;
    std::array<bool, kFormats> renderTexture{};
    std::array<bool, kFormats> randomWrite{};
    // Render-texture formats a device left out; every other one is supported.
    std::vector<RenderTextureFormat> textureFormatsMissing;
    int32_t shaderLevel = 50;
    int32_t renderTargets = 8;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    std::unique_ptr<Shader> ssao;
    bool ssaoRemoved = false;
    // Compute shaders made on first use; a name removed stays gone until the world resets.
    std::map<std::string, std::unique_ptr<ComputeShader>, std::less<>> computes;
    std::set<std::string, std::less<>> computesRemoved;

    // The braces on the two arrays start them all false, so support has to be switched on here.
    Device() {
        renderTexture.fill(true);
        randomWrite.fill(true);
    }
};

Device& TheDevice() {
    static Device device;
    // The flag exists for its initializer, which runs once, so the reset is registered a single
    // time however often the record is fetched.
    static bool registered = [] {
        World::RegisterReset("engine::SystemInfo", [] { SystemInfo::Reset(); });
        return true;
    }();
    (void)registered;
    return device;
}

// Values past the table share its last entry: 12 becomes min(12, 8) = 8, so changing support for
// one such format changes it for the others.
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
bool SystemInfo::supportsAsyncGPUReadback() { return TheDevice().asyncReadback; }
void SystemInfo::SetSupportsAsyncGPUReadback(bool supported) { TheDevice().asyncReadback = supported; }
// None is refused before the table is read, because it too maps to an entry that SetFormatSupport
// can write.
bool SystemInfo::SupportsRenderTextureFormat(GraphicsFormat format) {
    return format != GraphicsFormat::None && TheDevice().renderTexture[Index(format)];
}
bool SystemInfo::SupportsRandomWrite(GraphicsFormat format) {
    return format != GraphicsFormat::None && TheDevice().randomWrite[Index(format)];
}
// Replaces both answers at once; to change one, pass the current value of the other.
void SystemInfo::SetFormatSupport(GraphicsFormat format, bool renderTexture, bool randomWrite) {
    TheDevice().renderTexture[Index(format)] = renderTexture;
    TheDevice().randomWrite[Index(format)] = randomWrite;
}
bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
    const auto& missing = TheDevice().textureFormatsMissing;
    return std::find(missing.begin(), missing.end(), format) == missing.end();
}
void SystemInfo::SetRenderTextureFormatSupport(RenderTextureFormat format, bool supported) {
    auto& missing = TheDevice().textureFormatsMissing;
    // Erasing first serves both cases: a supported format needs nothing more, and an unsupported
    // one is listed once however often it is reported.
    missing.erase(std::remove(missing.begin(), missing.end(), format), missing.end());
    if (!supported) missing.push_back(format);
}
int32_t SystemInfo::graphicsShaderLevel() { return TheDevice().shaderLevel; }
void SystemInfo::SetGraphicsShaderLevel(int32_t level) { TheDevice().shaderLevel = level; }
int32_t SystemInfo::supportedRenderTargetCount() { return TheDevice().renderTargets; }
void SystemInfo::SetSupportedRenderTargetCount(int32_t count) { TheDevice().renderTargets = count; }
bool SystemInfo::usesReversedZBuffer() { return TheDevice().reversedZ; }
void SystemInfo::SetUsesReversedZBuffer(bool reversed) { TheDevice().reversedZ = reversed; }
// The defaults are written out a second time here, so a field added to Device needs a line as well
// or its value would survive a world reset. Dropping the shaders destroys them: pointers obtained
// from Find or FindCompute must not be kept across a reset.
void SystemInfo::Reset() {
    Device& d = TheDevice();
    d.compute = true;
    d.asyncReadback = true;
    d.reversedZ = false;
    d.renderTexture.fill(true);
    d.randomWrite.fill(true);
    d.textureFormatsMissing.clear();
    d.shaderLevel = 50;
    d.renderTargets = 8;
    d.widthScale = d.heightScale = 1.0f;
    d.ssao.reset();
    d.ssaoRemoved = false;
    d.computes.clear();
    d.computesRemoved.clear();
    // This state lives in its own static members, outside Device, so it needs a separate call.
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
    // The removed flag is tested before anything is made, so a removed shader is not built again.
    if (name != kScreenSpaceAmbientOcclusion || d.ssaoRemoved) return nullptr;
    if (!d.ssao) d.ssao = MakeAmbientOcclusionShader();
    return d.ssao.get();
}

ComputeShader* BuiltinShaders::FindCompute(std::string_view name) {
    // The names that can be found, each with its kernels. The transparent comparison lets a
    // string_view be looked up without building a string.
    static const std::map<std::string, std::vector<std::string>, std::less<>> kKernels{
        {kPlanarReflectionCompute,
         {"MobilePathSinglePassColorRTDirectResolve", "NonMobilePathClear", "NonMobilePathRenderHashRT",
          "NonMobilePathResolveColorRT", "FillHoles", "DualKawaseDownSample", "DualKawaseUpSample"}},
        {kOverdrawCompute, {"Overdraw"}},
    };
    Device& d = TheDevice();
    const auto kernels = kKernels.find(name);
    if (kernels == kKernels.end() || d.computesRemoved.count(name)) return nullptr;
    // The index operator adds an empty slot on first use, which the next line fills; later calls
    // return the same object, still owned by the record.
    auto& shader = d.computes[kernels->first];
    if (!shader) shader = std::make_unique<ComputeShader>(kernels->first, kernels->second);
    return shader.get();
}

// Only marks the name. A shader already made stays alive, so pointers handed out earlier remain
// valid until the reset while new lookups return null.
void BuiltinShaders::Remove(std::string_view name) {
    if (name == kScreenSpaceAmbientOcclusion)
        TheDevice().ssaoRemoved = true;
    else
        TheDevice().computesRemoved.emplace(name);
}

}  // namespace engine
