/*
 * Turns a frame's touch list into began, moved and ended calls on a recognizer, and finds the
 * interface object under a beginning touch. recognizeTouches refreshes the tracked touches, then
 * walks the list backwards and makes each kind of call at most once. Subclasses steer it by
 * tracking touches and by calling SetState, which fires the event and resets. The raycast scratch
 * list and the last interface answer are static and unguarded, so all recognizers share them and
 * must run on one thread.
 */
#include "scene/input/GestureRecognizer.h"

#include <algorithm>

#include "engine/layers/LayerMask.h"
#include "engine/time/Time.h"

namespace YarvGame::Input {

using engine::Touch;
using engine::TouchPhase;

// The event fires before the reset, so handlers can still read the state, the tracked touches and
// their locations. Both tests use the argument and not state_, so a handler that changes the state
// does not prevent the reset. With the base reset, FailedOrEnded and Recognized therefore end as
// Possible when this returns.
void AbstractGestureRecognizer::SetState(GestureRecognizerState state) {
    state_ = state;
    if (state == GestureRecognizerState::RecognizedAndStillRecognizing || state == GestureRecognizerState::Recognized)
        fireRecognizedEvent();
    if (state == GestureRecognizerState::FailedOrEnded || state == GestureRecognizerState::Recognized) reset();
}

void AbstractGestureRecognizer::reset() {
    state_ = GestureRecognizerState::Possible;
    trackingTouches_.clear();
}

std::string AbstractGestureRecognizer::ToString() const {
    return "[GestureRecognizer] state: " + std::to_string(static_cast<int>(state_)) +
           ", trackingTouches: " + std::to_string(trackingTouches_.size());
}

// The mean of the tracked positions: (100, 200) and (300, 400) give (200, 300). With nothing
// tracked the result is (0, 0), which is also a valid position, so check the tracking count where
// the difference matters.
glm::vec2 AbstractGestureRecognizer::touchLocation() const {
    if (trackingTouches_.empty()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Touch& t : trackingTouches_) sum += t.position;
    return sum / static_cast<float>(trackingTouches_.size());
}

// The same mean over the start positions, which RefreshTracked preserves from the moment each
// touch was tracked.
glm::vec2 AbstractGestureRecognizer::startTouchLocation() const {
    if (trackingTouches_.empty()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Touch& t : trackingTouches_) sum += t.rawPosition;
    return sum / static_cast<float>(trackingTouches_.size());
}

// Skipping duplicates also means that the list's size changes whenever its content does, and
// AskInterface compares just the size.
void AbstractGestureRecognizer::AddExcludeUIModuleList(const std::string& name) {
    if (std::find(excludeUIModuleList.begin(), excludeUIModuleList.end(), name) == excludeUIModuleList.end())
        excludeUIModuleList.push_back(name);
}

// A finger is held once, so it cannot weigh double in the mean locations. The touch is stored as a
// copy that RefreshTracked brings up to date.
void AbstractGestureRecognizer::Track(const Touch& touch) {
    if (!IsTracking(touch.fingerId)) trackingTouches_.push_back(touch);
}

bool AbstractGestureRecognizer::IsTracking(int fingerId) const {
    return std::any_of(trackingTouches_.begin(), trackingTouches_.end(),
                       [&](const Touch& t) { return t.fingerId == fingerId; });
}

void AbstractGestureRecognizer::Untrack(int fingerId) {
    std::erase_if(trackingTouches_, [&](const Touch& t) { return t.fingerId == fingerId; });
}

// A tracked finger missing from the frame's list keeps its last known values and stays tracked.
void AbstractGestureRecognizer::RefreshTracked(const std::vector<Touch>& touches) {
    for (Touch& tracked : trackingTouches_)
        for (const Touch& t : touches)
            if (t.fingerId == tracked.fingerId) {
                // The assignment below overwrites the whole touch, so the start position is saved
                // first and put back afterwards.
                const glm::vec2 start = tracked.rawPosition;
                tracked = t;
                tracked.rawPosition = start;
            }
}

// Selects by finger and not by phase: when one of two tracked fingers moves, the subset holds
// both, and the receiving method has to look at the phases itself. The buffer is reused, so its
// content lasts until the next call.
void AbstractGestureRecognizer::BuildSubset(const std::vector<Touch>& touches) {
    subset_.clear();
    for (const Touch& t : touches)
        if (alwaysSendTouchesMoved || IsTracking(t.fingerId)) subset_.push_back(t);
}

void AbstractGestureRecognizer::recognizeTouches(std::vector<Touch>& touches) {
    if (!enabled || state_ == GestureRecognizerState::FailedOrEnded || state_ == GestureRecognizerState::Recognized)
        return;
    sentBegan_ = sentMoved_ = sentEnded_ = false;
    // Done before any callback, so that touchLocation already gives this frame's positions inside
    // touchesMoved and touchesEnded.
    RefreshTracked(touches);
    // The index is tested and then lowered, which reaches 0 without wrapping the unsigned value.
    for (size_t i = touches.size(); i-- > 0;) {
        const Touch touch = touches[i];
        switch (touch.phase) {
            case TouchPhase::Began: {
                if (sentBegan_) break;
                // A touch outside the frame leaves sentBegan_ unset, so another beginning touch
                // inside it can still start the gesture.
                if (boundaryFrame) {
                    const engine::Rect& f = *boundaryFrame;
                    if (touch.position.x < f.xMin() || touch.position.x > f.xMax() || touch.position.y < f.yMin() ||
                        touch.position.y > f.yMax())
                        break;
                }
                // Both checks run before touchesBegan so that it can already read the flags. They
                // describe this one touch and stay as they are until a later beginning touch is
                // checked.
                CheckIsInUI(touch);
                CheckIsIn3DUI(touch);
                // A recognizer with z-index 0 takes nothing away from the others, even when it
                // accepts the touch.
                if (touchesBegan(touches) && zIndex > 0) {
                    // Later recognizers must not see the touches this one took; keep walking those left.
                    size_t removedBefore = 0;
                    // Counts the entries below i that are about to go, to keep the walk in step.
                    // For Began, Moved, Began with i = 2, one lies below; the erase leaves just
                    // Moved, i becomes 1, and the next round visits index 0. Without the
                    // correction it would read index 1, past the end.
                    for (size_t j = 0; j < i; ++j)
                        if (touches[j].phase == TouchPhase::Began) ++removedBefore;
                    // Removes every beginning touch, not just the one tested here, including those
                    // outside the boundary frame.
                    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Began; });
                    i -= removedBefore;
                }
                // Set even when touchesBegan declined: it was given the whole list and is not
                // asked twice in a frame.
                sentBegan_ = true;
                break;
            }
            case TouchPhase::Stationary:
                // With the flag set, a finger held still takes the moved path as well.
                if (!MoveIsCheckStationary) break;
                [[fallthrough]];
            case TouchPhase::Moved:
                if (sentMoved_) break;
                BuildSubset(touches);
                // Not marked as sent, so that a touch tracked later in this walk can still bring a
                // moved call.
                if (subset_.empty()) break;
                touchesMoved(subset_);
                sentMoved_ = true;
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (sentEnded_) break;
                BuildSubset(touches);
                if (subset_.empty()) break;
                // The base does not untrack ended touches here; that is up to the override,
                // through Untrack or a state that resets.
                touchesEnded(subset_);
                sentEnded_ = true;
                break;
        }
    }
}

