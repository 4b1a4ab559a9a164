#include "scene/input/GestureRecognizer.h"

#include <algorithm>

#include "engine/layers/LayerMask.h"

namespace YarvGame::Input {

using engine::Touch;
using engine::TouchPhase;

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

glm::vec2 AbstractGestureRecognizer::touchLocation() const {
    if (trackingTouches_.empty()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Touch& t : trackingTouches_) sum += t.position;
    return sum / static_cast<float>(trackingTouches_.size());
}

glm::vec2 AbstractGestureRecognizer::startTouchLocation() const {
    if (trackingTouches_.empty()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Touch& t : trackingTouches_) sum += t.rawPosition;
    return sum / static_cast<float>(trackingTouches_.size());
}

void AbstractGestureRecognizer::AddExcludeUIModuleList(const std::string& name) {
    if (std::find(excludeUIModuleList.begin(), excludeUIModuleList.end(), name) == excludeUIModuleList.end())
        excludeUIModuleList.push_back(name);
}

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

void AbstractGestureRecognizer::RefreshTracked(const std::vector<Touch>& touches) {
    for (Touch& tracked : trackingTouches_)
        for (const Touch& t : touches)
            if (t.fingerId == tracked.fingerId) {
                const glm::vec2 start = tracked.rawPosition;
                tracked = t;
                tracked.rawPosition = start;
            }
}

void AbstractGestureRecognizer::BuildSubset(const std::vector<Touch>& touches) {
    subset_.clear();
    for (const Touch& t : touches)
        if (alwaysSendTouchesMoved || IsTracking(t.fingerId)) subset_.push_back(t);
}

void AbstractGestureRecognizer::recognizeTouches(std::vector<Touch>& touches) {
    if (!enabled || state_ == GestureRecognizerState::FailedOrEnded || state_ == GestureRecognizerState::Recognized)
        return;
    sentBegan_ = sentMoved_ = sentEnded_ = false;
    RefreshTracked(touches);
    for (size_t i = touches.size(); i-- > 0;) {
        const Touch touch = touches[i];
        switch (touch.phase) {
            case TouchPhase::Began: {
                if (sentBegan_) break;
                if (boundaryFrame) {
                    const engine::Rect& f = *boundaryFrame;
                    if (touch.position.x < f.xMin() || touch.position.x > f.xMax() || touch.position.y < f.yMin() ||
                        touch.position.y > f.yMax())
                        break;
                }
                CheckIsInUI(touch);
                CheckIsIn3DUI(touch);
                if (touchesBegan(touches) && zIndex > 0) {
                    // Later recognizers must not see the touches this one took; keep walking those left.
                    size_t removedBefore = 0;
                    for (size_t j = 0; j < i; ++j)
                        if (touches[j].phase == TouchPhase::Began) ++removedBefore;
                    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Began; });
                    i -= removedBefore;
                }
                sentBegan_ = true;
                break;
            }
            case TouchPhase::Stationary:
                if (!MoveIsCheckStationary) break;
                [[fallthrough]];
            case TouchPhase::Moved:
                if (sentMoved_) break;
                BuildSubset(touches);
                if (subset_.empty()) break;
                touchesMoved(subset_);
                sentMoved_ = true;
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (sentEnded_) break;
                BuildSubset(touches);
                if (subset_.empty()) break;
                touchesEnded(subset_);
                sentEnded_ = true;
                break;
        }
    }
}

namespace {

engine::SceneObject* PickOnLayer(glm::vec2 position, const char* layerName) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return nullptr;
    static std::vector<engine::RaycastResult> results;
    es->RaycastAll(position, results);
    engine::SceneObject* candidate = es->currentSelectedGameObject();
    if (!candidate && !results.empty() && results.front().gameObject) {
        const auto& excluded = AbstractGestureRecognizer::excludeUIModuleList;
        engine::GraphicRaycaster* module = results.front().module.Get();
        const bool isExcluded =
            module && std::find(excluded.begin(), excluded.end(), module->sceneObject()->name()) != excluded.end();
        if (!isExcluded) candidate = results.front().gameObject.Get();
    }
    if (candidate && candidate->layer() == engine::LayerMask::NameToLayer(layerName)) return candidate;
    return nullptr;
}

// Runs `pick` for each pointer over the event system's objects until `done`, is over the event system's objects, as the
// two checks share it.
template <class Pick, class Done>
void CheckPointers(Pick&& pick, Done&& done) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (engine::Input::touchSupported()) {
        for (const Touch& t : engine::Input::touches()) {
            if (!es->IsPointerOverGameObject(t.fingerId)) continue;
            pick();
            if (done()) break;
        }
    } else if (es->IsPointerOverGameObject(-1)) {
        pick();
    }
}

}  // namespace

engine::SceneObject* AbstractGestureRecognizer::GetUISelectSceneObject(glm::vec2 position) {
    return PickOnLayer(position, "UI");
}

engine::SceneObject* AbstractGestureRecognizer::Get3DUISelectSceneObject(glm::vec2 position) {
    return PickOnLayer(position, "3DUI");
}

void AbstractGestureRecognizer::CheckIsInUI(const Touch& touch) {
    if (!engine::EventSystem::current()) return;
    isOnUI = false;
    isOnUI_Obj = {};
    CheckPointers(
        [&] {
            isOnUI_Obj = engine::Handle<engine::SceneObject>(GetUISelectSceneObject(touch.position));
            isOnUI = static_cast<bool>(isOnUI_Obj);
        },
        [&] { return isOnUI || isOn3DGUI; });
}

void AbstractGestureRecognizer::CheckIsIn3DUI(const Touch& touch) {
    if (!engine::EventSystem::current()) return;
    isOn3DGUI = false;
    isOn3DUI_Obj = {};
    CheckPointers(
        [&] {
            isOn3DUI_Obj = engine::Handle<engine::SceneObject>(Get3DUISelectSceneObject(touch.position));
            isOn3DGUI = static_cast<bool>(isOn3DUI_Obj);
        },
        [&] { return isOn3DGUI || isOnUI; });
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

YARV_LUA_PUBLISH(YarvGame_Input_AbstractGestureRecognizer) {
    using YarvGame::Input::AbstractGestureRecognizer;
    engine::LuaClass<AbstractGestureRecognizer>("AbstractGestureRecognizer")
        .Field("enabled", &AbstractGestureRecognizer::enabled)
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
        .Static("AddExcludeUIModuleList", &AbstractGestureRecognizer::AddExcludeUIModuleList);
}
