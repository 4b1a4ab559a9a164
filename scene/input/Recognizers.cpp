/*
 * Recognizes gestures from batches of touches. In general touchesBegan picks the fingers to track,
 * touchesMoved checks distances or updates deltas, and touchesEnded settles the outcome; results
 * go out through SetState, with values that handlers read stored beforehand. Pan, pinch and long
 * press also raise gestureCompleteEvent themselves, only if they had been recognized. Any-touch
 * sets no state and raises its enter and exit events directly. Durations use unscaled time, so the
 * game's time scale does not change them.
 */
#include "scene/input/Recognizers.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/time/Time.h"
#include "scene/input/GesturePackage.h"

namespace YarvGame::Input {

using engine::Touch;
using engine::TouchPhase;
using State = GestureRecognizerState;

namespace {
// Converted at each check rather than stored. At 40 pixels per centimetre, a 0.5 cm threshold is
// 20 pixels.
float CmToPx(float cm) { return cm * GesturePackage::PixelsPerCentimetre(); }
}  // namespace

// Tap ------------------------------------------------------------------------------------------------

bool TapRecognizer::touchesBegan(const std::vector<Touch>& touches) {
    if (state() != State::Possible) return false;
    bool took = false;
    for (const Touch& t : touches) {
        if (t.phase != TouchPhase::Began || GetTrackingTouchCount() >= numberOfTouchesRequired) continue;
        Track(t);
        took = true;
    }
    // Fingers may land in separate batches; the hold time counts from the last batch that added
    // one.
    if (took) startTime_ = engine::Time::unscaledTime();
    return took;
}

void TapRecognizer::touchesMoved(const std::vector<Touch>& touches) {
    if (state() != State::Possible) return;
    const float limit = CmToPx(maxDeltaMovementInCm);
    for (const Touch& t : trackingTouches())
        if (glm::distance(t.position, t.rawPosition) > limit) {
            SetState(State::FailedOrEnded);
            return;
        }
}

void TapRecognizer::touchesEnded(const std::vector<Touch>& touches) {
    if (state() != State::Possible || GetTrackingTouchCount() == 0) return;
    // The movement limit is checked once more, so a finger that jumps too far in the step in which
    // it lifts does not count as a tap. That check can fail the gesture, hence the repeated state
    // test.
    touchesMoved(touches);
    if (state() != State::Possible || GetTrackingTouchCount() == 0) return;
    const double held = engine::Time::unscaledTime() - startTime_;
    // A hold of exactly the maximum still passes; lifting before enough fingers were down fails.
    if (held > maxDurationInSeconds || GetTrackingTouchCount() < numberOfTouchesRequired) {
        SetState(State::FailedOrEnded);
        return;
    }
    if (++taps_ >= numberOfTapsRequired) {
        // Cleared before the state change, so whatever that sets off finds a fresh count.
        taps_ = 0;
        SetState(State::Recognized);
    }
}

// Swipe ----------------------------------------------------------------------------------------------

bool SwipeRecognizer::touchesBegan(const std::vector<Touch>& touches) {
    // One finger at a time: others that land while a stroke is tracked are ignored.
    if (state() != State::Possible || GetTrackingTouchCount() > 0) return false;
    for (const Touch& t : touches) {
        if (t.phase != TouchPhase::Began) continue;
        Track(t);
        startPoint = t.position;
        startTime_ = engine::Time::unscaledTime();
        return true;
    }
    return false;
}

void SwipeRecognizer::touchesEnded(const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        if (!IsTracking(t.fingerId) || (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)) continue;
        Untrack(t.fingerId);
        // Set before the checks, so a failed stroke also updates endPoint, while
        // completedSwipeDirection keeps its previous value.
        endPoint = t.position;
        const glm::vec2 stroke = endPoint - startPoint;
        const double held = engine::Time::unscaledTime() - startTime_;
        if (t.phase == TouchPhase::Canceled || held > timeToSwipe || glm::length(stroke) < CmToPx(minimumDistanceCm)) {
            SetState(State::FailedOrEnded);
            return;
        }
        // A tie counts as horizontal. A stroke of (30, -80) has the larger y part and is negative
        // there, so it is Down.
        if (std::abs(stroke.x) >= std::abs(stroke.y))
            completedSwipeDirection = stroke.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
        else
            completedSwipeDirection = stroke.y > 0 ? SwipeDirection::Up : SwipeDirection::Down;
        SetState(State::Recognized);
        return;
    }
}

