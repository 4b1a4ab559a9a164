#pragma once
// The component on the UI canvas that decides how the canvas scaler matches the screen and turns
// display, canvas-size and orientation changes into events, in a fixed order:
//   per frame: a native display-size change (raw resolution, resolution level, OnResolutionChanged,
//   OnResolutionChangedAfter), then an orientation change (every safe-area adapter, then every
//   full-screen fitter);
//   at the end of a frame in which the canvas rectangle changed size: adapter caches cleared, scaler
//   rematched, OnDimensionsChange, every full-screen fitter under the canvas, however many changes.

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame {

class ScalerAdjust : public engine::Component, public engine::IRectSizeReceiver {
public:
    ScalerAdjust() = default;
    ScalerAdjust(const ScalerAdjust& other);

    static ScalerAdjust* Inst();
    engine::Canvas* Canvas() const { return _rootCanvas.Get(); }
    engine::CanvasScaler* Scaler() const { return _scaler.Get(); }
    engine::RectTransform* UIRoot() const { return _uiRoot.Get(); }
    static engine::Rect SafeArea() { return engine::Screen::safeArea(); }
    static glm::vec2 ScreenSize() { return engine::DeviceFacts::relTimeResolution(); }

    // The screen is as wide as the reference or wider: the canvas matches its height.
    bool IsMatchHeight() const;
    void AdjustScalerMatch();
    static void SetReferenceResolution(int width, int height);

    static engine::UiEvent<>& OnResolutionChanged();
    static engine::UiEvent<>& OnResolutionChangedAfter();
    engine::UiEvent<> OnDimensionsChange;

    glm::vec2 ModeReferResolution{1334.0f, 750.0f};
    // Authored references; missing ones default to the canvas and scaler on this object and its
    // child "GUIRoot".
    engine::Handle<engine::Canvas> _rootCanvas;
    engine::Handle<engine::CanvasScaler> _scaler;
    engine::Handle<engine::RectTransform> _uiRoot;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScalerAdjust>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

    static int referenceWidth() { return referenceWidth_; }
    static int referenceHeight() { return referenceHeight_; }
    bool dimensionChangePending() const { return dimensionChangeCo; }

private:
    void DoDimensionsChangeOnFrameEnd();
    static void LogSafeArea();

    static inline int referenceWidth_ = 0;
    static inline int referenceHeight_ = 0;
    std::optional<engine::ScreenOrientation> _screenOrientation;
    int systemWidth = 0;
    int systemHeight = 0;
    // A change of the canvas size is waiting for the end of the frame.
    bool dimensionChangeCo = false;
};

}  // namespace YarvGame