namespace {

// The interface object a pick settles on before its layer is tested: the selected object, else the
// nearest hit unless its raycaster is excluded.
engine::SceneObject* CandidateOf(engine::EventSystem& es, const std::vector<engine::RaycastResult>& results) {
    // A selected object wins wherever the touch lies; the raycast results then play no part.
    engine::SceneObject* candidate = es.currentSelectedGameObject();
    if (!candidate && !results.empty() && results.front().gameObject) {
        const auto& excluded = AbstractGestureRecognizer::excludeUIModuleList;
        engine::GraphicRaycaster* module = results.front().module.Get();
        const bool isExcluded =
            module && std::find(excluded.begin(), excluded.end(), module->sceneObject()->name()) != excluded.end();
        // When the front hit is excluded there is no candidate at all; the hits behind it are not
        // tried.
        if (!isExcluded) candidate = results.front().gameObject.Get();
    }
    return candidate;
}

// One list reused by every pick to save allocations. Its content holds until the next raycast into
// it, so results have to be read before that.
std::vector<engine::RaycastResult>& Scratch() {
    static std::vector<engine::RaycastResult> results;
    return results;
}

engine::SceneObject* PickCandidate(engine::EventSystem& es, glm::vec2 position) {
    es.RaycastAll(position, Scratch());
    return CandidateOf(es, Scratch());
}

// The layer is tested on the one candidate already chosen, so a "UI" object lying behind a "3DUI"
// one is not reported.
engine::SceneObject* OnLayer(engine::SceneObject* candidate, const char* layerName) {
    return candidate && candidate->layer() == engine::LayerMask::NameToLayer(layerName) ? candidate : nullptr;
}

// Every pick of the checks uses the beginning touch's position, so a check comes down to "is any
// pointer over the interface, and what lies there under this touch". Every recognizer that sees the
// same beginning touch in a frame asks the same question: the answer is kept for the frame.
struct InterfaceAnswer {
    // No real frame has this number, so the first question cannot match the empty answer.
    int64_t frame = -1;
    glm::vec2 position{0.0f};
    glm::vec2 mouse{0.0f};
    const engine::EventSystem* eventSystem = nullptr;
    const engine::SceneObject* selected = nullptr;
    // The length of the exclusion list stands in for its content, which works as long as names are
    // only added.
    size_t excluded = 0;
    bool touchSupported = true;
    bool anyOver = false;
    engine::Handle<engine::SceneObject> candidate;

