/*
 * Measures the frame rate and moves the render scale between two bounds to suit it. Update feeds
 * Measure each frame until stopped and fires the one pending refresh when its time comes;
 * refreshResolution then takes a step and may schedule the next. SceneChange restarts the counters
 * and applies a waiting scale. The scales, the last scene average and the resized flag are static,
 * so they outlive an instance. SetMaxSize has to supply the base scale first, and ReStart must
 * precede SceneChange, which does nothing while stopped.
 */
#include "platform/display/DynamicResolution.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/common/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderPipeline.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/ScriptUiEvent.h"

namespace YarvGame::Device {

namespace {

// A rate or a frame count as an int, from a finite value in range only: a zero measurement period or an empty
// scene time gives 0 instead of an undefined conversion.
int32_t ToCount(double value) {
    // The upper test compares with 2147483648, which a double holds exactly, so 2147483647.5 still
    // passes and truncates to the largest int. The cast drops fractions: 29.9 counts as 29.
    if (!std::isfinite(value) || value < double(std::numeric_limits<int32_t>::min()) ||
        value >= double(std::numeric_limits<int32_t>::max()) + 1.0)
        return 0;
    return static_cast<int32_t>(value);
}

engine::Handle<DynamicResolution>& inst_() {
    static engine::Handle<DynamicResolution> inst;
    return inst;
}

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

void RegisterReset() {
    // The static's initializer runs once, so repeated Awake calls register a single reset.
    static bool registered = [] {
        engine::World::RegisterReset("YarvGame::DynamicResolution", [] { DynamicResolution::ResetStatics(); });
        return true;
    }();
    (void)registered;
}

}  // namespace

DynamicResolution* DynamicResolution::Inst() { return inst_().Get(); }

void DynamicResolution::ResetStatics() {
    lastSceneAvgFps = 0;
    originalScale = currentScale = minimalScale = 0;
    ScaleRatio = 1;
    stepScale = 0.98f;
    resized_ = false;
    inst_() = nullptr;
}

std::unique_ptr<engine::Component> DynamicResolution::Clone() const {
    // A copy starts with its authored settings and none of this one's listeners, text or schedule.
    auto copy = std::make_unique<DynamicResolution>(*this);
    copy->OnAdapterSafeAreaChange = {};
    // Start looks up the Text on the copy's own object; keeping the old handle would write to the
    // source's overlay.
    copy->text = nullptr;
    copy->refreshAt_.reset();
    return copy;
}

void DynamicResolution::SetMaxSize(float renderScale) {
    originalScale = currentScale = renderScale;
    minimalScale = ScaleRatio * renderScale;
    resized_ = false;
}

void DynamicResolution::resize(float renderScale) {
    engine::RenderPipelineAsset::Current().renderScale = renderScale;
    resized_ = true;
}

// The latest instance to awake becomes Inst(). When there is a parent, the parent's object is the
// one kept across scene loads, and Destroy removes that same object.
void DynamicResolution::Awake() {
    RegisterReset();
    inst_() = this;
    engine::Transform* parent = transform()->parent();
    engine::DontDestroyOnLoad(parent ? parent->sceneObject() : sceneObject());
}

// A new instance has stopCompute set, so the SceneChange at the end has an effect only if ReStart
// was called before Start. DefaultInvokeRecursively takes over the authored InvokeRecursively
// here, whatever value it had.
void DynamicResolution::Start() {
    sceneObject()->SetActive(!DisableResolutionChangesAndEvaluation);
    text = sceneObject()->GetComponent<engine::Text>();
    WriteOverlay();
    DefaultInvokeRecursively = InvokeRecursively;
    SceneChange();
}

void DynamicResolution::OnDestroy() {
    // A newer instance may have taken the handle already; the check keeps an older one's end from
    // emptying it.
    if (inst_().Get() == this) inst_() = nullptr;
}

void DynamicResolution::Destroy() {
    inst_() = nullptr;
    engine::Transform* parent = transform()->parent();
    engine::Destroy(parent ? parent->sceneObject() : sceneObject());
}

// Drops the pending refresh as well. ReStart only resumes measuring, so refreshes come back with
// the next SceneChange.
void DynamicResolution::Stop() {
    stopCompute = true;
    refreshAt_.reset();
}

void DynamicResolution::OnAdapterOffsetChangeEvent() {
    if (OnAdapterSafeAreaChange.listenerCount() > 0) OnAdapterSafeAreaChange.Invoke();
}

// The wall clock gives the length of the pause in seconds, for example 3000 ms as 3, and Measure
// takes it off the scene time once. A resume without a recorded pause is ignored.
void DynamicResolution::OnApplicationPause(bool paused) {
    if (paused) {
        isPasued = true;
        pauseTime = engine::Time::UtcNowMilliseconds();
    } else if (isPasued) {
        isPasued = false;
        passTime = static_cast<float>(engine::Time::UtcNowMilliseconds() - pauseTime) / 1000.0f;
    }
}

void DynamicResolution::Update() {
    if (!stopCompute) Measure();
    // The refresh is a timed call: it keeps its schedule while measuring is stopped, unless Stop cancelled it.
    if (refreshAt_ && engine::Time::time() >= *refreshAt_) {
        refreshAt_.reset();
        refreshResolution();
    }
}

void DynamicResolution::Measure() {
    ++fpsAccumulator;
    ++avgFpsAccumulator;
    // The clamp at 0 covers a pause longer than the scene time counted so far.
    timeSinceLevelLoad = std::max(0.0f, timeSinceLevelLoad + engine::Time::unscaledDeltaTime() - passTime);
    passTime = 0;
    if (!(Now() > fpsNextPeriod)) return;

    // Frames over the period's nominal length: 15 frames in 0.5 s give 30.
    const int32_t fps = fpsMeasurePeriod > 0 ? ToCount(double(fpsAccumulator) / double(fpsMeasurePeriod)) : 0;
    // The true scene average starts only after the first drop between two periods, such as 30 to
    // 28.
    if (fps < currentFps) startAvg = true;
    currentFps = fps;
    fpsAccumulator = 0;
    fpsNextPeriod += fpsMeasurePeriod;

    if (BasedOnSceneAvg) {
        if (startAvg && timeSinceLevelLoad > AvgFpsStartPeriod && timeSinceLevelLoad > 0) {
            currentAvgFps = ToCount(double(avgFpsAccumulator) / double(timeSinceLevelLoad));
            lastSceneAvgFps = currentAvgFps;
        } else {
            // Until averaging starts, the frame count is rebuilt as if the whole scene had run at
            // the current rate: 1.5 s at 30 gives 45 frames. A slow load therefore does not drag
            // down the later average.
            avgFpsAccumulator = ToCount(double(timeSinceLevelLoad) * double(currentFps));
            currentAvgFps = currentFps;
        }
    }
    WriteOverlay();
}

std::string DynamicResolution::OverlayText() const {
    std::string out =
        engine::Format(display, currentFps, currentScale, originalScale, minimalScale, stepScale, currentAvgFps);
    out += "\nMode: ";
    out += OnlyOnSceneChange ? "only at scene change" : "can change during scene";
    out += " ";
    out += recursively == -1 ? std::string("recursively") : std::to_string(recursively) + " times\n      ";
    if (BasedOnSceneAvg) out += "based on scene average";
    return out;
}

// With EnableText off the overlay is blanked and nothing is logged, even when PrintLog is on.
void DynamicResolution::WriteOverlay() {
    if (!EnableText) {
        if (text) text->SetText("");
        return;
    }
    const std::string overlay = OverlayText();
    if (text) text->SetText(overlay);
    if (PrintLog) engine::Log::Info(overlay);
}

void DynamicResolution::SceneChange() {
    if (stopCompute) return;
    fpsAccumulator = 0;
    startAvg = false;
    currentFps = 0;
    avgFpsAccumulator = 0;
    currentAvgFps = 0;
    passTime = 0;
    timeSinceLevelLoad = 0;
    // Refills the scene's allowance of steps, which refreshResolution counts down.
    recursively = InvokeRecursively;
    fpsNextPeriod = Now() + fpsMeasurePeriod;

    // Before the first resize the starting ratio is applied to the pipeline only; currentScale
    // keeps its value, so 0.5 of 0.8 renders at 0.4 while stepping still works from 0.8. Later, in
    // OnlyOnSceneChange mode, the scale chosen during the last scene takes effect here, and that
    // scene's average is dropped because it was measured at another scale.
    if (!resized_ && StartingRatioOverride != 1) {
        resize(StartingRatioOverride * currentScale);
    } else if (resized_ && OnlyOnSceneChange) {
        resize(currentScale);
        lastSceneAvgFps = 0;
    }
    if (StaticResolution) return;
    if (recursively == -1 || recursively >= 1) {
        refreshAt_.reset();
        Schedule();
    }
}

void DynamicResolution::Schedule() { refreshAt_ = engine::Time::time() + RegimePeriod; }

// A rate of 0 means nothing has been measured and causes no step down. With the defaults, 20 FPS
// takes a scale of 1.0 to 0.98 and then 0.9604, 22 to 26 leaves it alone, and 27 or more divides
// by 0.98 up to originalScale. The gap between the limits keeps the scale from swinging back and
// forth.
void DynamicResolution::refreshResolution() {
    const int32_t rate = BasedOnSceneAvg ? (lastSceneAvgFps > 0 ? lastSceneAvgFps : currentAvgFps) : currentFps;
    bool stepped = false;
    if (rate >= 1 && rate < InferiorFpsLimit && currentScale > minimalScale) {
        currentScale = std::max(currentScale * stepScale, minimalScale);
        stepped = true;
    } else if (resized_ && rate >= SuperiorFpsLimit && currentScale < originalScale) {
        currentScale = std::min(currentScale / stepScale, originalScale);
        stepped = true;
    }
    // In OnlyOnSceneChange mode the step stays in currentScale until SceneChange applies it.
    if (stepped && !OnlyOnSceneChange) resize(currentScale);
    // Set even without a step, so the next SceneChange goes by currentScale and not by the
    // starting ratio.
    resized_ = true;
    // Only a real step uses up the allowance: with 1 allowed, refreshes repeat every RegimePeriod
    // until one step is made, then end.
    if (recursively > 0 && stepped) --recursively;
    if (recursively == -1 || recursively >= 1) Schedule();
}

// Scripts can write ScaleRatio, but SetMaxSize is not published, so a new ratio waits for native
// code to set the base scale again.
YARV_LUA_PUBLISH(DynamicResolution) {
    using D = DynamicResolution;
    engine::LuaClass<D>("DynamicResolution")
        .Field("EnableText", &D::EnableText)
        .Field("DisableResolutionChangesAndEvaluation", &D::DisableResolutionChangesAndEvaluation)
        .Field("StartingRatioOverride", &D::StartingRatioOverride)
        .Field("StaticResolution", &D::StaticResolution)
        .Field("BasedOnSceneAvg", &D::BasedOnSceneAvg)
        .Field("InvokeRecursively", &D::InvokeRecursively)
        .Field("DefaultInvokeRecursively", &D::DefaultInvokeRecursively)
        .Field("OnlyOnSceneChange", &D::OnlyOnSceneChange)
        .Field("InferiorFpsLimit", &D::InferiorFpsLimit)
        .Field("SuperiorFpsLimit", &D::SuperiorFpsLimit)
        .Field("PrintLog", &D::PrintLog)
        .Field("RegimePeriod", &D::RegimePeriod)
        .Field("AvgFpsStartPeriod", &D::AvgFpsStartPeriod)
        .Field("fpsMeasurePeriod", &D::fpsMeasurePeriod)
        .StaticProperty(
            "ScaleRatio", [] { return D::ScaleRatio; }, [](float v) { D::ScaleRatio = v; })
        .Property("OnAdapterSafeAreaChange", [](D& d) { return engine::ScriptUiEvent(&d, &d.OnAdapterSafeAreaChange); })
        .StaticProperty("resized", &D::resized)
        .StaticProperty("Inst", &D::Inst)
        .Method("SceneChange", &D::SceneChange)
        .Method("ReStart", &D::ReStart)
        .Method("Stop", &D::Stop)
        .Method("Destroy", &D::Destroy)
        .Method("OnAdapterOffsetChangeEvent", &D::OnAdapterOffsetChangeEvent);
}

}  // namespace YarvGame::Device
