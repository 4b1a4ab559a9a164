#pragma once
// The runtime profiler's shared state as the overdraw measurement and the debug panel use it: the switch
// that lets the debug view drive the measurement, the view chosen, the per-camera results, the visible
// light count, and the frame, memory and render-scale figures the panel shows. Main thread only.

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/ui/Camera.h"

namespace YarvGame::Device {

// One camera type's overdraw results.
struct CameraProfileData {
    engine::CameraType cameraType = engine::CameraType::Game;
    // Fragments counted by the all-lights view and by the wasted-lights view.
    int64_t fragmentsCount = 0;
    int64_t unUseFragmentCount = 0;
    // The same per screen pixel.
    float unUseLightRatio = 0;
    float urpLightRatio = 0;
};

// The battery's figures as the profiler reads them: volts, mAh at full charge and the last current in mA.
// The Android battery reading fills them; until it runs they read 0.
class Power {
public:
    static inline float voltage = 0;
    static inline int32_t capacity = 0;
    static inline float current = 0;
    static float electricity() { return current; }
    static void Reset() {
        voltage = 0;
        capacity = 0;
        current = 0;
    }
};

class DMProfiler {
public:
    // Two decimal places, halves to even, as the figures have always been shown.
    static float Round2(double value) { return static_cast<float>(std::nearbyint(value * 100.0) / 100.0); }

    static inline bool enableOverFeature = false;
    // 0 none, 1 draw view, any other value the over-light view.
    static inline int32_t checkViewType = 0;
    static inline std::vector<CameraProfileData> cameraProfileDatas{CameraProfileData{}};
    static inline int32_t visibleLightNum = 0;
    static constexpr float RATIO = 1048576;
    static inline float m_fCurFPS = 0;
    static inline float RefreshInterval = 1;
    // The last battery current read, in mA.
    static inline float e = 0;

    static float FPS() { return m_fCurFPS; }
    // The memory figures in MB.
    static float TotalAllocMemory();
    static float TotalUsedMemory();
    static float MonoAllocMemory();
    static float MonoUsedMemory();
    static float RenderScale();

    // The first entry of that camera type; nullptr without one.
    static CameraProfileData* GetFreeCameraProfileData(engine::CameraType type);
    // The overdraw types the chosen view shows: 0, draw (1) or the over-light view (256).
    static int32_t CheckViewToOverDrawType();
    // Battery figures, rounded to 2 places (halves to even); RemainTime is hours at the current draw.
    static void CalculatePower() { e = Power::electricity(); }
    static int32_t Capacity() { return Power::capacity; }
    static float Voltage();
    static float Electricity();
    static float Wattage();
    static float RemainTime();

    // 1, 2, 4 or 8 samples (clamped) on the pipeline asset.
    static void UpdateMsaaCount(int32_t msaaCount);

    // Back to the defaults (tests).
    static void Reset();
};

}  // namespace YarvGame::Device
