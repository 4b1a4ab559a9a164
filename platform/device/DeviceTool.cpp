#include "platform/device/DeviceTool.h"

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/resource/AssetBundleExtManager.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaClass.h"
#include "host/frame/AppFacade.h"

namespace YarvGame::Device {

float MemoryHelper::TotalAllocMemory() { return static_cast<float>(engine::SceneManager::Get().reservedMemory); }

float MemoryHelper::GetDeviceMemory() {
    // 64-bit bytes to MB before the float: a device above 2 GB does not wrap.
    return static_cast<float>(engine::SceneManager::Get().deviceMemory / 1048576ull);
}

bool DeviceTool::IsLowAndroidLevel() {
    if (!androidSdkLevel) return false;
    int32_t level = androidSdkLevel();
    engine::Log::Info("[DeviceTool]android version:" + std::to_string(level));
    return level == 19;
}

const char* DeviceTool::LevelName(DeviceLevel level) {
    switch (level) {
        case DeviceLevel::Low: return "Low";
        case DeviceLevel::Medium: return "Medium";
        case DeviceLevel::High: return "High";
        case DeviceLevel::Very_High: return "Very_High";
    }
    return "Low";
}

int32_t DeviceTool::MemoryLevel() {
    DeviceLevel level = DeviceLevel::Low;
    float memory = MemoryHelper::GetDeviceMemory();
    if (!isLowMemoryLevel && !IsLowAndroidLevel() && !Is32Bit()) {
        for (int i = static_cast<int>(MemoryThreshold.size()) - 1; i >= 0; --i) {
            if (memory >= static_cast<float>(MemoryThreshold[static_cast<size_t>(i)])) {
                level = static_cast<DeviceLevel>(i);
                break;
            }
        }
    }
    engine::Log::Info(std::string("[DeviceTool]DeviceLevel:") + LevelName(level) +
                      ", memory:" + std::to_string(static_cast<int64_t>(memory)));
    curLowMemoryLevel = LevelName(level);
    return static_cast<int32_t>(level);
}

void DeviceTool::SetLowMemoryLevel(bool on) {
    if (on == isLowMemoryLevel) return;
    isLowMemoryLevel = on;
    if (auto* ext =
            LuaFramework::AppFacade::Instance().GetManager<AssetBundleExtManager>(AssetBundleExtManager::ManagerName))
        ext->SetLowDelayRemove(on);
    DeviceRating::UpdateMemory();
}

void DeviceTool::Reset() {
    luaMemory = 0;
    baseResolution = {1920.0f, 1080.0f};
    _scaledWidth = 0;
    _scaledHeight = 0;
    DialogRTScale = 1;
    isLowMemoryLevel = false;
    curLowMemoryLevel.reset();
    MemoryThreshold = {0, 5120, 6144, 7168};
    gpuLevel = DeviceLevel::High;
    m_eAALevel = AntiAliasingLevel::Low;
    globalMaximumLOD = 300;
    UseCharacterShadow = true;
    ShadowFlag = kSwitchByVolume;
    CharacterShadowMapSize = 1024;
    lua_enableMainShadow = true;
    VolumetricLightingFlag = kSwitchByVolume;
    SSAOFlag = kSwitchByVolume;
    DOFFlag = kSwitchByVolume;
    OnLightBeamEnabled.RemoveAllListeners();
}

void DeviceRating::UpdateMemory() {
    CacheAllAssetsForResident = true;
    EnableDelayRemove = true;
    bool always = false;
    switch (static_cast<DeviceLevel>(DeviceTool::MemoryLevel())) {
        case DeviceLevel::Medium: EnableDelayRemove = false; break;
        case DeviceLevel::Low:
            CacheAllAssetsForResident = false;
            EnableDelayRemove = false;
            always = true;
            break;
        default: break;
    }
    if (sceneGCAlways) sceneGCAlways(always);
}

void DeviceRating::Reset() {
    DelayRemoveTime = 15;
    CacheAllAssetsForResident = true;
    EnableDelayRemove = true;
}

void InstallDevice() {
    AssetBundleExtManager::memoryLevel.Fill([] { return DeviceTool::MemoryLevel(); });
    ZQAssetBundleLocator::UsingDelayRemoveTime.Fill([] { return DeviceRating::EnableDelayRemove; });
    ZQAssetBundleLocator::CacheAllAssetsForResidentQuery.Fill([] { return DeviceRating::CacheAllAssetsForResident; });
}

YARV_LUA_PUBLISH(DeviceMemoryGrade) {
    engine::LuaClass<DeviceTool>("DeviceTool")
        .StaticProperty("MemoryLevel", &DeviceTool::MemoryLevel)
        .StaticProperty("DeviceMemory", &DeviceTool::DeviceMemory)
        .Static("SetLowMemoryLevel", &DeviceTool::SetLowMemoryLevel);
    engine::LuaClass<DeviceRating>("DeviceRating")
        .Static("UpdateMemory", &DeviceRating::UpdateMemory)
        .StaticProperty("UsingDelayRemoveTime", &DeviceRating::UsingDelayRemoveTime);
    engine::LuaClass<MemoryHelper>("MemoryHelper")
        .StaticProperty("TotalAllocMemory", &MemoryHelper::TotalAllocMemory)
        .StaticProperty("GetDeviceMemory", &MemoryHelper::GetDeviceMemory);
}

}  // namespace YarvGame::Device
