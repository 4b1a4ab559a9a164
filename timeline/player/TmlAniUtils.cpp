/*
 * Resolves an animator state name to a clip, through the override controller if there is one and
 * otherwise by clip name.
 */
#include "timeline/player/TmlAniUtils.h"

#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"

namespace YarvTimeline {

engine::AnimationClip* TmlAniUtils::FindAnimationClip(const engine::Animator* animator, std::string_view stateName) {
    const engine::AnimatorController* controller = animator ? animator->runtimeAnimatorController.Get() : nullptr;
    if (!controller) return nullptr;
    // The override's answer is final: even a null one does not lead to the search by name below.
    if (const auto* over = dynamic_cast<const engine::AnimatorOverrideController*>(controller))
        return over->OverrideOf(stateName);
    for (const auto& clip : controller->animationClips)
        if (clip && clip->name() == stateName) return clip.Get();
    return nullptr;
}

}  // namespace YarvTimeline
