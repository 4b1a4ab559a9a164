/*
 * Starts timelines from an animator's state changes. TimelineState hands its enter or exit
 * template to the TimelineCtrlWithAnimator on the animator's own object, which spawns an instance
 * of the template, gives it the actors and plays it. A started player stays in playingTML_ until
 * its Stopped event removes it, and OnDestroy stops those left before releasing the shared loader.
 */
#include "tracks/presentation/TimelineCtrlWithAnimator.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

// Made on the first request and reused by later plays; null when the environment gives none, which
// PlayTimeLine checks.
IResLoader* TimelineCtrlWithAnimator::resLoader() {
    if (!m_resLoader) m_resLoader = YarvTimelineCtrl::Env()->CreateResLoader();
    return m_resLoader.get();
}

YarvTimelineCtrl* TimelineCtrlWithAnimator::PlayTimeLine(engine::SceneObject* templ, bool playFromLoopStart) {
    // Checked before anything is stopped, so a bad template leaves a running loop alone.
    if (!templ || !templ->GetComponent<YarvTimelineCtrl>()) return nullptr;
    // A looping timeline would never end by itself: the next one takes its place.
    if (YarvTimelineCtrl* last = lastTMLCtrl.Get(); last && last->RangeLoop && last->IsPlaying()) last->Stop(true);
    IResLoader* loader = resLoader();
    if (!loader) return nullptr;
    // Generate asks by name only, so the template itself is handed to the loader first.
    loader->Preload(templ, false);
    std::shared_ptr<IRes> res = loader->Generate(templ->name(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    engine::SceneObject* instance = res ? res->SceneObject() : nullptr;
    YarvTimelineCtrl* ctrl = instance ? instance->GetComponent<YarvTimelineCtrl>() : nullptr;
    if (!ctrl) return nullptr;
    instance->SetActive(true);
    // The actors and the start mode go in before Play, so that they are there when it begins.
    ctrl->ownerActor = owner;
    ctrl->targetActor = target;
    ctrl->actors = actors;
    ctrl->PlayFromLoopStart = playFromLoopStart;
    ctrl->Play();
    lastTMLCtrl = engine::Handle<YarvTimelineCtrl>(ctrl);
    playingTML_.push_back(lastTMLCtrl);
    engine::Handle<TimelineCtrlWithAnimator> self(this);
    engine::Handle<YarvTimelineCtrl> played(ctrl);
    // The handler holds handles, not pointers: the player can stop after this component is gone,
    // and self.Get() then gives null.
    ctrl->Stopped.Add(engine::Event<>::Handler::Of([self, played] {
        if (TimelineCtrlWithAnimator* me = self.Get()) {
            auto& list = me->playingTML_;
            list.erase(std::remove(list.begin(), list.end(), played), list.end());
        }
    }));
    return ctrl;
}

void TimelineCtrlWithAnimator::OnDestroy() {
    // Each stop removes its player from the list, so walk a copy, the latest first.
    auto playing = playingTML_;
    // A player destroyed in the meantime gives null and is skipped.
    for (auto it = playing.rbegin(); it != playing.rend(); ++it)
        if (YarvTimelineCtrl* ctrl = it->Get()) ctrl->Stop(true);
    playingTML_.clear();
    if (m_resLoader) m_resLoader->Release();
}

void TimelineState::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    Play(animator, enterTML.Get());
}

void TimelineState::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    Play(animator, exitTML.Get());
}

void TimelineState::Play(engine::Animator& animator, engine::SceneObject* templ) {
    // A state may leave either template unset; that counts as no error and logs nothing.
    if (!templ) return;
    const std::string& who = animator.sceneObject()->name();
    if (!templ->GetComponent<YarvTimelineCtrl>()) {
        engine::Log::ErrorF("{}: the timeline template {} is invalid (it has no YarvTimelineCtrl)", who, templ->name());
        return;
    }
    auto* player = animator.sceneObject()->GetComponent<TimelineCtrlWithAnimator>();
    if (!player) {
        engine::Log::ErrorF("{} has no TimelineCtrlWithAnimator component", who);
        return;
    }
    player->PlayTimeLine(templ, false);
}

// Scripts must set owner, target and actors before PlayTimeLine, which hands them to the new
// player.
YARV_LUA_PUBLISH(TimelineCtrlWithAnimator) {
    using T = TimelineCtrlWithAnimator;
    engine::LuaClass<T>("TimelineCtrlWithAnimator")
        .Base<engine::Component>()
        .Method("PlayTimeLine", &T::PlayTimeLine)
        .Field("owner", &T::owner)
        .Field("target", &T::target)
        .Field("actors", &T::actors)
        .Property("resLoader", &T::sharedResLoader);
}

}  // namespace YarvTimeline
