#include "engine/anim/Tween.h"

#include <algorithm>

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
    now.swap(Running());
    for (auto& t : now) t->Kill(complete);
    return now.size();
}

size_t TweenRunner::PlayingCount() {
    Prune();
    return Running().size();
}

void TweenRunner::Reset() { Running().clear(); }

}  // namespace engine