// Pan ------------------------------------------------------------------------------------------------

bool PanRecognizer::touchesBegan(const std::vector<Touch>& touches) {
    // The state is not checked, so a second finger can join a pan that is already running.
    bool took = false;
    for (const Touch& t : touches) {
        if (t.phase != TouchPhase::Began || GetTrackingTouchCount() >= maximumNumberOfTouches) continue;
        Track(t);
        took = true;
    }
    if (took) {
        // Starting again from the new touch location keeps a shift caused by the joining finger
        // out of the next delta.
        previousLocation_ = touchLocation();
        deltaTranslation = glm::vec2(0.0f);
    }
    return took;
}

void PanRecognizer::touchesMoved(const std::vector<Touch>& touches) {
    if (GetTrackingTouchCount() < minimumNumberOfTouches) return;
    const glm::vec2 location = touchLocation();
    if (state() == State::Possible || state() == State::Began) {
        if (glm::distance(location, startTouchLocation()) < CmToPx(minPanDistanceCm)) return;
        // The first delta covers the whole way from the start, threshold included: from x = 100 to
        // 130 with a 20 pixel threshold it is 30 before scaling, and a next step to 134 gives 4.
        previousLocation_ = startTouchLocation();
    }
    deltaTranslation = GesturePackage::ScaleToDesign(location - previousLocation_);
    previousLocation_ = location;
    SetState(State::RecognizedAndStillRecognizing);
}

void PanRecognizer::touchesEnded(const std::vector<Touch>& touches) {
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) Untrack(t.fingerId);
    // With enough fingers left the pan goes on, measured from where the remaining ones are, so
    // lifting one does not look like movement.
    if (GetTrackingTouchCount() >= minimumNumberOfTouches) {
        previousLocation_ = touchLocation();
        return;
    }
    // Raised before the state changes, so handlers still see the pan as recognizing.
    if (state() == State::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
    SetState(State::FailedOrEnded);
}

// Pinch ----------------------------------------------------------------------------------------------

float PinchRecognizer::Distance() const {
    const auto& t = trackingTouches();
    return t.size() < 2 ? 0.0f : glm::distance(t[0].position, t[1].position);
}

bool PinchRecognizer::touchesBegan(const std::vector<Touch>& touches) {
    bool took = false;
    for (const Touch& t : touches) {
        if (t.phase != TouchPhase::Began || GetTrackingTouchCount() >= 2) continue;
        Track(t);
        took = true;
    }
    if (took && GetTrackingTouchCount() == 2) {
        // Both distances start from the moment the second finger is down; a single finger has no
        // distance to compare.
        startDistance_ = previousDistance_ = Distance();
        deltaScale = 0.0f;
        deltaDistance = 0.0f;
        if (state() == State::Possible) SetState(State::Began);
    }
    return took;
}

void PinchRecognizer::touchesMoved(const std::vector<Touch>& touches) {
    // A start distance of 0 is refused because deltaScale divides by it.
    if (GetTrackingTouchCount() < 2 || startDistance_ <= 0.0f) return;
    const float distance = Distance();
    // This threshold is in pixels, not centimetres. previousDistance_ stays put below it, so the
    // first delta includes the movement held back: from 200 with a threshold of 10, 206 is ignored
    // and 212 gives 12.
    if (state() == State::Began && std::abs(distance - startDistance_) < minimumScaleDistanceToRecognize) return;
    deltaDistance = distance - previousDistance_;
    // Measured against the start, not the previous step: start 200, previous 210 and now 230 give
    // a deltaDistance of 20 and a deltaScale of 0.1.
    deltaScale = deltaDistance / startDistance_;
    previousDistance_ = distance;
    SetState(State::RecognizedAndStillRecognizing);
}

void PinchRecognizer::touchesEnded(const std::vector<Touch>& touches) {
    // Read before fingers are dropped, so the decision below rests on the state at the start of
    // the call.
    const bool wasPinching = state() == State::RecognizedAndStillRecognizing;
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) Untrack(t.fingerId);
    // A pinch needs both fingers, so lifting either one ends it.
    if (GetTrackingTouchCount() >= 2) return;
    if (wasPinching) gestureCompleteEvent.Raise(*this);
    SetState(State::FailedOrEnded);
}

// Long press -----------------------------------------------------------------------------------------

