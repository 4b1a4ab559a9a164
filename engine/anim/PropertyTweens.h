#pragma once
// The tween package's property tweens: an interface rectangle's anchored position, a canvas group's
// alpha, a graphic's colour, a transform's local or world position, world rotation and local scale, and
// a material's colour, or any value through a function of the progress. Each runs from the value it finds when it
// starts to its end value, on the scaled or the unscaled clock, with an ease; it advances once per frame (early in the
// frame, before the components' updates), calls its completion at the end and stops without a word once its target is
// gone. Kill(true) jumps to the end value and completes; Kill(false) leaves the value where it is.

#include <functional>
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/anim/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Material;
class RectTransform;
class Transform;

enum class Ease : int32_t { Linear = 0, InQuart = 1 };

// Progress at a fraction of the duration.
float Evaluate(Ease ease, float t);

struct TweenSettings {
    Ease ease = Ease::Linear;
    // Real seconds instead of the scaled game clock.
    bool unscaled = false;
    std::function<void()> onComplete;
};

class PropertyTweens {
public:
    // Anchored positions ease in quartically unless told otherwise.
    static std::shared_ptr<ITween> AnchorPos(RectTransform& target, glm::vec2 to, float duration,
                                             TweenSettings settings = {Ease::InQuart, false, {}});
    static std::shared_ptr<ITween> Alpha(CanvasGroup& target, float to, float duration, TweenSettings settings = {});
    static std::shared_ptr<ITween> Color(Graphic& target, glm::vec4 to, float duration, TweenSettings settings = {});
    static std::shared_ptr<ITween> LocalMove(Transform& target, glm::vec3 to, float duration,
                                             TweenSettings settings = {});
    static std::shared_ptr<ITween> Move(Transform& target, glm::vec3 to, float duration, TweenSettings settings = {});
    static std::shared_ptr<ITween> Rotate(Transform& target, glm::quat to, float duration, TweenSettings settings = {});
    static std::shared_ptr<ITween> Scale(Transform& target, glm::vec3 to, float duration, TweenSettings settings = {});
    static std::shared_ptr<ITween> MaterialColor(Material& target, std::string property, glm::vec4 to, float duration,
                                                 TweenSettings settings = {});
    // Any value of the target: `apply` gets the eased progress (0 to 1) each frame, 1 at the end.
    static std::shared_ptr<ITween> Drive(const Object& target, float duration, std::function<void(float)> apply,
                                         TweenSettings settings = {});
    // Those still moving.
    static size_t RunningCount();
};

}  // namespace engine
