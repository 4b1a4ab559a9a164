/*
 * Matches the canvas scaler to the shape of the screen and reports display changes by comparing
 * current values with stored ones. Update polls the system size and orientation, while the
 * rect-size callback only raises a flag that LateUpdate acts on. The live component is reached
 * through a static handle; the two resolution events and the reference size are static as well and
 * last until a world reset. Awake has to store the real-time resolution before the first rematch,
 * because the aspect test reads it.
 */
#include "ui/root/ScalerAdjust.h"

#include <limits>

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "ui/root/AdjustFullScreen.h"
#include "ui/root/UIAdapter.h"
#include "ui/root/UITools.h"
#include "ui/root/UiServices.h"

namespace YarvGame {

namespace {

struct StaticEvents {
    engine::UiEvent<> resolutionChanged;
    engine::UiEvent<> resolutionChangedAfter;
};

// The first call also registers the world reset, which drops the listeners of both events and
// zeroes the reference size. Awake calls this so that the reset is in place even if nobody
// subscribes.
StaticEvents& Events() {
    static StaticEvents events;
    static bool registered = [] {
        engine::World::RegisterReset("YarvGame::ScalerAdjust", [] {
            events = StaticEvents{};
            ScalerAdjust::SetReferenceResolution(0, 0);
        });
        return true;
    }();
    (void)registered;
    return events;
}

engine::Handle<ScalerAdjust>& Instance() {
    static engine::Handle<ScalerAdjust> inst;
    return inst;
}

}  // namespace

ScalerAdjust* ScalerAdjust::Inst() { return Instance().Get(); }

// Listeners, the stored display state and the pending flag are not copied, so a clone detects them
// afresh.
ScalerAdjust::ScalerAdjust(const ScalerAdjust& other)
    : engine::Component(other),
      ModeReferResolution(other.ModeReferResolution),
      _rootCanvas(other._rootCanvas),
      _scaler(other._scaler),
      _uiRoot(other._uiRoot) {}

void ScalerAdjust::RemapReferences(const engine::ObjectRemap& remap) {
    _rootCanvas = remap(_rootCanvas);
    _scaler = remap(_scaler);
    _uiRoot = remap(_uiRoot);
}

engine::UiEvent<>& ScalerAdjust::OnResolutionChanged() { return Events().resolutionChanged; }
engine::UiEvent<>& ScalerAdjust::OnResolutionChangedAfter() { return Events().resolutionChangedAfter; }

void ScalerAdjust::SetReferenceResolution(int width, int height) {
    referenceWidth_ = width;
    referenceHeight_ = height;
}

// Equal aspects count as a height match, since the tiny negative tolerance lets a difference of
// zero pass. With the default 1334 x 750 (about 1.78), a 2400 x 1080 screen (2.22) matches height
// and a 1024 x 768 one (1.33) matches width.
bool ScalerAdjust::IsMatchHeight() const {
    const glm::vec2 screen = engine::DeviceFacts::relTimeResolution();
    const float screenAspect = screen.x / screen.y;
    const float referAspect = ModeReferResolution.x / ModeReferResolution.y;
    return double(screenAspect) - double(referAspect) >= -double(std::numeric_limits<float>::denorm_min());
}

void ScalerAdjust::AdjustScalerMatch() {
    if (!_scaler) {
        engine::Log::Error("[ScalerAdjust]没有绑定CanvasScaler");
        return;
    }
    // A reference side of zero or less gives no usable aspect, so the scaler keeps the match it
    // had.
    if (ModeReferResolution.x <= 0.0f || ModeReferResolution.y <= 0.0f) {
        engine::Log::Error(fmt::format("[ScalerAdjust]referenceResolution值错误：({:.1f}, {:.1f})",
                                       ModeReferResolution.x, ModeReferResolution.y));
        return;
    }
    _scaler->matchWidthOrHeight = IsMatchHeight() ? 1.0f : 0.0f;
}

void ScalerAdjust::LogSafeArea() {
    const engine::Rect area = engine::Screen::safeArea();
    engine::Log::Info(
        fmt::format("DisplayModule:安全区域x:{},y:{},width:{},height:{}", area.x, area.y, area.width, area.height));
}

void ScalerAdjust::Awake() {
    Events();
    // A second instance removes itself before it touches the handle, the resolution or the scaler.
    if (ScalerAdjust* live = Instance().Get(); live && live != this) {
        engine::Destroy(this);
        return;
    }
    Instance() = this;
    if (!_rootCanvas) _rootCanvas = sceneObject()->GetComponent<engine::Canvas>();
    if (!_scaler) _scaler = sceneObject()->GetComponent<engine::CanvasScaler>();
    if (!_uiRoot)
        if (engine::Transform* child = transform()->Find("GUIRoot")) _uiRoot = engine::RectTransform::Of(child);
    engine::DeviceFacts::SetRelTimeResolution({float(engine::Screen::width()), float(engine::Screen::height())});
    engine::DontDestroyOnLoad(sceneObject());
    AdjustScalerMatch();
    LogSafeArea();
}

void ScalerAdjust::Update() {
    const int w = engine::Screen::systemWidth();
    const int h = engine::Screen::systemHeight();
    // The stored size starts at 0 x 0, so the first update with a real size also raises both
    // events.
    if (w != systemWidth || h != systemHeight) {
        systemWidth = w;
        systemHeight = h;
        engine::DeviceFacts::SetRawResolution(w, h);
        engine::Log::Info(fmt::format("DisplayModule:更新设备分辨率width:{}height:{}", w, h));
        LogSafeArea();
        if (referenceWidth_ != 0 && referenceHeight_ != 0)
            if (IDeviceResolution* device = UiServices::deviceResolution())
                device->ResolutionLevel(referenceWidth_, referenceHeight_);
        OnResolutionChanged().Invoke();
        OnResolutionChangedAfter().Invoke();
    }
    const engine::ScreenOrientation now = engine::Screen::orientation();
    if (!_screenOrientation) {
        _screenOrientation = now;
        return;
    }
    if (*_screenOrientation != now) {
        _screenOrientation = now;
        UIAdapter::OnOrientationChanged();
    }
}

void ScalerAdjust::OnRectTransformDimensionsChange() { dimensionChangeCo = true; }

void ScalerAdjust::LateUpdate() {
    if (dimensionChangeCo) DoDimensionsChangeOnFrameEnd();
}

// The caches are cleared and the scaler rematched before handlers and fitters run, so that they
// work from the new state. The flag is cleared last, so a size change reported during these steps
// is absorbed in this pass.
void ScalerAdjust::DoDimensionsChangeOnFrameEnd() {
    UITools::ResetCanvasCache();
    AdjustScalerMatch();
    OnDimensionsChange.Invoke();
    for (AdjustFullScreen* fitter : sceneObject()->GetComponentsInChildren<AdjustFullScreen>(true)) fitter->Execute();
    dimensionChangeCo = false;
    engine::Log::Info(fmt::format("[ScalerAdjust] DoDimensionsChangeOnFrameEnd,Screen width:{},height:{}",
                                  engine::Screen::width(), engine::Screen::height()));
}

void ScalerAdjust::OnDestroy() {
    if (Instance().Get() == this) Instance() = nullptr;
}

}  // namespace YarvGame
