/*
 * Bridges scripts to the animator on the component's own object. Awake fetches the animator into a
 * handle, and later calls resolve that handle again, so an animator that has gone shows up as
 * null. The script-facing calls go through Require, which logs the miss, while the enable and
 * disable handlers skip it silently. SetAnimatorInfo must run before GetNormalizedTime, which
 * reads the stored state and not the live animator.
 */
#include "foundation/sceneutil/AnimatorHelper.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::SceneUtil {

namespace {

engine::Animator* Require(const engine::Handle<engine::Animator>& animator, const char* what) {
    engine::Animator* a = animator.Get();
    if (!a) engine::Log::ErrorF("AnimatorHelper.{}: the object has no animator", what);
    return a;
}

}  // namespace

void AnimatorHelper::Awake() { animator_ = sceneObject()->GetComponent<engine::Animator>(); }

void AnimatorHelper::OnEnable() {
    if (engine::Animator* a = animator_.Get(); a && !a->enabled()) a->SetEnabled(true);
}

void AnimatorHelper::OnDisable() {
    // Only when this component alone was switched off, not its object.
    if (!sceneObject()->activeInHierarchy()) return;
    if (engine::Animator* a = animator_.Get()) a->SetEnabled(false);
}

void AnimatorHelper::OnDestroy() { StopAllRoutines(); }

void AnimatorHelper::SetAnimatorInfo(int layerIndex) {
    // Without an animator the stored state is left as it was, so GetNormalizedTime goes on
    // returning the earlier value.
    if (engine::Animator* a = Require(animator_, "SetAnimatorInfo"))
        animator_info = a->GetCurrentAnimatorStateInfo(layerIndex);
}

bool AnimatorHelper::IsAnimatorName(int layerIndex, const std::string& name) const {
    engine::Animator* a = Require(animator_, "IsAnimatorName");
    if (!a) return false;
    for (const auto& clip : a->GetCurrentAnimatorClipInfo(layerIndex))
        if (clip.clipName == name) return true;
    return false;
}

void AnimatorHelper::SetAnimatorPlayState(const std::string& ani_name, int layerIndex, float ani_time) {
    if (engine::Animator* a = Require(animator_, "SetAnimatorPlayState")) a->Play(ani_name, layerIndex, ani_time);
}

// The handle is resolved after the wait, not before, because the animator may be destroyed during
// that frame.
engine::Routine AnimatorHelper::DelayDisable() {
    co_await engine::NextFrame();
    if (engine::Animator* a = animator_.Get()) a->SetEnabled(false);
}

YARV_LUA_PUBLISH(AnimatorHelper) {
    engine::LuaClass<AnimatorHelper>("AnimatorHelper")
        .Method("SetAnimatorInfo", &AnimatorHelper::SetAnimatorInfo)
        .Method("GetNormalizedTime", &AnimatorHelper::GetNormalizedTime)
        .Method("IsAnimatorName", &AnimatorHelper::IsAnimatorName)
        .Method("SetAnimatorPlayState", &AnimatorHelper::SetAnimatorPlayState);
}

}  // namespace YarvGame::SceneUtil
