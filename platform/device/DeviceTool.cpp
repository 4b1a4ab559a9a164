/*
 * Grades the device, controls the screen resolution and publishes both to the Lua scripts.
 * MemoryLevel turns the device memory into a grade, and DeviceRating::UpdateMemory turns that
 * grade into caching and unloading switches. A requested resolution runs from ResolutionLevel
 * through FitToRaw and SetResolution to KeepResolution, which alone compares it with the applied
 * size and calls the screen. All state is static and shared by native code and scripts.
 * InstallDevice fills the slots through which the frame and asset code reach these functions.
 */
#include "platform/device/DeviceTool.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/resource/AssetBundleExtManager.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "engine/android/AndroidBridge.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Screen.h"
#include "host/frame/AppFacade.h"
#include "host/frame/FrameServices.h"
#include "platform/devicefacts/DeviceFacts.h"

namespace YarvGame::Device {

// These four pass on the scene manager's counters. A float holds whole numbers exactly only up to
// 16777216, so larger counts may come back slightly rounded.
float MemoryHelper::TotalAllocMemory() { return static_cast<float>(engine::SceneManager::Get().reservedMemory); }
float MemoryHelper::TotalUsedMemory() { return static_cast<float>(engine::SceneManager::Get().allocatedMemory); }
float MemoryHelper::MonoAllocMemory() { return static_cast<float>(engine::SceneManager::Get().managedHeapSize); }
float MemoryHelper::MonoUsedMemory() { return static_cast<float>(engine::SceneManager::Get().managedHeapUsed); }

float MemoryHelper::GetDeviceMemory() {
    // 64-bit bytes to MB before the float: a device above 2 GB does not wrap.
    return static_cast<float>(engine::SceneManager::Get().deviceMemory / 1048576ull);
}

namespace {

// The text ends up in curLowMemoryLevel, which scripts can read. A value outside the enumeration
// is named "Low".
const char* LevelName(DeviceLevel level) {
    switch (level) {
        case DeviceLevel::Low: return "Low";
        case DeviceLevel::Medium: return "Medium";
        case DeviceLevel::High: return "High";
        case DeviceLevel::Very_High: return "Very_High";
    }
    return "Low";
}

bool OnAndroid() { return engine::Platform::Info()->platformName == "Android"; }

// The request grown to the raw aspect ratio, or the raw size when the request is not smaller. Doubles: in
// single precision 720 x 2400 / 1080 comes out a hair above 1600 and rounds up to 1601.
std::optional<glm::ivec2> FitToRaw(int32_t width, int32_t height) {
    const engine::Resolution raw = DeviceTool::RawResolution();
    // Stops before the divisions below: a zero height on either side would give no usable ratio.
    // Callers get an empty result and leave the resolution as it is.
    if (width <= 0 || height <= 0 || raw.width <= 0 || raw.height <= 0) {
        engine::Log::Error(
            fmt::format("[DeviceTool]no resolution fits {}x{} to the raw {}x{}", width, height, raw.width, raw.height));
        return std::nullopt;
    }
    const double rw = raw.width;
    const double rh = raw.height;
    const double k = rw / rh;
    // Only one side grows, so the result covers the request. With a raw size of 2000x1000 (ratio
    // 2), 1280x720 is too narrow and becomes 1440x720, while 1600x600 is too wide and becomes
    // 1600x800.
    double tw = width;
    double th = height;
    if (tw / th < k)
        tw = k * th;
    else if (tw / th > k)
        th = tw / k;
    // Reaching the raw size on either side is enough to return it: on 2000x1000 a request of
    // 1920x1080 grows to 2160x1080 and yields 2000x1000. The result is therefore never larger than
    // the raw size.
    if (rw <= tw || rh <= th) return glm::ivec2(raw.width, raw.height);
    return glm::ivec2(static_cast<int32_t>(std::ceil(tw)), static_cast<int32_t>(std::ceil(th)));
}

}  // namespace

// True for API level 19 alone; 18 and 21 both give false. The platform test comes first, so the
// Android build version is not asked for elsewhere. A true result pins MemoryLevel to the lowest
// grade.
bool DeviceTool::IsLowAndroidLevel() {
    if (!OnAndroid()) return false;
    const int32_t level = engine::android::BuildVersion::SDK_INT();
    engine::Log::Info("[DeviceTool]android version:" + std::to_string(level));
    return level == 19;
}

// Only the two Windows names count as pc; every other platform name gives mobile.
PlatformLevel DeviceTool::platformLevel() {
    const std::string name = engine::Platform::PlatformName();
    return name == "WindowsEditor" || name == "WindowsPlayer" ? PlatformLevel::pc : PlatformLevel::mobile;
}

std::string DeviceTool::IP() { return Platform::DeviceFacts::IP(); }
std::string DeviceTool::DeviceModel() { return Platform::DeviceFacts::DeviceModel(); }
std::string DeviceTool::GPUName() { return Platform::DeviceFacts::GPUName(); }
float DeviceTool::BatteryLevel() { return Platform::DeviceFacts::BatteryLevel(); }

// On failure the exception's text is returned in place of the name, so a non-empty result does not
// prove that a name was found.
std::string DeviceTool::SocName() {
    try {
        return engine::android::JavaClass("android.os.Build").GetStaticString("HARDWARE");
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return e.what();
    }
}

// Matches in lower case, so "Mali-G78" and "MALI-G78" both give Mali; a name with neither word
// gives Other. The lambda takes unsigned char because std::tolower is undefined for negative char
// values.
void DeviceTool::SetGpuType() {
    std::string name = GPUName();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    engine::GpuType type = engine::GpuType::Other;
    if (name.find("mali") != std::string::npos)
        type = engine::GpuType::Mali;
    else if (name.find("adreno") != std::string::npos)
        type = engine::GpuType::Adreno;
    engine::RenderPipelineAsset::Current().gpuType = type;
}

engine::Resolution DeviceTool::RelResolution() { return engine::Screen::currentResolution(); }

// The first reading is stored, and later calls return it whatever the current resolution has
// become. FitToRaw depends on that: measured against an already reduced screen, each new request
// would be capped at the reduced size.
engine::Resolution DeviceTool::RawResolution() {
    if (auto stored = engine::DeviceFacts::StoredRawResolution()) return *stored;
    const engine::Resolution raw = RelResolution();
    engine::Log::Info(fmt::format("RawResolution:({}, {})", raw.width, raw.height));
    engine::DeviceFacts::SetRawResolution(raw);
    return raw;
}

// The reference resolution receives the size as requested, not the fitted one, and it is set even
// when FitToRaw finds no fit and the screen stays unchanged.
void DeviceTool::ResolutionLevel(int32_t width, int32_t height) {
    engine::Log::Info(fmt::format("ResolutionLevel:{},{}", width, height));
    if (setReferenceResolution) setReferenceResolution(width, height);
    if (auto fitted = FitToRaw(width, height)) SetResolution(fitted->x, fitted->y);
}

// Applies the size without fitting it to the raw ratio. It is stored first because KeepResolution
// takes no arguments and works from these two fields; a zero or negative size stored here makes
// KeepResolution do nothing.
void DeviceTool::SetResolution(int32_t width, int32_t height) {
    _scaledWidth = width;
    _scaledHeight = height;
    engine::Log::Info(fmt::format("Resolution:{},{}", width, height));
    KeepResolution();
}

// Can be called repeatedly: it returns early when no size has been chosen yet or when the chosen
// one is already in effect, so the screen is touched only after a difference appears. The exact
// float comparison works because pixel counts of this magnitude convert without rounding.
void DeviceTool::KeepResolution() {
    if (_scaledWidth <= 0 || _scaledHeight <= 0) return;
    const glm::vec2 scaled(static_cast<float>(_scaledWidth), static_cast<float>(_scaledHeight));
    if (relTimeResolution() == scaled) return;
    SetRelTimeResolution(scaled);
    engine::Log::Info(fmt::format("ResolutionScale:({}, {})", _scaledWidth, _scaledHeight));
    engine::Screen::SetResolution(_scaledWidth, _scaledHeight, true);
}

// A windowed size is applied as given; only full screen is fitted to the raw ratio. Neither path
// stores the size in _scaledWidth and _scaledHeight, so KeepResolution goes on holding the last
// size given to SetResolution.
void DeviceTool::ResolutionLevel_PCChange(int32_t width, int32_t height, bool isFull) {
    if (!isFull) {
        engine::Screen::SetResolution(width, height, false);
        return;
    }
    if (auto fitted = FitToRaw(width, height)) engine::Screen::SetResolution(fitted->x, fitted->y, true);
}

// Also has side effects: each call logs and rewrites curLowMemoryLevel, even when it is only read
// as a script property.
int32_t DeviceTool::MemoryLevel() {
    DeviceLevel level = DeviceLevel::Low;
    float memory = MemoryHelper::GetDeviceMemory();
    // The low-memory switch, API level 19 or a 32-bit process each keep the grade at Low, however
    // much memory there is.
    if (!isLowMemoryLevel && !IsLowAndroidLevel() && !Is32Bit()) {
        // Scripts may replace MemoryThreshold with a list of any length. Entries past the fourth
        // have no grade and are ignored; an empty list leaves the grade at Low.
        const size_t grades = std::min<size_t>(MemoryThreshold.size(), 4);
        // Searches from the top and stops at the first threshold reached, so the list has to be
        // ascending. With {0, 5120, 6144, 7168}, 5632 MB stops at index 1 and exactly 6144 MB at
        // index 2.
        for (int i = static_cast<int>(grades) - 1; i >= 0; --i) {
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

// Regrades only on a change. The flag is set before UpdateMemory because MemoryLevel reads it
// there: on forces Low, off goes back to the thresholds. Writing the isLowMemoryLevel property
// from a script sets the flag alone, and a following call with the same value then returns here at
// once. The asset manager may be absent; the regrading still happens.
void DeviceTool::SetLowMemoryLevel(bool on) {
    if (on == isLowMemoryLevel) return;
    isLowMemoryLevel = on;
    if (auto* ext =
            LuaFramework::AppFacade::Instance().GetManager<AssetBundleExtManager>(AssetBundleExtManager::ManagerName))
        ext->SetLowDelayRemove(on);
    DeviceRating::UpdateMemory();
}

// Restores the values held here and drops the light-beam listeners. The raw resolution kept by
// engine::DeviceFacts is not cleared. A zero scaled size makes KeepResolution idle until the next
// SetResolution.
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

// Both switches go back to true first, so a better grade undoes what a lower one turned off.
// Medium turns off delayed removal; Low also turns off resident caching and asks for scene garbage
// collection every time. The two higher grades keep the starting values.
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
    engine::Log::Info("[DeviceRating] 更新内存分级对各配置的影响");
}

// Clearing the saved flag also ends an open EnableUnloadImmediate pair, so the next call must be
// on again.
void DeviceRating::Reset() {
    DelayRemoveTime = 15;
    CacheAllAssetsForResident = true;
    EnableDelayRemove = true;
    _delayRemoveFlag.reset();
}

// Calls must come in pairs. The saved flag doubles as the "on" state: it has a value exactly while
// immediate unloading is on. A second on is refused, since it would save the already lowered false
// over the original; an off without an on has nothing to restore. If EnableDelayRemove was true,
// on saves true and sets false, and off puts true back.
void DeviceRating::EnableUnloadImmediate(bool on) {
    if (on == _delayRemoveFlag.has_value()) {
        engine::Log::Error("[ResourceModuleHelper]开关立即卸载标记，必须配对");
        return;
    }
    if (on) {
        _delayRemoveFlag = EnableDelayRemove;
        EnableDelayRemove = false;
    } else {
        EnableDelayRemove = *_delayRemoveFlag;
        _delayRemoveFlag.reset();
    }
}

// The lambdas read the static state when they are called, not when they are installed, so a later
// regrading or a script's change reaches the asset code without filling the slots again.
void InstallDevice() {
    LuaFramework::FrameServices::setGpuType.Fill([] { DeviceTool::SetGpuType(); });
    LuaFramework::FrameServices::keepResolution.Fill([] { DeviceTool::KeepResolution(); });
    LuaFramework::FrameServices::keepScreenAwake.Fill(
        [] { engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep); });
    AssetBundleExtManager::memoryLevel.Fill([] { return DeviceTool::MemoryLevel(); });
    ZQAssetBundleLocator::UsingDelayRemoveTime.Fill([] { return DeviceRating::UsingDelayRemoveTime(); });
    ZQAssetBundleLocator::CacheAllAssetsForResidentQuery.Fill([] { return DeviceRating::CacheAllAssetsForResident; });
}

// Entries with a single accessor have no setter, so scripts can only read them. Reading runs the
// function each time: MemoryLevel regrades and logs on every read.
YARV_LUA_PUBLISH(DeviceTool) {
    // SetGpuType, platformLevel, ResolutionLevel_PCChange, the character-shadow switch and the light-beam event
    // are the native side's own; of the fields the scripts see only those they keep for themselves.
    engine::LuaClass<DeviceTool>("DeviceTool")
        .StaticProperty(
            "luaMemory", [] { return DeviceTool::luaMemory; }, [](float v) { DeviceTool::luaMemory = v; })
        .StaticProperty("relTimeResolution", &DeviceTool::relTimeResolution, &DeviceTool::SetRelTimeResolution)
        .StaticProperty(
            "baseResolution", [] { return DeviceTool::baseResolution; },
            [](glm::vec2 v) { DeviceTool::baseResolution = v; })
        .StaticProperty(
            "DialogRTScale", [] { return DeviceTool::DialogRTScale; }, [](float v) { DeviceTool::DialogRTScale = v; })
        .StaticProperty(
            "isLowMemoryLevel", [] { return DeviceTool::isLowMemoryLevel; },
            [](bool v) { DeviceTool::isLowMemoryLevel = v; })
        .StaticProperty(
            "curLowMemoryLevel", [] { return DeviceTool::curLowMemoryLevel; },
            [](std::optional<std::string> v) { DeviceTool::curLowMemoryLevel = std::move(v); })
        .StaticProperty(
            "MemoryThreshold", [] { return DeviceTool::MemoryThreshold; },
            [](std::vector<int32_t> v) { DeviceTool::MemoryThreshold = std::move(v); })
        .StaticProperty(
            "CharacterShadowMapSize", [] { return DeviceTool::CharacterShadowMapSize; },
            [](int32_t v) { DeviceTool::CharacterShadowMapSize = v; })
        .StaticProperty(
            "lua_enableMainShadow", [] { return DeviceTool::lua_enableMainShadow; },
            [](bool v) { DeviceTool::lua_enableMainShadow = v; })
        .StaticProperty("GPULevel", &DeviceTool::GPULevel, &DeviceTool::SetGPULevel)
        .StaticProperty("eAALevel", &DeviceTool::eAALevel)
        .StaticProperty("MemoryLevel", &DeviceTool::MemoryLevel)
        .Static("SetLowMemoryLevel", &DeviceTool::SetLowMemoryLevel)
        .StaticProperty("DeviceMemory", &DeviceTool::DeviceMemory)
        .StaticProperty("Is32Bit", &DeviceTool::Is32Bit)
        .StaticProperty("IsLowAndroidLevel", &DeviceTool::IsLowAndroidLevel)
        .StaticProperty("IP", [] { return DeviceTool::IP(); })
        .StaticProperty("iOSGeneration", &DeviceTool::iOSGeneration)
        .StaticProperty("DeviceModel", &DeviceTool::DeviceModel)
        .StaticProperty("GPUName", &DeviceTool::GPUName)
        .StaticProperty("BatteryLevel", &DeviceTool::BatteryLevel)
        .StaticProperty("SocName", &DeviceTool::SocName)
        .StaticProperty("RelResolution", &DeviceTool::RelResolution)
        .StaticProperty("RealWidth", &DeviceTool::RealWidth)
        .StaticProperty("RealHeight", &DeviceTool::RealHeight)
        .StaticProperty("RawResolution", &DeviceTool::RawResolution, &DeviceTool::SetRawResolution)
        .Static("ResolutionLevel", &DeviceTool::ResolutionLevel)
        .Static("SetResolution", &DeviceTool::SetResolution)
        .Static("KeepResolution", &DeviceTool::KeepResolution);
    // A script's values for CacheAllAssetsForResident and EnableDelayRemove last until the next
    // UpdateMemory, which sets both again; DelayRemoveTime is not touched by it.
    engine::LuaClass<DeviceRating>("DeviceRating")
        .StaticProperty(
            "DelayRemoveTime", [] { return DeviceRating::DelayRemoveTime; },
            [](float v) { DeviceRating::DelayRemoveTime = v; })
        .StaticProperty(
            "CacheAllAssetsForResident", [] { return DeviceRating::CacheAllAssetsForResident; },
            [](bool v) { DeviceRating::CacheAllAssetsForResident = v; })
        .StaticProperty(
            "EnableDelayRemove", [] { return DeviceRating::EnableDelayRemove; },
            [](bool v) { DeviceRating::EnableDelayRemove = v; })
        .Static("UpdateMemory", &DeviceRating::UpdateMemory)
        .StaticProperty("UsingDelayRemoveTime", &DeviceRating::UsingDelayRemoveTime);
    // The switch lives here beside the flag it saves; the scripts find it on the resource helper.
    engine::LuaClass<YarvGame::ResourceModuleHelper>("YarvGame.ResourceModuleHelper")
        .StaticProperty(
            "EnableUnloadImmediate", [] { return DeviceRating::EnableUnloadImmediate(); },
            [](bool on) { DeviceRating::EnableUnloadImmediate(on); });
    // GetDeviceMemory is published as a property in spite of its name, so scripts read it like a
    // field. It is in megabytes, while the other four keep the scene manager's own unit.
    engine::LuaClass<MemoryHelper>("MemoryHelper")
        .Constant("RATIO", MemoryHelper::RATIO)
        .StaticProperty("TotalAllocMemory", &MemoryHelper::TotalAllocMemory)
        .StaticProperty("TotalUsedMemory", &MemoryHelper::TotalUsedMemory)
        .StaticProperty("MonoAllocMemory", &MemoryHelper::MonoAllocMemory)
        .StaticProperty("MonoUsedMemory", &MemoryHelper::MonoUsedMemory)
        .StaticProperty("GetDeviceMemory", &MemoryHelper::GetDeviceMemory);
}
// The names are spelled as in LevelName, whose text scripts see in curLowMemoryLevel; a new grade
// needs an entry in both places, and the limit of four in MemoryLevel raised.
YARV_LUA_PUBLISH_ENUM(DeviceLevel) {
    engine::LuaEnum<DeviceLevel>("DeviceLevel")
        .Value("Low", DeviceLevel::Low)
        .Value("Medium", DeviceLevel::Medium)
        .Value("High", DeviceLevel::High)
        .Value("Very_High", DeviceLevel::Very_High);
}
YARV_LUA_PUBLISH_ENUM(AntiAliasingLevel) {
    engine::LuaEnum<AntiAliasingLevel>("AntiAliasingLevel")
        .Value("Low", AntiAliasingLevel::Low)
        .Value("Medium", AntiAliasingLevel::Medium)
        .Value("High", AntiAliasingLevel::High);
}

}  // namespace YarvGame::Device
