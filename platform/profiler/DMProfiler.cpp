#include "platform/profiler/DMProfiler.h"

#include "engine/render/RenderPipeline.h"
#include "engine/script/LuaClass.h"
#include "platform/device/DeviceTool.h"

namespace YarvGame::Device {

float DMProfiler::TotalAllocMemory() { return MemoryHelper::TotalAllocMemory() / RATIO; }
float DMProfiler::TotalUsedMemory() { return MemoryHelper::TotalUsedMemory() / RATIO; }
float DMProfiler::MonoAllocMemory() { return MemoryHelper::MonoAllocMemory() / RATIO; }
float DMProfiler::MonoUsedMemory() { return MemoryHelper::MonoUsedMemory() / RATIO; }
float DMProfiler::RenderScale() { return engine::RenderPipelineAsset::Current().renderScale; }

float DMProfiler::Voltage() { return Round2(Power::voltage); }
float DMProfiler::Electricity() { return Round2(e); }
float DMProfiler::Wattage() { return Round2(static_cast<double>(e) * Power::voltage); }
float DMProfiler::RemainTime() { return Round2(static_cast<double>(Power::capacity) / e); }

CameraProfileData* DMProfiler::GetFreeCameraProfileData(engine::CameraType type) {
    for (CameraProfileData& d : cameraProfileDatas)
        if (d.cameraType == type) return &d;
    return nullptr;
}

int32_t DMProfiler::CheckViewToOverDrawType() {
    if (checkViewType == 0) return 0;
    return checkViewType == 1 ? 1 : 256;
}

void DMProfiler::UpdateMsaaCount(int32_t msaaCount) {
    if (msaaCount > 8) msaaCount = 8;
    if (msaaCount < 2) msaaCount = 1;
    engine::RenderPipelineAsset& asset = engine::RenderPipelineAsset::Current();
    if (asset.msaaSampleCount != msaaCount) asset.msaaSampleCount = msaaCount;
}

void DMProfiler::Reset() {
    enableOverFeature = false;
    checkViewType = 0;
    cameraProfileDatas = {CameraProfileData{}};
    visibleLightNum = 0;
    m_fCurFPS = 0;
    RefreshInterval = 1;
    e = 0;
    Power::Reset();
}

YARV_LUA_PUBLISH(DMProfiler) {
    engine::LuaClass<CameraProfileData>("CameraProfileData")
        .Field("cameraType", &CameraProfileData::cameraType)
        .Field("fragmentsCount", &CameraProfileData::fragmentsCount)
        .Field("unUseFragmentCount", &CameraProfileData::unUseFragmentCount)
        .Field("unUseLightRatio", &CameraProfileData::unUseLightRatio)
        .Field("urpLightRatio", &CameraProfileData::urpLightRatio);
    engine::LuaClass<DMProfiler>("DMProfiler")
        .StaticProperty(
            "enableOverFeature", [] { return DMProfiler::enableOverFeature; },
            [](bool v) { DMProfiler::enableOverFeature = v; })
        .StaticProperty(
            "checkViewType", [] { return DMProfiler::checkViewType; }, [](int32_t v) { DMProfiler::checkViewType = v; })
        .StaticProperty(
            "cameraProfileDatas", [] { return DMProfiler::cameraProfileDatas; },
            [](std::vector<CameraProfileData> v) { DMProfiler::cameraProfileDatas = std::move(v); })
        .StaticProperty(
            "visibleLightNum", [] { return DMProfiler::visibleLightNum; },
            [](int32_t v) { DMProfiler::visibleLightNum = v; })
        .StaticProperty(
            "RefreshInterval", [] { return DMProfiler::RefreshInterval; },
            [](float v) { DMProfiler::RefreshInterval = v; })
        .StaticProperty("FPS", &DMProfiler::FPS)
        .StaticProperty("TotalAllocMemory", &DMProfiler::TotalAllocMemory)
        .StaticProperty("TotalUsedMemory", &DMProfiler::TotalUsedMemory)
        .StaticProperty("MonoAllocMemory", &DMProfiler::MonoAllocMemory)
        .StaticProperty("MonoUsedMemory", &DMProfiler::MonoUsedMemory)
        .StaticProperty("RenderScale", &DMProfiler::RenderScale)
        .Static("CheckViewToOverDrawType", &DMProfiler::CheckViewToOverDrawType)
        .Static("UpdateMsaaCount", &DMProfiler::UpdateMsaaCount)
        .Static("CalculatePower", &DMProfiler::CalculatePower)
        .StaticProperty("Capacity", &DMProfiler::Capacity)
        .StaticProperty("Voltage", &DMProfiler::Voltage)
        .StaticProperty("Electricity", &DMProfiler::Electricity)
        .StaticProperty("Wattage", &DMProfiler::Wattage)
        .StaticProperty("RemainTime", &DMProfiler::RemainTime);
}

}  // namespace YarvGame::Device
