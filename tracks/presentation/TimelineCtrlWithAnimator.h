#pragma once
// Timelines started by an animated object: TimelineCtrlWithAnimator plays timeline templates with the
// object's owner, target and actors, lets a looping one give way to the next, and stops whatever still plays
// when it goes; TimelineState, on an animator state, plays a template when the state is entered or left.

#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

class IResLoader;

class TimelineCtrlWithAnimator : public engine::Component {
public:
    TimelineCtrlWithAnimator() = default;
    // A copy plays nothing of the original's and makes its own loader.
    TimelineCtrlWithAnimator(const TimelineCtrlWithAnimator& other)
        : engine::Component(other), owner(other.owner), target(other.target), actors(other.actors) {}
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<TimelineCtrlWithAnimator>(*this);
    }

    engine::Handle<engine::SceneObject> owner;
    engine::Handle<engine::SceneObject> target;
    std::vector<engine::Handle<engine::SceneObject>> actors;

    IResLoader* resLoader();
    // The same as a share, for holders that may outlive the component (scripts).
    std::shared_ptr<IResLoader> sharedResLoader() {
        resLoader();
        return m_resLoader;
    }
    // None when the template is missing or carries no player.
    YarvTimelineCtrl* PlayTimeLine(engine::SceneObject* templ, bool playFromLoopStart);
    const std::vector<engine::Handle<YarvTimelineCtrl>>& playingTML() const { return playingTML_; }

    void OnDestroy() override;

private:
    std::shared_ptr<IResLoader> m_resLoader;
    std::vector<engine::Handle<YarvTimelineCtrl>> playingTML_;
    engine::Handle<YarvTimelineCtrl> lastTMLCtrl;
};

class TimelineState : public engine::StateMachineBehaviour {
public:
    engine::Handle<engine::SceneObject> enterTML;
    engine::Handle<engine::SceneObject> exitTML;

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;

private:
    static void Play(engine::Animator& animator, engine::SceneObject* templ);
};

}  // namespace YarvTimeline
