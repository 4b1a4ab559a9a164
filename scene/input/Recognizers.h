#pragma once
// The gesture package's recognizers: tap, pan, pinch, long press and any-touch. Distances in
// centimetres are converted to pixels with the screen density when a gesture begins.

#include <vector>

#include "scene/input/GestureRecognizer.h"

namespace YarvGame::Input {

class TapRecognizer : public AbstractGestureRecognizer {
public:
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    float maxDurationInSeconds = 0.5f;
    float maxDeltaMovementInCm = 1.0f;
    GestureEvent<TapRecognizer> gestureRecognizedEvent;

    TapRecognizer() = default;
    TapRecognizer(float maxDuration, float maxDeltaCm)
        : maxDurationInSeconds(maxDuration), maxDeltaMovementInCm(maxDeltaCm) {}

    bool touchesBegan(const std::vector<engine::Touch>& touches) override;
    void touchesMoved(const std::vector<engine::Touch>& touches) override;
    void touchesEnded(const std::vector<engine::Touch>& touches) override;
    void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

private:
    double startTime_ = 0.0;
    int taps_ = 0;
};

class PanRecognizer : public AbstractGestureRecognizer {
public:
    float minPanDistanceCm = 0.5f;
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 2;
    // Movement of the touch location since the last step, in the package's design resolution.
    glm::vec2 deltaTranslation{0.0f};
    GestureEvent<PanRecognizer> gestureRecognizedEvent;
    GestureEvent<PanRecognizer> gestureCompleteEvent;

    explicit PanRecognizer(float minPanDistanceCm = 0.5f) : minPanDistanceCm(minPanDistanceCm) {}

    bool touchesBegan(const std::vector<engine::Touch>& touches) override;
    void touchesMoved(const std::vector<engine::Touch>& touches) override;
    void touchesEnded(const std::vector<engine::Touch>& touches) override;
    void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

private:
    glm::vec2 previousLocation_{0.0f};
};

class PinchRecognizer : public AbstractGestureRecognizer {
public:
    float minimumScaleDistanceToRecognize = 0.0f;
    // Change of the finger distance in this step over the distance when the pinch began.
    float deltaScale = 0.0f;
    // The same change in pixels.
    float deltaDistance = 0.0f;
    GestureEvent<PinchRecognizer> gestureRecognizedEvent;
    GestureEvent<PinchRecognizer> gestureCompleteEvent;

    bool touchesBegan(const std::vector<engine::Touch>& touches) override;
    void touchesMoved(const std::vector<engine::Touch>& touches) override;
    void touchesEnded(const std::vector<engine::Touch>& touches) override;
    void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

private:
    float Distance() const;
    float startDistance_ = 0.0f;
    float previousDistance_ = 0.0f;
};

class LongPressRecognizer : public AbstractGestureRecognizer {
public:
    float minimumPressDuration = 0.5f;
    float allowableMovementCm = 1.0f;
    // -1: any number of touches.
    int requiredTouchesCount = 1;
    GestureEvent<LongPressRecognizer> gestureRecognizedEvent;
    GestureEvent<LongPressRecognizer> gestureCompleteEvent;

    bool touchesBegan(const std::vector<engine::Touch>& touches) override;
    void touchesMoved(const std::vector<engine::Touch>& touches) override;
    void touchesEnded(const std::vector<engine::Touch>& touches) override;
    void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }
    void Tick() override;

private:
    double startTime_ = 0.0;
    bool waiting_ = false;
};

// A quick one-finger stroke: recognized when the finger lifts within `timeToSwipe` seconds at least
// `minimumDistanceCm` from where it went down; the direction is the stroke's larger axis.
class SwipeRecognizer : public AbstractGestureRecognizer {
public:
    enum class SwipeDirection : int32_t { None = 0, Left = 1, Right = 2, Up = 4, Down = 8 };
    float timeToSwipe = 0.5f;
    float minimumDistanceCm = 2.0f;
    SwipeDirection completedSwipeDirection = SwipeDirection::None;
    // Where the stroke began, in screen pixels.
    glm::vec2 startPoint{0.0f};
    glm::vec2 endPoint{0.0f};
    GestureEvent<SwipeRecognizer> gestureRecognizedEvent;

    bool touchesBegan(const std::vector<engine::Touch>& touches) override;
    void touchesMoved(const std::vector<engine::Touch>& touches) override {}
    void touchesEnded(const std::vector<engine::Touch>& touches) override;
    void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

private:
    double startTime_ = 0.0;
};

// Enter and exit of touches over a screen frame.
class AnyTouchRecognizer : public AbstractGestureRecognizer {
public:
    engine::Rect frame;
    GestureEvent<AnyTouchRecognizer> onEnteredEvent;
    GestureEvent<AnyTouchRecognizer> onExitedEvent;

    explicit AnyTouchRecognizer(engine::Rect frame) : frame(frame) { alwaysSendTouchesMoved = true; }

    bool touchesBegan(const std::vector<engine::Touch>& touches) override;
    void touchesMoved(const std::vector<engine::Touch>& touches) override;
    void touchesEnded(const std::vector<engine::Touch>& touches) override;
    void fireRecognizedEvent() override {}

private:
    bool Inside(glm::vec2 p) const;
};

}  // namespace YarvGame::Input
