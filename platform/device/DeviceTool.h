#pragma once
// What the client knows of the device and the global rendering switches the render features read every
// frame: the memory grade and the policy that follows from it, the memory figures, the device facts, the
// screen resolution the client runs at. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/Screen.h"
#include "engine/ui/UiEvent.h"

#include "engine/wiring/Slot.h"

namespace YarvGame::Device {

enum class DeviceLevel : int32_t { Low = 0, Medium = 1, High = 2, Very_High = 3 };
enum class AntiAliasingLevel : int32_t { Low = 0, Medium = 1, High = 2 };
enum class PlatformLevel : int32_t { mobile = 0, pc = 1 };

// The switch flags below share one convention: -2 switches the feature off, -1 leaves it to the scene's
// volume settings, any other value is passed on unchanged.
inline constexpr int32_t kSwitchOff = -2;
inline constexpr int32_t kSwitchByVolume = -1;

class MemoryHelper {
public:
    static constexpr float RATIO = 1048576.0f;
    // The engine profiler's figures in bytes: reserved and allocated memory, the managed heap and its used part.
    static float TotalAllocMemory();
    static float TotalUsedMemory();
    static float MonoAllocMemory();
    static float MonoUsedMemory();
    // The device's system memory in MB.
    static float GetDeviceMemory();
};

class DeviceTool {
public:
    // Script runtime memory in MB, written by the scripts.
    static inline float luaMemory = 0;
    // The design resolution render scales refer to.
    static inline glm::vec2 baseResolution{1920.0f, 1080.0f};
    // The last full-screen size SetResolution chose.
    static inline int32_t _scaledWidth = 0;
    static inline int32_t _scaledHeight = 0;
    static inline float DialogRTScale = 1;
    // The scripts' forced low memory grade.
    static inline bool isLowMemoryLevel = false;
    static inline std::optional<std::string> curLowMemoryLevel;
    // System memory in MB from which each grade (0 to 3) starts; entries past the fourth name no grade.
    static inline std::vector<int32_t> MemoryThreshold{0, 5120, 6144, 7168};
    static inline DeviceLevel gpuLevel = DeviceLevel::High;
    static inline AntiAliasingLevel m_eAALevel = AntiAliasingLevel::Low;
    // The shader level of detail the custom render feature hands on.
    static inline int32_t globalMaximumLOD = 300;
    static inline bool UseCharacterShadow = true;
    static inline int32_t ShadowFlag = kSwitchByVolume;
    static inline int32_t CharacterShadowMapSize = 1024;
    static inline bool lua_enableMainShadow = true;
    static inline int32_t VolumetricLightingFlag = kSwitchByVolume;
    static inline int32_t SSAOFlag = kSwitchByVolume;
    static inline int32_t DOFFlag = kSwitchByVolume;
    // Light beams follow it: raised with the new state when the scripts switch them.
    static inline engine::UiEvent<bool> OnLightBeamEnabled;

    static DeviceLevel GPULevel() { return gpuLevel; }
    static void SetGPULevel(DeviceLevel level) { gpuLevel = level; }
    static AntiAliasingLevel eAALevel() { return m_eAALevel; }

    // Stores the screen adapter's reference size, which it fits again whenever the display changes.
    static inline engine::Slot<void(int width, int height)> setReferenceResolution{"DeviceTool.setReferenceResolution",
                                                                                   "yarv_ui_root"};

    // ---- device facts ----
    static float DeviceMemory() { return MemoryHelper::GetDeviceMemory(); }
    static bool Is32Bit() { return sizeof(void*) == 4; }
    static PlatformLevel platformLevel();
    // Android 4.4 (SDK 19); asked of the Android side on every call, and logged.
    static bool IsLowAndroidLevel();
    static std::string IP();
    static std::string iOSGeneration() { return "Unknown"; }
    static std::string DeviceModel();
    static std::string GPUName();
    static float BatteryLevel();
    // The hardware name the Android build reports; when the read fails, its message (logged as an error).
    static std::string SocName();
    // Tells the render pipeline the GPU family from the graphics device's name.
    static void SetGpuType();

    // ---- resolution ----
    // The screen's current mode; RealWidth and RealHeight are its sides.
    static engine::Resolution RelResolution();
    static int32_t RealWidth() { return RelResolution().width; }
    static int32_t RealHeight() { return RelResolution().height; }
    // The resolution the screen is running at, shared with the interface.
    static glm::vec2 relTimeResolution() { return engine::DeviceFacts::relTimeResolution(); }
    static void SetRelTimeResolution(glm::vec2 size) { engine::DeviceFacts::SetRelTimeResolution(size); }
    // The native resolution resolution levels are fitted to: the current mode on first read (logged), later
    // whatever the screen adapter stores when the display changes.
    static engine::Resolution RawResolution();
    static void SetRawResolution(const engine::Resolution& raw) { engine::DeviceFacts::SetRawResolution(raw); }
    // Grows the request to the raw aspect ratio and applies it full-screen, never larger than the raw size.
    static void ResolutionLevel(int32_t width, int32_t height);
    static void SetResolution(int32_t width, int32_t height);
    // Applies the scaled size again when the screen runs at another (after a resume, say).
    static void KeepResolution();
    // A desktop window's size switch: windowed exactly as asked, full-screen fitted; the scaled size stays.
    static void ResolutionLevel_PCChange(int32_t width, int32_t height, bool isFull);

    // Computed on every read (and logged), as the grade may be forced at any time.
    static int32_t MemoryLevel();
    static void SetLowMemoryLevel(bool on);
    // Back to the defaults above (tests).
    static void Reset();
};

class DeviceRating {
public:
    static inline float DelayRemoveTime = 15;
    static inline bool CacheAllAssetsForResident = true;
    static inline bool EnableDelayRemove = true;
    static float UsingDelayRemoveTime() { return EnableDelayRemove ? DelayRemoveTime : 0.0f; }

    // The scene scheduler's collection mode: true for every switch, false below the threshold only.
    static inline engine::Slot<void(bool always)> sceneGCAlways{"DeviceRating.sceneGCAlways", "yarv_scene_scheduler"};

    static void UpdateMemory();
    static void Reset();

    // The scripts' paired switch (published on ResourceModuleHelper): on saves EnableDelayRemove and turns
    // it off so a bundle whose last reference goes is unloaded at once; off puts the saved value back.
    // A switch in the direction it already points is refused.
    static bool EnableUnloadImmediate() { return !EnableDelayRemove; }
    static void EnableUnloadImmediate(bool on);
    static inline std::optional<bool> _delayRemoveFlag;
};

// Fills the slots below this folder that ask the device's grade and policy, its GPU family and scaled resolution.
void InstallDevice();

}  // namespace YarvGame::Device