    // Compares what was asked and leaves out the two results, anyOver and candidate. A new input
    // that can change the answer must be added here, or a stale answer is returned.
    bool SameQuestion(const InterfaceAnswer& o) const {
        return frame == o.frame && position == o.position && mouse == o.mouse && eventSystem == o.eventSystem &&
               selected == o.selected && excluded == o.excluded && touchSupported == o.touchSupported;
    }
};

// Returns a reference to the static answer, which the next differing question overwrites, so
// callers should read it at once.
const InterfaceAnswer& AskInterface(engine::EventSystem& es, glm::vec2 position) {
    static InterfaceAnswer last;
    InterfaceAnswer q;
    q.frame = engine::Time::frameCount();
    q.position = position;
    q.touchSupported = engine::Input::touchSupported();
    // With touch support the mouse has no say in the answer, so it is fixed at zero to keep its
    // movement from causing misses.
    q.mouse = q.touchSupported ? glm::vec2(0.0f) : engine::Input::mousePosition();
    q.eventSystem = &es;
    q.selected = es.currentSelectedGameObject();
    q.excluded = AbstractGestureRecognizer::excludeUIModuleList.size();
    // Five recognizers that each check "UI" and "3DUI" for the same touch ask ten times, and nine
    // of these end here unless the selection changes in between.
    if (q.SameQuestion(last)) return last;
    // Any pointer over the interface will do; the beginning touch's own finger is asked first, as its
    // raycast is also the pick's.
    bool picked = false;
    if (q.touchSupported) {
        const auto& touches = engine::Input::touches();
        // Only a position is passed in, so the finger is recognised by an exact match of its
        // position.
        const bool ownFingerListed =
            std::any_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.position == position; });
        if (ownFingerListed) {
            es.RaycastAll(position, Scratch());
            // picked records that the scratch list already holds the hits for this position, which
            // saves a second raycast below.
            q.anyOver = picked = !Scratch().empty();
        }
        for (size_t i = 0; !q.anyOver && i < touches.size(); ++i) {
            // This position has just been raycast and found empty.
            if (touches[i].position == position) continue;
            q.anyOver = es.IsPointerOverGameObject(touches[i].fingerId);
        }
    } else {
        q.anyOver = es.IsPointerOverGameObject(-1);
    }
    // anyOver may come from another finger. If one finger rests on a button while a new touch
    // lands on open ground, the pick at the new touch hits nothing, and the candidate is the
    // selected object or null.
    if (q.anyOver)
        q.candidate =
            engine::Handle<engine::SceneObject>(picked ? CandidateOf(es, Scratch()) : PickCandidate(es, position));
    last = q;
    return last;
}

}  // namespace

// Raycasts on each call, without the per-frame answer and without asking whether any pointer is
// over the interface. Null when there is no event system or the candidate is on another layer.
engine::SceneObject* AbstractGestureRecognizer::GetUISelectSceneObject(glm::vec2 position) {
    engine::EventSystem* es = engine::EventSystem::current();
    return es ? OnLayer(PickCandidate(*es, position), "UI") : nullptr;
}

