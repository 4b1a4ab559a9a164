#pragma once
// The recognizer base of the gesture package: the frame's touches are handed to every registered
// recognizer in z-index order, and the base records, for the touch that begins a gesture, whether it
// lay over the interface ("UI") or the 3D interface ("3DUI"), so that receivers can ignore gestures
// that begin there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/common/ScopeGuard.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

namespace YarvGame::Input {

enum class GestureRecognizerState : int32_t {
    Possible = 0,
    Began = 1,
    FailedOrEnded = 2,
    RecognizedAndStillRecognizing = 3,
    Recognized = 4,
};

// A recognizer's event: handlers keyed by their owner, so that a receiver can take its own back out.
// Handlers added or removed while the event is raised take effect from the next raise.
template <class R>
class GestureEvent {
public:
    using Handler = std::function<void(R&)>;
    void Add(const void* key, Handler handler) { handlers_.emplace_back(key, std::move(handler)); }
    void Remove(const void* key) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == key) {
                handlers_.erase(it);
                return;
            }
    }
    bool empty() const { return handlers_.empty(); }
    size_t size() const { return handlers_.size(); }
    void Raise(R& recognizer) {
        if (handlers_.empty()) return;
        if (raising_) {
            // Raised again from one of its own handlers: the outer raise still walks the kept copy.
            auto nested = handlers_;
            for (auto& [key, h] : nested) h(recognizer);
            return;
        }
        snapshot_ = handlers_;
        raising_ = true;
        engine::ScopeExit lower{[this] { raising_ = false; }};
        for (auto& [key, h] : snapshot_) h(recognizer);
    }

private:
    bool raising_ = false;
    std::vector<std::pair<const void*, Handler>> handlers_;
    std::vector<std::pair<const void*, Handler>> snapshot_;
};

class AbstractGestureRecognizer : public std::enable_shared_from_this<AbstractGestureRecognizer> {
public:
    virtual ~AbstractGestureRecognizer() = default;

    bool enabled = true;
    // When set, a beginning touch must lie inside it (edges included), in screen pixels.
    std::optional<engine::Rect> boundaryFrame;
    uint32_t zIndex = 0;
    bool isOnUI = false;
    bool isOn3DGUI = false;
    engine::Handle<engine::SceneObject> isOnUI_Obj;
    engine::Handle<engine::SceneObject> isOn3DUI_Obj;
    // Names of raycaster objects whose interface hits do not count; shared by all recognizers.
    static inline std::vector<std::string> excludeUIModuleList;
    bool MoveIsCheckStationary = false;
    bool alwaysSendTouchesMoved = false;

    GestureRecognizerState state() const { return state_; }
    // 3 and 4 fire the recognized event; 2 and 4 then reset the recognizer.
    void SetState(GestureRecognizerState state);

    virtual std::string ToString() const;
    int CompareTo(const AbstractGestureRecognizer& other) const {
        return zIndex < other.zIndex ? -1 : (zIndex > other.zIndex ? 1 : 0);
    }
    virtual bool touchesBegan(const std::vector<engine::Touch>& touches) { return false; }
    virtual void touchesMoved(const std::vector<engine::Touch>& touches) {}
    virtual void touchesEnded(const std::vector<engine::Touch>& touches) {}
    virtual void fireRecognizedEvent() = 0;
    // Called by the package once a frame after the dispatch, for recognizers that wait on time.
    virtual void Tick() {}

    glm::vec2 touchLocation() const;
    glm::vec2 startTouchLocation() const;
    int32_t GetTrackingTouchCount() const { return static_cast<int32_t>(trackingTouches_.size()); }
    static void AddExcludeUIModuleList(const std::string& name);

    // The dispatch of one frame; recognizers that accept beginning touches may remove them from the list.
    void recognizeTouches(std::vector<engine::Touch>& touches);

    // The UI checks for one beginning touch (exposed for the touch helpers and tests).
    void CheckIsInUI(const engine::Touch& touch);
    void CheckIsIn3DUI(const engine::Touch& touch);
    static engine::SceneObject* GetUISelectSceneObject(glm::vec2 position);
    static engine::SceneObject* Get3DUISelectSceneObject(glm::vec2 position);

protected:
    // State Possible, no touch tracked.
    virtual void reset();
    void Track(const engine::Touch& touch);
    bool IsTracking(int fingerId) const;
    void Untrack(int fingerId);
    const std::vector<engine::Touch>& trackingTouches() const { return trackingTouches_; }

private:
    void RefreshTracked(const std::vector<engine::Touch>& touches);
    void BuildSubset(const std::vector<engine::Touch>& touches);

    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    std::vector<engine::Touch> trackingTouches_;
    std::vector<engine::Touch> subset_;
    bool sentBegan_ = false;
    bool sentMoved_ = false;
    bool sentEnded_ = false;
};

}  // namespace YarvGame::Input
