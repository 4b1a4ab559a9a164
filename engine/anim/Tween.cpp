/*
 * Keeps the list through which running tweens of different kinds are counted, paused by id or
 * killed together. It does not advance them: their own frame systems do that, and Prune drops the
 * finished ones when the list is next used. The Tweens helpers are thin linear forms of
 * PropertyTweens.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <utility>

#include "engine/anim/PropertyTweens.h"
#include "engine/core/Component.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// Main thread only, as the engine's tweens are.
std::vector<std::shared_ptr<ITween>>& Running() {
    static std::vector<std::shared_ptr<ITween>> running;
    return running;
}
void Prune() {
    auto& r = Running();
    r.erase(std::remove_if(r.begin(), r.end(), [](const auto& t) { return !t || !t->IsPlaying(); }), r.end());
}
}  // namespace

void TweenRunner::Add(std::shared_ptr<ITween> tween) {
    Prune();
    if (tween) Running().push_back(std::move(tween));
}

size_t TweenRunner::KillAll(bool complete) {
    Prune();
    // Kill may start other tweens (a completion callback): stop the ones running now.
    std::vector<std::shared_ptr<ITween>> now;
    // The swap leaves the shared list empty, so tweens started by a completion are added to it and
    // survive this call.
    now.swap(Running());
    for (auto& t : now) t->Kill(complete);
    return now.size();
}

size_t TweenRunner::PlayingCount() {
    Prune();
    return Running().size();
}

size_t TweenRunner::Pause(std::string_view id) {
    Prune();
    // A pause takes a tween off the running list: walk a copy.
    std::vector<std::shared_ptr<ITween>> now = Running();
    size_t n = 0;
    for (auto& t : now) {
        // Tweens that keep the default id have an empty one, so an empty `id` matches them. The
        // count includes tweens whose Pause does nothing.
        if (t->id() != id) continue;
        t->Pause();
        ++n;
    }
    Prune();
    return n;
}

// Lets go of the tweens without killing them, so no end value is written and no completion runs
// from here.
void TweenRunner::Reset() { Running().clear(); }

std::shared_ptr<ITween> Tweens::MoveWorld(Transform& target, glm::vec3 to, float duration,
                                          std::function<void()> onComplete) {
    return PropertyTweens::Move(target, to, duration, {Ease::Linear, false, std::move(onComplete)});
}

// `get` is called once, here. `set` needs no handle of its own because the tween checks the target
// before it applies a value. From 2 to 6, a progress of 0.25 writes 3.
std::shared_ptr<ITween> Tweens::FloatTo(Component& target, std::function<float()> get, std::function<void(float)> set,
                                        float to, float duration, std::function<void()> onComplete) {
    const float from = get();
    return PropertyTweens::Drive(target, duration,
                                 [set = std::move(set), from, to](float k) { set(from + (to - from) * k); },
                                 {Ease::Linear, false, std::move(onComplete)});
}

size_t Tweens::RunningCount() { return PropertyTweens::RunningCount(); }

}  // namespace engine
