#pragma once
// Clips of an animator's controller by state name.

#include <string_view>

namespace engine {
class Animator;
class AnimationClip;
}  // namespace engine

namespace YarvTimeline {

struct TmlAniUtils {
    // With an override controller its override of the base clip so named; otherwise the first clip of the
    // controller's list so named; none when there is none (or no controller).
    static engine::AnimationClip* FindAnimationClip(const engine::Animator* animator, std::string_view stateName);
};

}  // namespace YarvTimeline
