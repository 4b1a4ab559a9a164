/*
 * Every operation walks the effect's hierarchy once per component kind through ForEachActive,
 * which fills a shared list, applies a callback and empties the list. Play activates the object
 * before the first search, because the searches skip inactive objects, and it hands the animators
 * to PlayAnim only when playing. The lists are static, so the calls belong on one thread.
 */
#include "timeline/player/PlayEffectController.h"

#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/CameraRig.h"
#include "engine/render/TrailRenderer.h"
#include "timeline/player/TrailPause.h"
#include "timeline/player/YarvTmlPool.h"

namespace YarvTimeline {

namespace {
// Lists of the kinds the pool has none for; the same discipline.
std::vector<engine::Animator*>& Animators() {
    static std::vector<engine::Animator*> list;
    return list;
}
std::vector<engine::Animation*>& Animations() {
    static std::vector<engine::Animation*> list;
    return list;
}

// A callback must not start another walk over the same list, since that would change it under the
// running loop. Clearing at the end leaves no component pointers behind for the next walk.
template <class T, class F>
void ForEachActive(engine::SceneObject* root, std::vector<T*>& list, F&& f) {
    root->GetComponentsInChildren(list, false);
    for (T* item : list) f(*item);
    list.clear();
}
}  // namespace

void PlayEffectController::Play(engine::SceneObject* effectGo, float time) { Play(effectGo, true, time); }

void PlayEffectController::Play(engine::SceneObject* effectGo, bool isPlay, float time) {
    if (!effectGo) return;
    effectGo->SetActive(true);
    ForEachActive(effectGo, YarvTmlPool::Particles, [&](engine::ParticleSystem& ps) {
        if (isPlay) {
            // Any nonzero time is simulated, whereas PlayAnim applies an offset only above 0.
            if (time != 0) ps.Simulate(time, true, true, true);
            ps.Play(true);
        } else {
            ps.Stop(true, engine::ParticleSystemStopBehavior::StopEmitting);
        }
    });
    ForEachActive(effectGo, YarvTmlPool::MeshRenders, [&](engine::MeshRenderer& r) { r.SetEnabled(isPlay); });
    if (isPlay) {
        PlayAnim(effectGo, time);
        return;
    }
    ForEachActive(effectGo, YarvTmlPool::TrailRenders, [](engine::TrailRenderer& t) { t.Clear(); });
}

void PlayEffectController::PlayAnim(engine::SceneObject* effectGo, float time) {
    if (!effectGo) return;
    ForEachActive(effectGo, Animators(), [&](engine::Animator& animator) {
        const engine::AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
        // A state without a name cannot be replayed by name. The return leaves only the callback,
        // so the walk goes on to the next animator.
        if (state.name.empty()) return;
        if (time > 0)
            animator.PlayInFixedTime(state.name, -1, time);
        else
            animator.Play(state.name, -1);
    });
}

void PlayEffectController::Pause(engine::SceneObject* effectGo, bool isPause) {
    if (!effectGo) return;
    // An effect that ran at speed 2 before the pause comes back at 1.
    const float speed = isPause ? 0.0f : 1.0f;
    ForEachActive(effectGo, Animations(), [&](engine::Animation& animation) {
        for (engine::AnimationState& state : animation.states()) state.speed = speed;
    });
    ForEachActive(effectGo, Animators(), [&](engine::Animator& animator) { animator.speed = speed; });
    ForEachActive(effectGo, YarvTmlPool::Particles,
                  [&](engine::ParticleSystem& ps) { ps.main.simulationSpeed = speed; });
    ForEachActive(effectGo, YarvTmlPool::TrailRenders, [&](engine::TrailRenderer& trail) {
        engine::SceneObject* object = trail.sceneObject();
        auto* pause = object->GetComponent<TrailPause>();
        // The component is added on resume as well as on pause, so Resume can reach a TrailPause
        // that was never paused.
        if (!pause) pause = object->AddComponent<TrailPause>();
        if (!pause) return;
        if (isPause)
            pause->Pause();
        else
            pause->Resume();
    });
}

void PlayEffectController::SetParticleTimeScale(engine::SceneObject* effectGo, bool unTimeScale) {
    if (!effectGo) return;
    ForEachActive(effectGo, YarvTmlPool::Particles,
                  [&](engine::ParticleSystem& ps) { ps.main.useUnscaledTime = unTimeScale; });
}

}  // namespace YarvTimeline
