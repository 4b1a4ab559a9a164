#include "engine/anim/Tween.h"

#include <algorithm>
#include <utility>

#include <glm/common.hpp>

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
        if (t->id() != id) continue;
        t->Pause();
        ++n;
    }
    Prune();
    return n;
}

void TweenRunner::Reset() { Running().clear(); }

namespace {

class LinearTween final : public ITween, public std::enable_shared_from_this<LinearTween> {
public:
    LinearTween(Handle<Component> target, float duration, std::function<void(float)> apply,
                std::function<void()> onComplete)
        : target_(target), duration_(duration), apply_(std::move(apply)), onComplete_(std::move(onComplete)) {}

    bool IsPlaying() const override { return playing_; }
    void Kill(bool complete) override {
        if (!playing_) return;
        playing_ = false;
        if (complete && target_.Get()) Finish();
    }
    void Step(float dt) {
        if (!playing_) return;
        if (!target_.Get()) {
            playing_ = false;
            return;
        }
        elapsed_ += dt;
        if (duration_ > 0.0f && elapsed_ < duration_) {
            apply_(elapsed_ / duration_);
            return;
        }
        playing_ = false;
        Finish();
    }

private:
    void Finish() {
        apply_(1.0f);
        if (onComplete_) std::exchange(onComplete_, nullptr)();
    }

    Handle<Component> target_;
    float duration_;
    float elapsed_ = 0.0f;
    bool playing_ = true;
    std::function<void(float)> apply_;
    std::function<void()> onComplete_;
};

std::vector<std::shared_ptr<LinearTween>>& Linear() {
    static auto* list = [] {
        auto* l = new std::vector<std::shared_ptr<LinearTween>>();
        World::RegisterReset("Tweens", [l] { l->clear(); });
        return l;
    }();
    return *list;
}

void StepLinear() {
    // Completions may start tweens: only the ones running at the start of the frame move in it.
    std::vector<std::shared_ptr<LinearTween>> now = Linear();
    const float dt = Time::deltaTime();
    for (auto& t : now) t->Step(dt);
    auto& l = Linear();
    l.erase(std::remove_if(l.begin(), l.end(), [](const auto& t) { return !t->IsPlaying(); }), l.end());
}

std::shared_ptr<ITween> Start(Handle<Component> target, float duration, std::function<void(float)> apply,
                              std::function<void()> onComplete) {
    auto tween = std::make_shared<LinearTween>(target, duration, std::move(apply), std::move(onComplete));
    Linear().push_back(tween);
    TweenRunner::Add(tween);
    if (!Player::HasFrameSystem("tweens")) Player::AddFrameSystem("tweens", &StepLinear);
    return tween;
}

}  // namespace

std::shared_ptr<ITween> Tweens::MoveWorld(Transform& target, glm::vec3 to, float duration,
                                          std::function<void()> onComplete) {
    const glm::vec3 from = target.position();
    Handle<Transform> t(&target);
    return Start(
        Handle<Component>(&target), duration,
        [t, from, to](float k) {
            if (Transform* tr = t.Get()) tr->SetPosition(glm::mix(from, to, k));
        },
        std::move(onComplete));
}

std::shared_ptr<ITween> Tweens::FloatTo(Component& target, std::function<float()> get, std::function<void(float)> set,
                                        float to, float duration, std::function<void()> onComplete) {
    const float from = get();
    return Start(
        Handle<Component>(&target), duration,
        [set = std::move(set), from, to](float k) { set(from + (to - from) * k); }, std::move(onComplete));
}

size_t Tweens::RunningCount() {
    size_t n = 0;
    for (const auto& t : Linear()) n += t->IsPlaying() ? 1 : 0;
    return n;
}

}  // namespace engine
