#pragma once
// Fitters that stretch or scale single rectangles to the screen: the full-screen fitter, the
// followers that move with its scale, and the video fitter.

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame {

class AdjustPos;

class AdjustFullScreen : public engine::Component {
public:
    enum class _Mode { Strech = 0, Ratio = 1, RatioRawImage = 2, RatioImage = 3 };

    AdjustFullScreen() = default;
    AdjustFullScreen(const AdjustFullScreen& other);

    _Mode mode = _Mode::Strech;
    bool _delayExecute = false;

    // Fits now, then moves the followers.
    void Execute();
    // Every live fitter, in registration order.
    static void OnOrientationChanged();

    float cur_factor = 1.0f;
    bool dirty = false;
    glm::vec2 selfOriginSize{0.0f};
    std::vector<engine::Handle<AdjustPos>> sonList;

    static const std::vector<AdjustFullScreen*>& adjustBehavs() { return Behavs(); }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AdjustFullScreen>(*this); }

private:
    static std::vector<AdjustFullScreen*>& Behavs();
    void Measure();
    void Fit();
    engine::Routine ExecuteNextFrame();

    engine::Handle<engine::RectTransform> selfRt;
    bool measured_ = false;
};

class AdjustPos : public engine::Component {
public:
    AdjustPos() = default;
    AdjustPos(const AdjustPos& other);

    engine::Handle<AdjustFullScreen> followTarget;
    bool _delayExecute = false;
    bool adjustScale = false;
    bool forceAdjustPosXInScreen = true;

    void SetPos(float factor);

    void Awake() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AdjustPos>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { followTarget = remap(followTarget); }

private:
    engine::Handle<engine::RectTransform> selfRt;
    glm::vec2 selfOriginPos{0.0f};
    glm::vec3 selfOriginScale{1.0f};
};

class AdjustVideo : public engine::Component {
public:
    bool isDebug = false;
    // The rectangle's size as fitted from; an authored value stands until the first fit records the rectangle's.
    float oriWidth = 0.0f;
    float oriHeight = 0.0f;
    // Fits once; later calls do nothing.
    void DoAlign();
    bool isSet() const { return isSet_; }

    void Start() override { DoAlign(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AdjustVideo>(*this); }

private:
    engine::Handle<engine::RectTransform> rectTransform;
    engine::Handle<engine::CanvasScaler> canvaScaler;
    bool isSet_ = false;
    bool recorded_ = false;
};

}  // namespace YarvGame
