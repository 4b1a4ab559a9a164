/*
 * Moves properties of engine objects from their present value to an end value over time. Each
 * typed starter reads the start value at once, wraps a handle and the interpolation in a function
 * of the progress, and passes it to Drive. Drive puts the tween on the list that StepAll walks and
 * also hands it to TweenRunner, which can kill it with the rest. A tween that ends or is killed
 * clears its playing flag, and StepAll later takes it off the list.
 */
#include "engine/anim/PropertyTweens.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <glm/common.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Fractions outside 0 to 1 are clamped, so the result stays in that range too. InQuart starts
// slowly: 0.5 gives 0.0625, where Linear gives 0.5.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::InQuart: return t * t * t * t;
        case Ease::Linear: break;
    }
    return t;
}

namespace {

class PropertyTween final : public ITween {
public:
    PropertyTween(Handle<Object> target, float duration, std::function<void(float)> apply, TweenSettings settings)
        : target_(target), duration_(duration), apply_(std::move(apply)), settings_(std::move(settings)) {}

    bool IsPlaying() const override { return playing_; }
    void Kill(bool complete) override {
        if (!playing_) return;
        // Cleared before Finish runs, so a completion that kills this same tween returns at the
        // check above instead of finishing it twice.
        playing_ = false;
        if (complete && target_.Get()) Finish();
    }
    void Step() {
        if (!playing_) return;
        if (!target_.Get()) {
            playing_ = false;
            return;
        }
        elapsed_ += settings_.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        // A duration of zero or less skips the division and finishes on the first step. After 0.25
        // of 0.5 seconds, InQuart passes 0.0625 to apply_.
        if (duration_ > 0.0f && elapsed_ < duration_) {
            apply_(Evaluate(settings_.ease, elapsed_ / duration_));
            return;
        }
        playing_ = false;
        Finish();
    }

private:
    void Finish() {
        apply_(1.0f);
        // The callback is moved out before the call, so it runs at most once and the finished
        // tween no longer holds what it captured.
        if (settings_.onComplete) std::exchange(settings_.onComplete, nullptr)();
    }

    Handle<Object> target_;
    float duration_;
    float elapsed_ = 0.0f;
    bool playing_ = true;
    std::function<void(float)> apply_;
    TweenSettings settings_;
};

struct Running {
    std::vector<std::shared_ptr<PropertyTween>> list;
    // The frame's walk works on a copy kept here, so that a steady frame allocates nothing.
    std::vector<std::shared_ptr<PropertyTween>> walk;
};

Running& State() {
    // Allocated once and not deleted, so the lists outlive static destruction; the reset hook
    // empties them through the captured pointer.
    static auto* state = [] {
        auto* s = new Running();
        World::RegisterReset("PropertyTweens", [s] {
            s->list.clear();
            s->walk.clear();
        });
        return s;
    }();
    return *state;
}

void StepAll() {
    Running& s = State();
    // Completions may start tweens: only the ones running at the start of the frame move in it.
    s.walk.assign(s.list.begin(), s.list.end());
    // A completion may push to `list` and make it reallocate, which cannot disturb this loop over
    // the copy.
    for (auto& t : s.walk) t->Step();
    s.walk.clear();
    std::erase_if(s.list, [](const auto& t) { return !t->IsPlaying(); });
}

}  // namespace

// Nothing is applied here: the target keeps its value until StepAll first reaches the tween. An
// earlier tween on the same property is not stopped; both go on writing, and the one started later
// writes last in a frame.
std::shared_ptr<ITween> PropertyTweens::Drive(const Object& target, float duration, std::function<void(float)> apply,
                                              TweenSettings settings) {
    auto tween =
        std::make_shared<PropertyTween>(Handle<Object>(&target), duration, std::move(apply), std::move(settings));
    State().list.push_back(tween);
    TweenRunner::Add(tween);
    // Checked by name because a second stepping system would advance each tween twice per frame.
    if (!Player::HasFrameSystem("property-tweens")) Player::AddFrameSystem("property-tweens", &StepAll);
    return tween;
}

