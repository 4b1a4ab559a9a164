#pragma once
// Objects that tracks spawn can follow the timeline that plays them: a TimelineMonoBase on the spawned
// object gets the hooks, and TimelineMonoBaseCtrl lets a track call them without knowing whether the object
// carries one.

#include <memory>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace YarvTimeline {

class TimelineMonoBase : public engine::Component {
public:
    TimelineMonoBase() = default;
    TimelineMonoBase(const TimelineMonoBase& other) : Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TimelineMonoBase>(*this); }

    virtual void OnTimelinePrepare() {}
    virtual void OnTimelinePlay(bool isPlay) {}
    // The clip that spawned the object ended.
    virtual void OnTimelineRelease() {}
    virtual void OnTimelinePause(bool isPause) {}
    virtual void OnTimelineDestory() {}
};

struct TimelineMonoBaseCtrl {
    // On the object itself only: an effect's children follow through their root's component.
    static TimelineMonoBase* GetComponent(engine::SceneObject* effectGo);
    static void OnTimelinePrepare(engine::SceneObject* effectGo);
    static void OnTimelinePlay(engine::SceneObject* effectGo, bool isPlay);
    static void OnTimelinePause(engine::SceneObject* effectGo, bool isPause);
    static void OnTimelineRelease(engine::SceneObject* effectGo);
    static void OnTimelineDestory(engine::SceneObject* effectGo);
};

}  // namespace YarvTimeline
