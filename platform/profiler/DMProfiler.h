#pragma once
// The runtime profiler: a game module that measures the frame rate, plus the readings the debug panel and the
// scripts show (memory, render scale, MSAA, battery), the switch that lets the debug view drive the overdraw
// measurement, its per-camera results and the visible-light count. Main thread only (the overdraw read-backs
// arrive there too).

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Camera.h"
#include "host/frame/GameModule.h"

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

// The Android battery: the service and the voltage are read once, at the first use; the current on every ask.
class Power {
public:
    static inline float voltage = 0;
    // mAh at full charge.
    static inline int32_t capacity = 0;
    // The property ids of a battery query: the charge counter, the instantaneous current, the charge percent.
    static constexpr int kChargeCounter = 1;
    static constexpr int kCurrentNow = 2;
    static constexpr int kCapacityPercent = 4;
    static inline std::vector<int> PARAM_BATTERY{kCurrentNow};
    static inline std::optional<engine::android::SystemService> manager;

    // The current in mA, with the sign the device reports; 0 without a battery service.
    static float electricity();
    // A reading of 10000 or more (either sign) is taken as µA or µAh; the rest as mA or mAh.
    static float ToMA(float value);
    // The first use's set-up; later calls do nothing.
    static void EnsureSetUp();
    // Forgets the readings, so the next use sets up again (tests).
    static void Reset();

private:
    static inline bool setUp_ = false;
};

class DMProfiler : public LuaFramework::GameModule {
public:
    // Two decimal places, halves to even, as the figures have always been shown.
    static float Round2(double value) { return static_cast<float>(std::nearbyint(value * 100.0) / 100.0); }

    static inline bool enableOverFeature = false;
    // 0 none, 1 draw view, any other value the over-light view.
    static inline int32_t checkViewType = 0;
    static inline std::vector<CameraProfileData> cameraProfileDatas{CameraProfileData{}};
    static inline int32_t visibleLightNum = 0;
    static constexpr float RATIO = 1048576;
    static inline int32_t m_nFrameCount = 0;
    static inline float m_fDeltaTime = 0;
    static inline float m_fCurFPS = 0;
    static inline float RefreshInterval = 1;
    static inline engine::Handle<engine::SceneObject> debugInstance;
    // The last battery current read, in mA.
    static inline float e = 0;

    // The module, made on first ask; the game manager steps it last.
    static DMProfiler* Instance() { return Shared().get(); }
    static std::shared_ptr<DMProfiler> Shared();

    // The frame rate over RefreshInterval of unscaled time; a frame longer than that counts alone.
    void OnUpdate() override;

    static float FPS() { return m_fCurFPS; }
    // The memory figures in MB.
    static float TotalAllocMemory();
    static float TotalUsedMemory();
    static float MonoAllocMemory();
    static float MonoUsedMemory();
    static float RenderScale();

    // Shows or hides the debug panel, made from the built-in template "Debug" on first use and kept across
    // scene loads; the overdraw measurement follows the flag.
    static void OpenProfile(bool flag);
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

    // 1, 2, 4 or 8 samples (clamped) on the pipeline asset, then the engine's own anti-aliasing follows.
    static void UpdateMsaaCount(int32_t msaaCount);
    // A changed sample count leaves the temporal anti-aliasing history of the old targets behind.
    static void CleanTAA();

    // Back to the defaults, the module and the debug panel dropped (tests).
    static void Reset();

private:
    static inline std::shared_ptr<DMProfiler> instance_;
};

}  // namespace YarvGame::Device