std::shared_ptr<ITween> PropertyTweens::AnchorPos(RectTransform& target, glm::vec2 to, float duration,
                                                  TweenSettings settings) {
    const glm::vec2 from = target.anchoredPosition();
    Handle<RectTransform> t(&target);
    return Drive(
        target, duration,
        [t, from, to](float k) {
            // With the default InQuart ease, a move from x = 0 to 100 has reached 6.25 at half
            // time.
            if (RectTransform* r = t.Get()) r->SetAnchoredPosition(glm::mix(from, to, k));
        },
        std::move(settings));
}

std::shared_ptr<ITween> PropertyTweens::Alpha(CanvasGroup& target, float to, float duration, TweenSettings settings) {
    const float from = target.alpha;
    Handle<CanvasGroup> t(&target);
    return Drive(
        target, duration,
        [t, from, to](float k) {
            if (CanvasGroup* g = t.Get()) g->alpha = from + (to - from) * k;
        },
        std::move(settings));
}

std::shared_ptr<ITween> PropertyTweens::Color(Graphic& target, glm::vec4 to, float duration, TweenSettings settings) {
    const glm::vec4 from = target.color;
    Handle<Graphic> t(&target);
    return Drive(
        target, duration,
        [t, from, to](float k) {
            if (Graphic* g = t.Get()) g->color = glm::mix(from, to, k);
        },
        std::move(settings));
}

std::shared_ptr<ITween> PropertyTweens::LocalMove(Transform& target, glm::vec3 to, float duration,
                                                  TweenSettings settings) {
    const glm::vec3 from = target.localPosition();
    Handle<Transform> t(&target);
    return Drive(
        target, duration,
        [t, from, to](float k) {
            if (Transform* tr = t.Get()) tr->SetLocalPosition(glm::mix(from, to, k));
        },
        std::move(settings));
}

std::shared_ptr<ITween> PropertyTweens::Move(Transform& target, glm::vec3 to, float duration, TweenSettings settings) {
    // Both ends are world positions, so a parent that moves meanwhile does not shift the path, as
    // it would with LocalMove.
    const glm::vec3 from = target.position();
    Handle<Transform> t(&target);
    return Drive(
        target, duration,
        [t, from, to](float k) {
            if (Transform* tr = t.Get()) tr->SetPosition(glm::mix(from, to, k));
        },
        std::move(settings));
}

std::shared_ptr<ITween> PropertyTweens::Rotate(Transform& target, glm::quat to, float duration,
                                               TweenSettings settings) {
    const glm::quat from = target.rotation();
    Handle<Transform> t(&target);
    return Drive(
        target, duration,
        [t, from, to](float k) {
            // glm::slerp negates one end when that gives the shorter way round, so at 1 it could
            // yield the negated quaternion, which is the same rotation with other components.
            // Writing `to` itself makes the end value exact.
            if (Transform* tr = t.Get()) tr->SetRotation(k >= 1.0f ? to : glm::slerp(from, to, k));
        },
        std::move(settings));
}

std::shared_ptr<ITween> PropertyTweens::Scale(Transform& target, glm::vec3 to, float duration, TweenSettings settings) {
    const glm::vec3 from = target.localScale();
    Handle<Transform> t(&target);
    return Drive(
        target, duration,
        [t, from, to](float k) {
            if (Transform* tr = t.Get()) tr->SetLocalScale(glm::mix(from, to, k));
        },
        std::move(settings));
}

std::shared_ptr<ITween> PropertyTweens::MaterialColor(Material& target, std::string property, glm::vec4 to,
                                                      float duration, TweenSettings settings) {
    // Has to be read before the lambda's capture moves `property` away.
    const glm::vec4 from = target.GetColor(property);
    Handle<Material> t(&target);
    return Drive(
        target, duration,
        [t, property = std::move(property), from, to](float k) {
            if (Material* m = t.Get()) m->SetColor(property, glm::mix(from, to, k));
        },
        std::move(settings));
}

size_t PropertyTweens::RunningCount() {
    size_t n = 0;
    // Killed tweens stay on the list until the next StepAll, so its size alone could count too
    // many.
    for (const auto& t : State().list) n += t->IsPlaying() ? 1 : 0;
    return n;
}

}  // namespace engine
