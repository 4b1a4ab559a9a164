/*
 * Measures the frame rate from unscaled frame times and turns memory counters, battery readings
 * and render settings into the figures that scripts read. The profiler's own fields are static, so
 * the one shared object mainly gives the per-frame OnUpdate something to run on. Battery figures
 * come in two steps: CalculatePower asks Power for the current, which on first use also reads
 * voltage and capacity, and the getters then only round or combine what is stored. OpenProfile and
 * UpdateMsaaCount work the other way and change engine state.
 */
#include "platform/profiler/DMProfiler.h"

#include <cmath>
#include <limits>

#include "assets/resource/LocalResources.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "platform/device/DeviceTool.h"

namespace YarvGame::Device {

namespace {

constexpr const char* kBatteryService = "batterymanager";
constexpr const char* kBatteryChanged = "android.intent.action.BATTERY_CHANGED";
constexpr const char* kDebugTemplate = "Debug";
constexpr float kMicroThreshold = 10000;

// The full charge from a charge counter at a percentage. A percentage of 0 (or a counter that makes the
// quotient too large) has no capacity an int can hold: 0 instead of an undefined conversion.
int32_t FullCharge(float chargeCounterMA, int percent) {
    // A counter of 2400 mAh at 60 percent gives 2400 / 0.6, so 4000. The division is done in
    // floating point, where a percentage of 0 yields infinity or NaN for the test below to catch.
    const double full = static_cast<double>(chargeCounterMA) / (percent / 100.0);
    // The bounds lie one beyond the int range because the cast drops the fraction: 2147483647.5
    // still fits, 2147483648 does not.
    if (!std::isfinite(full) || full >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0 ||
        full <= static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0)
        return 0;
    return static_cast<int32_t>(full);
}

}  // namespace

float Power::ToMA(float value) {
    // Devices report µA with either sign; comparing the magnitude keeps a negative µA reading from being taken
    // as a thousand times the real draw.
    return std::fabs(value) < kMicroThreshold ? value : value / 1000.0f;
}

void Power::EnsureSetUp() {
    if (setUp_) return;
    // Marked before the work, so a missing service or broadcast is not looked up again until
    // Reset; whatever could not be read keeps its 0.
    setUp_ = true;
    PARAM_BATTERY = {kCurrentNow};
    (void)engine::android::Activity::CurrentActivityHandle();
    manager = engine::android::SystemService::Get(kBatteryService);
    if (manager) {
        // The counter goes through ToMA first, so 3000000 µAh and 3000 mAh, each at 75 percent,
        // both give a capacity of 4000.
        const float counter = ToMA(static_cast<float>(manager->GetIntProperty(kChargeCounter)));
        capacity = FullCharge(counter, manager->GetIntProperty(kCapacityPercent));
    }
    // The extra is in millivolts: 3850 becomes 3.85 V, and a broadcast without it gives 0.
    if (auto intent = engine::android::StickyBroadcasts::RegisterReceiver(kBatteryChanged))
        voltage = static_cast<float>(intent->GetIntExtra("voltage", 0)) / 1000.0f;
}

float Power::electricity() {
    EnsureSetUp();
    if (!manager) return 0;
    return ToMA(static_cast<float>(manager->GetIntProperty(PARAM_BATTERY.front())));
}

void Power::Reset() {
    voltage = 0;
    capacity = 0;
    manager.reset();
    PARAM_BATTERY = {kCurrentNow};
    setUp_ = false;
}

std::shared_ptr<DMProfiler> DMProfiler::Shared() {
    if (!instance_) instance_ = std::make_shared<DMProfiler>();
    return instance_;
}

void DMProfiler::OnUpdate() {
    const float frame = engine::Time::unscaledDeltaTime();
    // A frame longer than the whole interval is reported directly, 2 s as 0.5 frames per second;
    // the running count and time stay as they were and go on with the next shorter frame.
    if (frame > RefreshInterval) {
        m_fCurFPS = 1.0f / frame;
        return;
    }
    ++m_nFrameCount;
    m_fDeltaTime += frame;
    if (m_fDeltaTime >= RefreshInterval) {
        m_fCurFPS = static_cast<float>(m_nFrameCount) / m_fDeltaTime;
        m_nFrameCount = 0;
        // Only one interval is taken off, so the surplus opens the next window: 30 frames reaching
        // 1.02 s give about 29.4 and leave 0.02 s.
        m_fDeltaTime -= RefreshInterval;
    }
}

float DMProfiler::TotalAllocMemory() { return MemoryHelper::TotalAllocMemory() / RATIO; }
float DMProfiler::TotalUsedMemory() { return MemoryHelper::TotalUsedMemory() / RATIO; }
float DMProfiler::MonoAllocMemory() { return MemoryHelper::MonoAllocMemory() / RATIO; }
float DMProfiler::MonoUsedMemory() { return MemoryHelper::MonoUsedMemory() / RATIO; }
float DMProfiler::RenderScale() { return engine::RenderPipelineAsset::Current().renderScale; }

void DMProfiler::OpenProfile(bool flag) {
    // Set before the template is looked up, so the flag changes even when the panel cannot be
    // made.
    enableOverFeature = flag;
    if (!debugInstance) {
        auto* prefab = LocalResources::Load<engine::SceneObject>(kDebugTemplate);
        if (!prefab) {
            engine::Log::Error("[DMProfiler] no built-in template \"Debug\"");
            return;
        }
        engine::SceneObject* panel = engine::Instantiate(prefab);
        engine::DontDestroyOnLoad(panel);
        debugInstance = panel;
    }
    debugInstance->SetActive(flag);
}

float DMProfiler::Voltage() { return Round2(Power::voltage); }
// The current is refreshed by CalculatePower, not by the getters, and keeps the device's sign;
// 4000 mAh at 500 mA makes RemainTime 8 hours.
float DMProfiler::Electricity() { return Round2(e); }
// Milliamperes times volts gives milliwatts: 500 mA at 4 V comes out as 2000.
float DMProfiler::Wattage() { return Round2(static_cast<double>(e) * Power::voltage); }
// A current of 0 gives the division's infinity (or NaN for an empty battery too); callers show what comes.
float DMProfiler::RemainTime() { return Round2(static_cast<double>(Power::capacity) / e); }

// The pointer leads into cameraProfileDatas itself, so writes through it land there. It must not
// be kept, since replacing the list from a script or in Reset leaves it dangling.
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
    // Only the ends are limited, 16 to 8 and 0 to 1; a value in between passes unchanged, so
    // callers hand in a real sample count, as QualitySwitches::SetMSAA does.
    if (msaaCount > 8) msaaCount = 8;
    if (msaaCount < 2) msaaCount = 1;
    engine::RenderPipelineAsset& asset = engine::RenderPipelineAsset::Current();
    if (asset.msaaSampleCount != msaaCount) {
        asset.msaaSampleCount = msaaCount;
        CleanTAA();
    }
    int32_t engineSamples = engine::QualitySettings::antiAliasing();
    // An engine value of 0 means off, which equals one sample; without this step a request for 1
    // would rewrite a setting that already holds.
    if (engineSamples <= 0) engineSamples = 1;
    if (engineSamples != msaaCount) engine::QualitySettings::SetAntiAliasing(msaaCount);
}

