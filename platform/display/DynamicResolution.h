#pragma once
// The frame-rate-driven render scale. It measures frames per second, averages them over the current scene,
// and every RegimePeriod seconds steps the render scale down by stepScale while the rate is below
// InferiorFpsLimit, and back up while it is at or above SuperiorFpsLimit, between minimalScale and the base
// scale it was given. By default a new scale waits for the next scene change. Created stopped: the scripts
// start it (ReStart, then SceneChange). It also relays the safe-area change notice to the interface adapters.
// Main thread only; times come from the engine's clocks.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame::Device {

class DynamicResolution : public engine::Component {
public:
    static constexpr const char* display =
        "{0} FPS - {5} Avg FPS\nRenderScale at next refresh: {1}\nOriginal RenderScale: {2}\nMinimalScale "
        "{3}-StepScale {4}";

    bool EnableText = false;
    bool DisableResolutionChangesAndEvaluation = false;
    float StartingRatioOverride = 1;
    bool StaticResolution = false;
    bool BasedOnSceneAvg = true;
    // Refreshes allowed per scene: -1 unlimited, N > 0 at most N changes, 0 none.
    int32_t InvokeRecursively = 0;
    int32_t DefaultInvokeRecursively = 1;
    bool OnlyOnSceneChange = true;
    int32_t InferiorFpsLimit = 22;
    int32_t SuperiorFpsLimit = 27;
    bool PrintLog = false;
    float RegimePeriod = 2;
    float AvgFpsStartPeriod = 2;
    bool startAvg = false;
    float fpsMeasurePeriod = 0.5f;
    int32_t fpsAccumulator = 0;
    // Real time since start-up at which the current measurement ends.
    float fpsNextPeriod = 0;
    int32_t currentFps = 0;
    int32_t avgFpsAccumulator = 0;
    int32_t currentAvgFps = 0;
    static inline int32_t lastSceneAvgFps = 0;
    engine::UiEvent<> OnAdapterSafeAreaChange;
    // Wall clock (ms) at which the application was paused.
    int64_t pauseTime = 0;
    float passTime = 0;
    bool isPasued = false;
    engine::Handle<engine::Text> text;
    static inline float originalScale = 0;
    static inline float currentScale = 0;
    static inline float minimalScale = 0;
    static inline float ScaleRatio = 1;
    static inline float stepScale = 0.98f;
    float timeSinceLevelLoad = 0;
    int32_t recursively = 0;
    bool stopCompute = true;

    static bool resized() { return resized_; }
    static DynamicResolution* Inst();

    // A new base scale: the upper bound, with the lower bound ScaleRatio of it.
    static void SetMaxSize(float renderScale);
    void SceneChange();
    void ReStart() { stopCompute = false; }
    void Stop();
    void Destroy();
    void OnAdapterOffsetChangeEvent();

    // Whether a refresh is scheduled, and when (the engine's scaled time).
    std::optional<float> scheduledRefresh() const { return refreshAt_; }
    // The overlay text as it would be shown now.
    std::string OverlayText() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    std::unique_ptr<engine::Component> Clone() const override;

    // Statics back to their defaults (tests).
    static void ResetStatics();

private:
    static void resize(float renderScale);
    void refreshResolution();
    void Schedule();
    void Measure();
    void WriteOverlay();

    static inline bool resized_ = false;
    std::optional<float> refreshAt_;
};

}  // namespace YarvGame::Device
