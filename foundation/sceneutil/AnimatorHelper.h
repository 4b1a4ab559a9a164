#pragma once
// Animator functions for the scripts, on the animator of the same object.

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace YarvGame::SceneUtil {

class AnimatorHelper : public engine::Component {
public:
    // A copy takes its own object's animator when it wakes.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AnimatorHelper>(); }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Stores the current state of a layer for GetNormalizedTime.
    void SetAnimatorInfo(int layerIndex);
    float GetNormalizedTime() const { return animator_info.normalizedTime; }
    // True when a clip now playing on the layer has exactly that name.
    bool IsAnimatorName(int layerIndex, const std::string& name) const;
    void SetAnimatorPlayState(const std::string& ani_name, int layerIndex, float ani_time);

    // Waits one frame, then disables the animator.
    engine::Routine DelayDisable();

    engine::Animator* animator() const { return animator_.Get(); }

private:
    engine::Handle<engine::Animator> animator_;
    engine::AnimatorStateInfo animator_info;
};

}  // namespace YarvGame::SceneUtil