engine::SceneObject* AbstractGestureRecognizer::Get3DUISelectSceneObject(glm::vec2 position) {
    engine::EventSystem* es = engine::EventSystem::current();
    return es ? OnLayer(PickCandidate(*es, position), "3DUI") : nullptr;
}

// Without an event system the earlier values stay untouched. Otherwise they are cleared first, so
// that the early return means "not on the interface".
void AbstractGestureRecognizer::CheckIsInUI(const Touch& touch) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return;
    isOnUI = false;
    isOnUI_Obj = {};
    const InterfaceAnswer& a = AskInterface(*es, touch.position);
    if (!a.anyOver) return;
    isOnUI_Obj = engine::Handle<engine::SceneObject>(OnLayer(a.candidate.Get(), "UI"));
    // Derived from the handle, so a candidate on another layer also gives false.
    isOnUI = static_cast<bool>(isOnUI_Obj);
}

// Usually answered from what CheckIsInUI has just asked, as both pass the same touch position.
void AbstractGestureRecognizer::CheckIsIn3DUI(const Touch& touch) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return;
    isOn3DGUI = false;
    isOn3DUI_Obj = {};
    const InterfaceAnswer& a = AskInterface(*es, touch.position);
    if (!a.anyOver) return;
    isOn3DUI_Obj = engine::Handle<engine::SceneObject>(OnLayer(a.candidate.Get(), "3DUI"));
    isOn3DGUI = static_cast<bool>(isOn3DUI_Obj);
}

}  // namespace YarvGame::Input

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH_ENUM(YarvGame_Input_GestureRecognizerState) {
    using YarvGame::Input::GestureRecognizerState;
    engine::LuaEnum<GestureRecognizerState>("GestureRecognizerState")
        .Value("Possible", GestureRecognizerState::Possible)
        .Value("Began", GestureRecognizerState::Began)
        .Value("FailedOrEnded", GestureRecognizerState::FailedOrEnded)
        .Value("RecognizedAndStillRecognizing", GestureRecognizerState::RecognizedAndStillRecognizing)
        .Value("Recognized", GestureRecognizerState::Recognized);
}

// Scripts can read the state but not drive it: it has just a getter here, and SetState and the
// tracking methods are left out.
YARV_LUA_PUBLISH(YarvGame_Input_AbstractGestureRecognizer) {
    using YarvGame::Input::AbstractGestureRecognizer;
    engine::LuaClass<AbstractGestureRecognizer>("AbstractGestureRecognizer")
        .Field("enabled", &AbstractGestureRecognizer::enabled)
        // nil when there is none; a script's Rect sets it by value, nil clears it.
        .Property(
            "boundaryFrame", [](const AbstractGestureRecognizer& r) { return r.boundaryFrame; },
            [](AbstractGestureRecognizer& r, const engine::Rect* frame) {
                // The rectangle is copied, so a script that later alters its own Rect has to
                // assign it again.
                r.boundaryFrame = frame ? std::optional<engine::Rect>(*frame) : std::nullopt;
            })
        .Field("zIndex", &AbstractGestureRecognizer::zIndex)
        .Field("isOnUI", &AbstractGestureRecognizer::isOnUI)
        .Field("isOn3DGUI", &AbstractGestureRecognizer::isOn3DGUI)
        .Field("isOnUI_Obj", &AbstractGestureRecognizer::isOnUI_Obj)
        .Field("isOn3DUI_Obj", &AbstractGestureRecognizer::isOn3DUI_Obj)
        .Field("MoveIsCheckStationary", &AbstractGestureRecognizer::MoveIsCheckStationary)
        .Field("alwaysSendTouchesMoved", &AbstractGestureRecognizer::alwaysSendTouchesMoved)
        .Property("state", &AbstractGestureRecognizer::state)
        .Method("touchLocation", &AbstractGestureRecognizer::touchLocation)
        .Method("startTouchLocation", &AbstractGestureRecognizer::startTouchLocation)
        .Method("GetTrackingTouchCount", &AbstractGestureRecognizer::GetTrackingTouchCount)
        .Method("ToString", &AbstractGestureRecognizer::ToString)
        // Read-only: the list only grows, through AddExcludeUIModuleList.
        .StaticProperty("excludeUIModuleList", [] { return AbstractGestureRecognizer::excludeUIModuleList; })
        .Static("AddExcludeUIModuleList", &AbstractGestureRecognizer::AddExcludeUIModuleList);
}