bool LongPressRecognizer::touchesBegan(const std::vector<Touch>& touches) {
    if (state() != State::Possible) return false;
    int began = 0;
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began) ++began;
    // Counts the whole batch, not just the touches that began in it.
    const int onScreen = static_cast<int>(touches.size());
    if (requiredTouchesCount != -1 && onScreen != requiredTouchesCount) return false;
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began) Track(t);
    startTime_ = engine::Time::unscaledTime();
    waiting_ = began > 0;
    return waiting_;
}

void LongPressRecognizer::touchesMoved(const std::vector<Touch>& touches) {
    // Once the press is recognized waiting_ is false, so later movement no longer cancels it.
    if (!waiting_) return;
    const float limit = CmToPx(allowableMovementCm);
    for (const Touch& t : trackingTouches())
        if (glm::distance(t.position, t.rawPosition) > limit) {
            waiting_ = false;
            SetState(State::FailedOrEnded);
            return;
        }
}

// Recognition depends on time passing, not on a touch changing, so it is checked here. Clearing
// waiting_ makes it happen once per press.
void LongPressRecognizer::Tick() {
    if (!waiting_ || state() != State::Possible) return;
    if (engine::Time::unscaledTime() - startTime_ < minimumPressDuration) return;
    waiting_ = false;
    SetState(State::RecognizedAndStillRecognizing);
}

// Any lifted finger ends the gesture; one that ends before the minimum duration raises no complete
// event.
void LongPressRecognizer::touchesEnded(const std::vector<Touch>& touches) {
    const bool recognized = state() == State::RecognizedAndStillRecognizing;
    waiting_ = false;
    if (recognized) gestureCompleteEvent.Raise(*this);
    SetState(State::FailedOrEnded);
}

// Any touch ------------------------------------------------------------------------------------------

bool AnyTouchRecognizer::Inside(glm::vec2 p) const {
    // The edges count as inside.
    return p.x >= frame.xMin() && p.x <= frame.xMax() && p.y >= frame.yMin() && p.y <= frame.yMax();
}

bool AnyTouchRecognizer::touchesBegan(const std::vector<Touch>& touches) {
    bool entered = false;
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began && Inside(t.position) && !IsTracking(t.fingerId)) {
            Track(t);
            entered = true;
        }
    // Raised once for the batch, after its fingers are all tracked; in touchesMoved each entering
    // finger raises its own event.
    if (entered) onEnteredEvent.Raise(*this);
    return entered;
}

void AnyTouchRecognizer::touchesMoved(const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        if (t.phase != TouchPhase::Moved) continue;
        const bool inside = Inside(t.position);
        // Tracking doubles as the record of which fingers are inside, so an event is raised only
        // when a finger crosses the edge. A finger that went down outside can still enter by
        // sliding in.
        if (inside && !IsTracking(t.fingerId)) {
            Track(t);
            onEnteredEvent.Raise(*this);
        } else if (!inside && IsTracking(t.fingerId)) {
            // Raised before Untrack, so the handler still finds the leaving finger among the
            // tracked ones.
            onExitedEvent.Raise(*this);
            Untrack(t.fingerId);
        }
    }
}

void AnyTouchRecognizer::touchesEnded(const std::vector<Touch>& touches) {
    for (const Touch& t : touches)
        if ((t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) && IsTracking(t.fingerId)) {
            onExitedEvent.Raise(*this);
            Untrack(t.fingerId);
        }
}

}  // namespace YarvGame::Input

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

// Scripts get the pan and pinch deltas as fields; the other classes add only their name and base
// here.
YARV_LUA_PUBLISH(YarvGame_Input_Recognizers) {
    using namespace YarvGame::Input;
    engine::LuaClass<TapRecognizer>("TapRecognizer").Base<AbstractGestureRecognizer>();
    engine::LuaClass<PanRecognizer>("PanRecognizer")
        .Base<AbstractGestureRecognizer>()
        .Field("deltaTranslation", &PanRecognizer::deltaTranslation);
    engine::LuaClass<PinchRecognizer>("PinchRecognizer")
        .Base<AbstractGestureRecognizer>()
        .Field("deltaScale", &PinchRecognizer::deltaScale)
        .Field("deltaDistance", &PinchRecognizer::deltaDistance);
    engine::LuaClass<LongPressRecognizer>("LongPressRecognizer").Base<AbstractGestureRecognizer>();
    engine::LuaClass<AnyTouchRecognizer>("AnyTouchRecognizer").Base<AbstractGestureRecognizer>();
}
