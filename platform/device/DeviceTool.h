#pragma once
// The device's memory grade and the policy that follows from it, and the memory figures the scene
// rules read. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/wiring/Slot.h"

namespace YarvGame::Device {

enum class DeviceLevel : int32_t { Low = 0, Medium = 1, High = 2, Very_High = 3 };

class MemoryHelper {
public:
    static constexpr float RATIO = 1048576.0f;
    // The engine's total reserved memory in bytes.
    static float TotalAllocMemory();
    // The device's system memory in MB.
    static float GetDeviceMemory();
};

class DeviceTool {
public:
    static inline bool isLowMemoryLevel = false;
    static inline std::optional<std::string> curLowMemoryLevel;
    static inline std::array<int32_t, 4> MemoryThreshold{0, 5120, 6144, 7168};

    // The Android SDK level; empty until the device issue's Android bridge fills it.
    static inline engine::Slot<int32_t()> androidSdkLevel{"DeviceTool.androidSdkLevel", "platform (Android bridge)"};

    static float DeviceMemory() { return MemoryHelper::GetDeviceMemory(); }
    static bool Is32Bit() { return sizeof(void*) == 4; }
    static bool IsLowAndroidLevel();
    // Computed on every read (and logged), as the grade may be forced at any time.
    static int32_t MemoryLevel();
    static void SetLowMemoryLevel(bool on);
    static const char* LevelName(DeviceLevel level);
    static void Reset();
};

class DeviceRating {
public:
    static inline float DelayRemoveTime = 15;
    static inline bool CacheAllAssetsForResident = true;
    static inline bool EnableDelayRemove = true;
    static float UsingDelayRemoveTime() { return EnableDelayRemove ? DelayRemoveTime : 0.0f; }

    // The scene scheduler's collection mode: true for every switch, false below the threshold only.
    static inline engine::Slot<void(bool always)> sceneGCAlways{"DeviceRating.sceneGCAlways", "scene (scheduler)"};

    static void UpdateMemory();
    static void Reset();
};

// Fills the slots below this folder that ask the device's grade and policy.
void InstallDevice();

}  // namespace YarvGame::Device
