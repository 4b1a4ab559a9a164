#pragma once
// The tween package's authored tweens: a component that builds one tween from its settings (as designers
// set them on an object) and the tweens it builds. Tweens run on scaled time, once per frame, early in the
// frame; each one known to TweenRunner while it plays, so that tweens can be paused by id or stopped all
// at once.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/Tween.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/maths/Curve.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class TweenEase : int32_t { Linear = 1, OutQuad = 6, InternalCustom = 37 };
// Restart: every loop starts from the beginning again.
enum class TweenLoopType : int32_t { Restart = 0, Yoyo = 1, Incremental = 2 };

// What tweens made without a choice of their own use; the game sets them when its manager starts.
struct TweenSettings {
    static inline TweenEase defaultEase = TweenEase::OutQuad;
    // Tweens whose target went away stop without a word (without it they stop with a warning).
    static inline bool useSafeMode = false;
    // The game's choice: linear easing, targets supervised.
    static void ApplyGameDefaults();
    // The package's own defaults again.
    static void Reset();
};

// The random source of the shakes; seeded, it draws the same shakes again.
struct TweenRandom {
    static std::mt19937& Source();
    static void Seed(uint32_t seed);
    // Uniform in [min, max].
    static float Range(float min, float max);
};

// A shake of a rectangle's anchored position around where it was when the shake was built: `vibrato`
// oscillations a second, each at most `strength` (x, y) away, the next direction within `randomness`
// degrees of the reverse of the last, fading out towards the end, where it is back at its start.
class ShakeTween final : public ITween, public std::enable_shared_from_this<ShakeTween> {
public:
    struct Settings {
        float duration = 1.0f;
        glm::vec3 strength{1.0f};
        int32_t vibrato = 10;
        float randomness = 90.0f;
        // Eased progress from the curve's value at the elapsed fraction; linear without keys.
        AnimationCurve easeCurve;
        TweenEase ease = TweenEase::OutQuad;
        // -1: for ever.
        int32_t loops = 1;
        TweenLoopType loopType = TweenLoopType::Restart;
        std::string id;
        bool autoKill = true;
    };

    ShakeTween(RectTransform& target, Settings settings);

    bool IsPlaying() const override { return alive_ && !paused_ && !complete_; }
    void Kill(bool complete) override;
    std::string_view id() const override { return settings_.id; }
    void Pause() override;

    void Play();
    void Restart();
    // Advances by dt seconds; false once the tween is gone (killed, or complete with auto-kill).
    bool Step(float dt);

    bool isComplete() const { return complete_; }
    bool isAlive() const { return alive_; }
    int32_t completedLoops() const { return completedLoops_; }
    const Settings& settings() const { return settings_; }
    // Offsets from the start, one per oscillation, the last back at the start.
    const std::vector<glm::vec2>& waypoints() const { return waypoints_; }
    glm::vec2 startPosition() const { return start_; }
    // Replaces the ease after the tween was built.
    void SetEase(AnimationCurve curve);

private:
    void Apply(float elapsed);
    float Eased(float fraction) const;

    Handle<RectTransform> target_;
    Settings settings_;
    glm::vec2 start_{0.0f};
    std::vector<glm::vec2> waypoints_;
    float elapsed_ = 0.0f;
    int32_t completedLoops_ = 0;
    bool alive_ = true;
    bool paused_ = false;
    bool complete_ = false;
    bool started_ = false;
};

// One authored tween on an object: its kind and settings, built on demand (or at start with autoPlay).
class TweenAnimation : public Component {
public:
    enum class AnimationType : int32_t { None = 0, ShakePosition = 8 };

    AnimationType animationType = AnimationType::None;
    float duration = 1.0f;
    // For a shake: the strength.
    glm::vec3 endValueV3{0.0f};
    // For a shake: the vibrato.
    int32_t optionalInt0 = 10;
    // For a shake: the randomness in degrees.
    float optionalFloat0 = 90.0f;
    TweenEase easeType = TweenEase::OutQuad;
    AnimationCurve easeCurve;
    int32_t loops = 1;
    TweenLoopType loopType = TweenLoopType::Restart;
    std::string id;
    bool isActive = true;
    bool autoPlay = true;
    bool autoKill = true;

    // The tween built last; none before the first build.
    const std::shared_ptr<ShakeTween>& tween() const { return tween_; }
    // Builds the tween from the settings (an existing one is killed and replaced when regenerateIfExists,
    // else kept), playing it at once or leaving it paused. Nothing for an inactive or unknown animation.
    void CreateTween(bool regenerateIfExists = false, bool andPlay = true);
    void RecreateTween() { CreateTween(true, autoPlay); }
    void DOPlay();
    void DOPause();
    void DORestart();
    void DOKill();

    void Start() override;
    void OnDestroy() override { DOKill(); }
    std::unique_ptr<Component> Clone() const override;

private:
    std::shared_ptr<ShakeTween> tween_;
};

}  // namespace engine
