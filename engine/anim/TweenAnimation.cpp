/*
 * Shakes an interface rectangle around the place where it stood when the shake was made. The
 * ShakeTween constructor draws a fixed path of fading offsets; Play puts the shake on the list
 * that StepShakes advances on scaled time, and Apply turns elapsed time into a point on the path.
 * Killed shakes leave that list, while paused ones and finished ones without autoKill stay on it
 * and can be started again. TweenAnimation is the component that builds a shake from its fields
 * and forwards play, pause, restart and kill to it.
 */
#include "engine/anim/TweenAnimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/common.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void TweenSettings::ApplyGameDefaults() {
    defaultEase = TweenEase::Linear;
    // With this set, a shake whose target is gone ends silently; without it, ShakeTween::Step logs
    // a warning first.
    useSafeMode = true;
}

void TweenSettings::Reset() {
    defaultEase = TweenEase::OutQuad;
    useSafeMode = false;
}

std::mt19937& TweenRandom::Source() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

void TweenRandom::Seed(uint32_t seed) { Source().seed(seed); }

float TweenRandom::Range(float min, float max) {
    // Also covers equal, reversed and NaN bounds, which the distribution must not be given.
    if (!(min < max)) return min;
    // The distribution leaves out its upper bound, so the bound is moved up to the next float to
    // bring `max` within reach.
    return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(Source());
}

namespace {

// Main thread only, as every tween of the package.
std::vector<std::shared_ptr<ShakeTween>>& Shakes() {
    static auto* list = [] {
        auto* l = new std::vector<std::shared_ptr<ShakeTween>>();
        World::RegisterReset("ShakeTweens", [l] { l->clear(); });
        return l;
    }();
    return *list;
}

void StepShakes() {
    auto& list = Shakes();
    if (list.empty()) return;
    const float dt = Time::deltaTime();
    // Index walk: a step never adds a shake, and removal waits until every shake has moved.
    for (size_t i = 0; i < list.size(); ++i) list[i]->Step(dt);
    // Goes by isAlive rather than by what Step returned, so shakes killed between frames are
    // dropped here too.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& t) { return !t->isAlive(); }), list.end());
}

void Track(const std::shared_ptr<ShakeTween>& tween) {
    auto& list = Shakes();
    // A paused or finished shake may still be listed when it is played again; listed twice, it
    // would move at double speed.
    if (std::find(list.begin(), list.end(), tween) == list.end()) list.push_back(tween);
    if (!Player::HasFrameSystem("shake tweens")) Player::AddFrameSystem("shake tweens", &StepShakes);
}

}  // namespace

ShakeTween::ShakeTween(RectTransform& target, Settings settings)
    : target_(&target), settings_(std::move(settings)), start_(target.anchoredPosition()) {
    const float duration = std::max(settings_.duration, 0.0f);
    // Vibrato counts oscillations per second: 10 over 0.5 seconds gives 5 waypoints. At least two
    // are needed, one offset and the return to rest.
    const int32_t count = std::max(2, static_cast<int32_t>(std::lround(settings_.vibrato * duration)));
    waypoints_.reserve(count);
    const float randomness = std::clamp(settings_.randomness, 0.0f, 180.0f);
    float angle = TweenRandom::Range(0.0f, 360.0f);
    for (int32_t i = 0; i < count - 1; ++i) {
        // Strength fades linearly to nothing over the oscillations.
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(count);
        // Each waypoint lies opposite the one before, give or take `randomness` degrees: 0 keeps
        // the shake on one line, 180 allows any direction. With 5 waypoints the fades are 1, 0.8,
        // 0.6 and 0.4, then the zero offset below.
        if (i > 0) angle = angle - 180.0f + TweenRandom::Range(-randomness, randomness);
        const float radians = glm::radians(angle);
        waypoints_.emplace_back(std::cos(radians) * settings_.strength.x * fade,
                                std::sin(radians) * settings_.strength.y * fade);
    }
    waypoints_.emplace_back(0.0f, 0.0f);
}

void ShakeTween::SetEase(AnimationCurve curve) {
    settings_.easeCurve = std::move(curve);
    settings_.ease = TweenEase::InternalCustom;
}

// OutQuad turns 0.5 into 0.75. The other eases, and a custom one without keys, leave the fraction
// linear.
float ShakeTween::Eased(float fraction) const {
    if (settings_.ease == TweenEase::InternalCustom && !settings_.easeCurve.keys().empty())
        return settings_.easeCurve.Evaluate(fraction);
    if (settings_.ease == TweenEase::OutQuad) return -fraction * (fraction - 2.0f);
    return fraction;
}

void ShakeTween::Apply(float elapsed) {
    RectTransform* rect = target_.Get();
    if (!rect) return;
    const float duration = settings_.duration;
    const float fraction = duration > 0.0f ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    // The clamp keeps a custom curve that overshoots within the path, and a negative value out of
    // the cast below. With 5 waypoints, 0.5 gives 2.5: segment 2, halfway from waypoint 1 to
    // waypoint 2. At 1 the segment is held to 4 and the mix is 1, which lands on the last
    // waypoint, the zero offset.
    const float along = std::clamp(Eased(fraction), 0.0f, 1.0f) * static_cast<float>(waypoints_.size());
    const size_t segment = std::min(static_cast<size_t>(along), waypoints_.size() - 1);
    const glm::vec2 from = segment == 0 ? glm::vec2(0.0f) : waypoints_[segment - 1];
    const glm::vec2 offset = glm::mix(from, waypoints_[segment], along - static_cast<float>(segment));
    rect->SetAnchoredPosition(start_ + offset);
}