void DMProfiler::CleanTAA() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    auto* settings = camera->sceneObject()->GetComponent<engine::CameraRenderSettings>();
    // Outside temporal mode there is no history to clear. The renderer is found through the
    // camera's own index, because the history belongs to that renderer.
    if (!settings || settings->antialiasing != engine::AntialiasingMode::Temporal) return;
    if (auto* data = engine::RenderPipelineAsset::Current().GetRenderer(settings->rendererIndex))
        data->renderer().ClearTemporalAntiAliasingHistory();
}

void DMProfiler::Reset() {
    enableOverFeature = false;
    checkViewType = 0;
    cameraProfileDatas = {CameraProfileData{}};
    visibleLightNum = 0;
    m_nFrameCount = 0;
    m_fDeltaTime = 0;
    m_fCurFPS = 0;
    RefreshInterval = 1;
    debugInstance = nullptr;
    e = 0;
    instance_.reset();
    Power::Reset();
}

YARV_LUA_PUBLISH(DMProfiler) {
    engine::LuaClass<CameraProfileData>("CameraProfileData")
        .Field("cameraType", &CameraProfileData::cameraType)
        .Field("fragmentsCount", &CameraProfileData::fragmentsCount)
        .Field("unUseFragmentCount", &CameraProfileData::unUseFragmentCount)
        .Field("unUseLightRatio", &CameraProfileData::unUseLightRatio)
        .Field("urpLightRatio", &CameraProfileData::urpLightRatio);
    // cameraProfileDatas is handed out as a copy, so a script that edits the list has to assign it
    // back for the change to count.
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
        .StaticProperty("Instance", &DMProfiler::Instance)
        .StaticProperty("FPS", &DMProfiler::FPS)
        .StaticProperty("TotalAllocMemory", &DMProfiler::TotalAllocMemory)
        .StaticProperty("TotalUsedMemory", &DMProfiler::TotalUsedMemory)
        .StaticProperty("MonoAllocMemory", &DMProfiler::MonoAllocMemory)
        .StaticProperty("MonoUsedMemory", &DMProfiler::MonoUsedMemory)
        .StaticProperty("RenderScale", &DMProfiler::RenderScale)
        .Static("OpenProfile", &DMProfiler::OpenProfile)
        .Static("CheckViewToOverDrawType", &DMProfiler::CheckViewToOverDrawType)
        .Static("UpdateMsaaCount", &DMProfiler::UpdateMsaaCount)
        .StaticProperty("Capacity", &DMProfiler::Capacity)
        .StaticProperty("Voltage", &DMProfiler::Voltage)
        .StaticProperty("Electricity", &DMProfiler::Electricity)
        .StaticProperty("Wattage", &DMProfiler::Wattage)
        .StaticProperty("RemainTime", &DMProfiler::RemainTime);
}

}  // namespace YarvGame::Device