void ShakeTween::Play() {
    if (!alive_) return;
    paused_ = false;
    // A finished shake is left alone here; Restart clears `complete_` first and then comes through
    // Play.
    if (complete_ || started_) return;
    // The runner drops it once it stops playing; each new play makes it known again, once.
    started_ = true;
    // Needs the shake to be owned by a shared_ptr already, as CreateTween makes it.
    Track(shared_from_this());
    TweenRunner::Add(shared_from_this());
}

void ShakeTween::Pause() {
    paused_ = true;
    started_ = false;
}

void ShakeTween::Restart() {
    if (!alive_) return;
    elapsed_ = 0.0f;
    completedLoops_ = 0;
    complete_ = false;
    Apply(0.0f);
    Play();
}

void ShakeTween::Kill(bool complete) {
    if (!alive_) return;
    // Kill(true) jumps to the end of the path; Kill(false) leaves the rectangle at its present
    // offset.
    if (complete) Apply(settings_.duration);
    alive_ = false;
}

bool ShakeTween::Step(float dt) {
    if (!alive_) return false;
    if (paused_ || complete_) return true;
    if (!target_.Get()) {
        if (!TweenSettings::useSafeMode) Log::Warning("[Tween] the target of a shake was destroyed");
        alive_ = false;
        return false;
    }
    elapsed_ += dt;
    const float duration = std::max(settings_.duration, 0.0f);
    // A long frame may cover several loops, and the rest carries over: 1.2 seconds elapsed at a
    // duration of 0.5 ends two loops and leaves 0.2. Negative `loops` repeat without end, and 0
    // counts as one.
    while (elapsed_ >= duration) {
        ++completedLoops_;
        if (settings_.loops >= 0 && completedLoops_ >= std::max(settings_.loops, 1)) {
            Apply(duration);
            complete_ = true;
            // Lets a later Restart go through Play's registration again, since TweenRunner drops
            // shakes that no longer play.
            started_ = false;
            if (settings_.autoKill) alive_ = false;
            return alive_;
        }
        // With no duration and endless loops, the subtraction would never bring the loop to its
        // end.
        if (duration <= 0.0f) break;
        elapsed_ -= duration;
    }
    Apply(elapsed_);
    return true;
}

// ---- the component ----

void TweenAnimation::CreateTween(bool regenerateIfExists, bool andPlay) {
    if (tween_ && tween_->isAlive()) {
        // A living shake is kept as it is, and `andPlay` has no effect on it.
        if (!regenerateIfExists) return;
        tween_->Kill(false);
    }
    tween_ = nullptr;
    if (!isActive || animationType != AnimationType::ShakePosition) return;
    auto* rect = sceneObject()->GetComponent<RectTransform>();
    if (!rect) {
        Log::Warning("[TweenAnimation] " + sceneObject()->name() + " has no rectangle to shake");
        return;
    }
    // The general fields take their meaning from the animation type: for a shake, endValueV3 is
    // the strength, of which x and y are used, optionalInt0 the vibrato and optionalFloat0 the
    // randomness in degrees.
    ShakeTween::Settings settings;
    settings.duration = duration;
    settings.strength = endValueV3;
    settings.vibrato = optionalInt0;
    settings.randomness = optionalFloat0;
    settings.ease = easeType;
    settings.easeCurve = easeCurve;
    settings.loops = loops;
    settings.loopType = loopType;
    settings.id = id;
    settings.autoKill = autoKill;
    tween_ = std::make_shared<ShakeTween>(*rect, std::move(settings));
    if (andPlay)
        tween_->Play();
    else
        tween_->Pause();
}

void TweenAnimation::DOPlay() {
    if (tween_) tween_->Play();
}

void TweenAnimation::DOPause() {
    if (tween_) tween_->Pause();
}

void TweenAnimation::DORestart() {
    // Has no effect on a shake that autoKill ended, since Restart ignores dead ones; CreateTween
    // replaces such a shake.
    if (tween_) tween_->Restart();
}

void TweenAnimation::DOKill() {
    if (tween_) tween_->Kill(false);
    tween_ = nullptr;
}

void TweenAnimation::Start() {
    // A shake made before Start is kept, even if it was left paused.
    if (autoPlay && !tween_) CreateTween(false, true);
}

// Copies the settings but not the running shake, so the clone makes its own for its own rectangle.
// A new setting has to be added here as well, or clones get its default.
std::unique_ptr<Component> TweenAnimation::Clone() const {
    auto copy = std::make_unique<TweenAnimation>();
    copy->animationType = animationType;
    copy->duration = duration;
    copy->endValueV3 = endValueV3;
    copy->optionalInt0 = optionalInt0;
    copy->optionalFloat0 = optionalFloat0;
    copy->easeType = easeType;
    copy->easeCurve = easeCurve;
    copy->loops = loops;
    copy->loopType = loopType;
    copy->id = id;
    copy->isActive = isActive;
    copy->autoPlay = autoPlay;
    copy->autoKill = autoKill;
    return copy;
}

}  // namespace engine
